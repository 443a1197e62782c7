// Variable and constraint attributes, read and set by range, list or element.
// Reads see the model as the last update left it; sets are checked in full
// before any value is stored, and wait for the next update as in Gurobi.
#include <algorithm>
#include <cmath>
#include <limits>

#include "column_form.h"
#include "error_codes.h"
#include "input_rules.h"
#include "model.h"

namespace velarix::highs {
namespace {

// Stands for a bound set at or beyond kBoundInfinity in either direction.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Copies the named elements of `source` out; an empty source has no values now.
template <class T>
int copy_out(const std::vector<T>& source, Elements e, T* values) {
    // An empty source fails only when elements are asked for; with len 0 it returns kOk and writes
    // nothing. Indices are checked by check_elements before this runs.
    if (source.empty() && e.len > 0) return kDataNotAvailable;
    if (!e.list) {
        std::copy_n(source.begin() + e.first, e.len, values);
        return kOk;
    }
    for (int k = 0; k < e.len; ++k) values[k] = source[e.at(k)];
    return kOk;
}

}  // namespace

// Null name gives kNullArgument, unknown name kUnknownAttribute, wrong type or a model-wide
// attribute kInvalidArgument; *found is set only on success.
int Model::element_attribute(const char* name, AttrType type, const AttrDef** found) const {
    if (name == nullptr) return kNullArgument;
    const AttrDef* a = find_attribute(name);
    if (a == nullptr) return kUnknownAttribute;
    if (a->type != type || a->scope == AttrScope::Model) return kInvalidArgument;
    *found = a;
    return kOk;
}

std::size_t Model::element_count(const AttrDef& a) const {
    // Reads count only elements present at the last update, so an element added since is out of
    // range for a read.
    return a.scope == AttrScope::Var ? flushed_cols_ : flushed_rows_;
}

int Model::check_elements(Elements e, std::size_t count, const void* values) const {
    // Order matters: a negative len fails first, and len 0 passes even with null values or ind.
    if (e.len < 0) return kInvalidArgument;
    if (e.len == 0) return kOk;
    if (values == nullptr || (e.list && e.ind == nullptr)) return kNullArgument;
    if (!e.list) {
        // Both terms are widened to size_t before adding, so first + len cannot overflow int;
        // first 3, len 2, count 4 gives 5 > 4, out of range.
        if (e.first < 0 || static_cast<std::size_t>(e.first) + static_cast<std::size_t>(e.len) > count)
            return kIndexOutOfRange;
        return kOk;
    }
    for (int k = 0; k < e.len; ++k)
        if (e.ind[k] < 0 || static_cast<std::size_t>(e.ind[k]) >= count) return kIndexOutOfRange;
    return kOk;
}

int Model::get_values(const char* name, Elements e, double* values) const {
    const AttrDef* a = nullptr;
    if (int code = element_attribute(name, AttrType::Dbl, &a); code != kOk) return code;
    if (int code = check_elements(e, element_count(*a), values); code != kOk) return code;
    switch (a->id) {
        case Attr::X:
            // Unlike the other attributes, X fails even for len 0 when no solution is available
            // and none is stored.
            if (!result_.x_available && result_.x.empty()) return kDataNotAvailable;
            return copy_out(result_.x, e, values);
        case Attr::RC: return copy_out(result_.rc, e, values);
        case Attr::Pi: return copy_out(result_.pi, e, values);
        case Attr::Slack: return copy_out(result_.slack, e, values);
        case Attr::LB: return copy_out(lb_.now(), e, values);
        case Attr::UB: return copy_out(ub_.now(), e, values);
        case Attr::Obj: return copy_out(obj_.now(), e, values);
        case Attr::RHS: return copy_out(rhs_.now(), e, values);
        case Attr::Start:
            // With no start stored, every asked element reads kUndefined instead of failing.
            if (start_.empty()) {
                std::fill_n(values, e.len, kUndefined);
                return kOk;
            }
            return copy_out(start_, e, values);
        default: return kInvalidArgument;
    }
}

int Model::get_values(const char* name, Elements e, int* values) const {
    const AttrDef* a = nullptr;
    if (int code = element_attribute(name, AttrType::Int, &a); code != kOk) return code;
    if (int code = check_elements(e, element_count(*a), values); code != kOk) return code;
    switch (a->id) {
        case Attr::IISLB: return copy_out(result_.iis_lb, e, values);
        case Attr::IISUB: return copy_out(result_.iis_ub, e, values);
        case Attr::IISConstr: return copy_out(result_.iis_constr, e, values);
        default: return kInvalidArgument;
    }
}

int Model::get_values(const char* name, Elements e, char* values) const {
    const AttrDef* a = nullptr;
    if (int code = element_attribute(name, AttrType::Char, &a); code != kOk) return code;
    if (int code = check_elements(e, element_count(*a), values); code != kOk) return code;
    return copy_out(a->id == Attr::VType ? vtype_.now() : sense_.now(), e, values);
}

int Model::get_values(const char* name, Elements e, char** values) const {
    const AttrDef* a = nullptr;
    if (int code = element_attribute(name, AttrType::Str, &a); code != kOk) return code;
    if (int code = check_elements(e, element_count(*a), values); code != kOk) return code;
    const Names& names = a->id == Attr::VarName ? col_names_ : row_names_;
    scratch_.clear();
    for (int k = 0; k < e.len; ++k) values[k] = const_cast<char*>(names.get(e.at(k), scratch_));
    return kOk;
}

template <class T, class Check, class Store>
int Model::set_each(const char* name, AttrType type, Elements e, const T* values, Check check, Store store) {
    const AttrDef* a = nullptr;
    if (int code = element_attribute(name, type, &a); code != kOk) return code;
    if (!a->settable) return kInvalidArgument;
    // Elements not yet flushed may be set too.
    const std::size_t count = a->scope == AttrScope::Var ? obj_.size() : sense_.size();
    if (int code = check_elements(e, count, values); code != kOk) return code;
    // Every value is checked before any is stored, so one bad value leaves all elements unchanged;
    // a NaN at k = 2 also rejects k = 0 and 1.
    for (int k = 0; k < e.len; ++k)
        if (int code = check(values[k]); code != kOk) return code;
    for (int k = 0; k < e.len; ++k) store(*a, e.at(k), values[k]);
    return kOk;
}

int Model::set_values(const char* name, Elements e, const double* values) {
    auto check = [](double v) { return std::isnan(v) ? kInvalidArgument : kOk; };
    return set_each(name, AttrType::Dbl, e, values, check, [&](const AttrDef& a, std::size_t j, double v) {
        changed_ = true;
        switch (a.id) {
            // A bound set is kept as given (not clamped or rounded, as when
            // added), only made infinite beyond 1e20.
            case Attr::LB: lb_.next(j, flushed_cols_) = v <= -kBoundInfinity ? -kInf : v; break;
            case Attr::UB: ub_.next(j, flushed_cols_) = v >= kBoundInfinity ? kInf : v; break;
            case Attr::Obj: obj_.next(j, flushed_cols_) = gurobi_objective(v); break;
            // Starts are queued as (index, value) pairs in pending_starts_, not written into
            // start_.
            case Attr::Start: pending_starts_.emplace_back(j, v); break;
            // RHS is the only other settable double attribute of a variable or constraint in the
            // table.
            default:  // RHS
                rhs_.next(j, flushed_rows_) = gurobi_rhs(v);
                // RHS and Sense sets both mark row bounds as changed.
                row_bounds_changed_ = true;
                break;
        }
    });
}

// Every integer element attribute in the table has settable false, so set_each stops with
// kInvalidArgument and neither lambda runs.
int Model::set_values(const char* name, Elements e, const int* values) {
    // No integer attribute of a variable or constraint can be set.
    return set_each(name, AttrType::Int, e, values, [](int) { return kOk; },
                    [](const AttrDef&, std::size_t, int) {});
}

int Model::set_values(const char* name, Elements e, const char* values) {
    const AttrDef* a = nullptr;
    // The attribute is looked up here as well as in set_each, because the check depends on whether
    // it is VType or Sense.
    if (int code = element_attribute(name, AttrType::Char, &a); code != kOk) return code;
    const bool vtype = a->id == Attr::VType;
    // VType accepts any letter type_letter maps to a non-zero value, and the mapped letter is what
    // gets stored; Sense needs is_sense.
    auto check = [&](char c) { return (vtype ? type_letter(c) != '\0' : is_sense(c)) ? kOk : kInvalidArgument; };
    return set_each(name, AttrType::Char, e, values, check, [&](const AttrDef&, std::size_t j, char c) {
        changed_ = true;
        if (vtype) {
            vtype_.next(j, flushed_cols_) = type_letter(c);
        } else {
            sense_.next(j, flushed_rows_) = c;
            row_bounds_changed_ = true;
        }
    });
}

int Model::set_values(const char* name, Elements e, const char* const* values) {
    auto check = [](const char* v) { return name_too_long(v) ? kInvalidArgument : kOk; };
    // A name changes nothing HiGHS solves: the solution stays.
    return set_each(name, AttrType::Str, e, values, check, [&](const AttrDef& a, std::size_t j, const char* v) {
        if (a.id == Attr::VarName) col_names_.rename(j, v, flushed_cols_);
        else row_names_.rename(j, v, flushed_rows_);
    });
}

}  // namespace velarix::highs
