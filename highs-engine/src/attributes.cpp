// Attribute access by name. Model data is readable once flushed by an update
// (a pending column is out of range, as in Gurobi); results until the next
// flushed change. Setters take pending columns too.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include <strings.h>

#include "column_form.h"
#include "error_codes.h"
#include "model.h"
#include "status.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Kind { Int, Dbl, Str, VarDbl, VarChar, ConstrDbl, ConstrChar };

struct AttrDef {
    const char* name;
    Kind kind;
};

constexpr AttrDef kAttrs[] = {
    {"Status", Kind::Int},       {"NumVars", Kind::Int},    {"NumConstrs", Kind::Int},  {"NumNZs", Kind::Int},
    {"SolCount", Kind::Int},     {"IsMIP", Kind::Int},      {"ModelSense", Kind::Int},  {"NumIntVars", Kind::Int},
    {"NumBinVars", Kind::Int},   {"ObjVal", Kind::Dbl},     {"ObjBound", Kind::Dbl},    {"MIPGap", Kind::Dbl},
    {"Runtime", Kind::Dbl},      {"ObjCon", Kind::Dbl},     {"IterCount", Kind::Dbl},   {"NodeCount", Kind::Dbl},
    {"ModelName", Kind::Str},    {"X", Kind::VarDbl},       {"LB", Kind::VarDbl},       {"UB", Kind::VarDbl},
    {"Obj", Kind::VarDbl},       {"VType", Kind::VarChar},  {"RHS", Kind::ConstrDbl},   {"Sense", Kind::ConstrChar},
};

// 0 when the attribute is known and of this kind; else Gurobi's code.
int check(const char* name, Kind kind, const AttrDef** found) {
    if (name == nullptr) return kNullArgument;
    for (const AttrDef& a : kAttrs) {
        if (strcasecmp(a.name, name) == 0) {
            *found = &a;
            return a.kind == kind ? kOk : kInvalidArgument;
        }
    }
    return kUnknownAttribute;
}

bool is(const AttrDef* a, std::string_view name) { return a->name == name; }

int range_check(int first, int len, std::size_t size) {
    if (len < 0) return kInvalidArgument;
    if (first < 0 || static_cast<std::size_t>(first) + static_cast<std::size_t>(len) > size) return kIndexOutOfRange;
    return kOk;
}

// Copies source[first, first + len) out, after the checks every array read makes.
template <class T>
int copy_range(const std::vector<T>& source, std::size_t size, int first, int len, T* values) {
    if (int code = range_check(first, len, size); code != kOk) return code;
    if (values == nullptr) return kNullArgument;
    std::copy_n(source.begin() + first, len, values);
    return kOk;
}

}  // namespace

int Model::get_int(const char* name, int* value) const {
    const AttrDef* a = nullptr;
    if (int code = check(name, Kind::Int, &a); code != kOk) return code;
    if (value == nullptr) return kNullArgument;
    auto count = [&](auto pred) {
        int n = 0;
        for (std::size_t j = 0; j < flushed_cols_; ++j) n += pred(vtype_[j]) ? 1 : 0;
        return n;
    };
    if (is(a, "Status")) *value = result_.status;
    else if (is(a, "NumVars")) *value = static_cast<int>(flushed_cols_);
    else if (is(a, "NumConstrs")) *value = static_cast<int>(flushed_rows_);
    else if (is(a, "NumNZs")) *value = static_cast<int>(api_.Highs_getNumNz(highs_.get()));
    else if (is(a, "SolCount")) *value = result_.sol_count;
    else if (is(a, "IsMIP")) *value = is_mip() ? 1 : 0;
    else if (is(a, "ModelSense")) *value = model_sense_;
    else if (is(a, "NumIntVars")) *value = count([](char t) { return is_integer_type(t); });
    else if (is(a, "NumBinVars")) *value = count([](char t) { return t == 'B'; });
    return kOk;
}

int Model::set_int(const char* name, int value) {
    const AttrDef* a = nullptr;
    if (int code = check(name, Kind::Int, &a); code != kOk) return code;
    if (!is(a, "ModelSense")) return kInvalidArgument;  // read-only
    if (value != 1 && value != -1) return kInvalidArgument;
    model_sense_ = value;
    changed_ = true;
    return kOk;
}

int Model::get_dbl(const char* name, double* value) const {
    const AttrDef* a = nullptr;
    if (int code = check(name, Kind::Dbl, &a); code != kOk) return code;
    if (value == nullptr) return kNullArgument;
    const Result& r = result_;
    if (is(a, "ObjVal")) {
        if (!r.x_available && !is_limit_status(r.status)) return kDataNotAvailable;
        *value = r.obj_val;
    } else if (is(a, "ObjBound")) {
        if (!r.obj_bound_available) return kDataNotAvailable;
        *value = r.obj_bound;
    } else if (is(a, "MIPGap")) {
        if (!r.was_mip || r.status == kLoaded || !r.obj_bound_available) return kDataNotAvailable;
        *value = r.mip_gap;
    } else if (is(a, "Runtime")) {
        *value = runtime_;
    } else if (is(a, "ObjCon")) {
        *value = obj_con_;
    } else if (is(a, "IterCount") || is(a, "NodeCount")) {
        if (r.status == kLoaded) return kDataNotAvailable;
        *value = is(a, "IterCount") ? r.iter_count : r.node_count;
    }
    return kOk;
}

int Model::set_dbl(const char* name, double value) {
    const AttrDef* a = nullptr;
    if (int code = check(name, Kind::Dbl, &a); code != kOk) return code;
    if (!is(a, "ObjCon")) return kInvalidArgument;  // read-only
    if (std::isnan(value)) return kInvalidArgument;
    // As Gurobi stores them: a constant at or above 1e100 as 0, at or below -1e100 as -inf.
    obj_con_ = value >= kGurobiInfinity ? 0.0 : value <= -kGurobiInfinity ? -kInf : value;
    changed_ = true;
    return kOk;
}

int Model::get_str(const char* name, char** value) const {
    const AttrDef* a = nullptr;
    if (int code = check(name, Kind::Str, &a); code != kOk) return code;
    if (value == nullptr) return kNullArgument;
    *value = const_cast<char*>(name_.c_str());
    return kOk;
}

int Model::set_str(const char* name, const char* value) {
    const AttrDef* a = nullptr;
    if (int code = check(name, Kind::Str, &a); code != kOk) return code;
    if (value == nullptr) return kNullArgument;
    name_ = value;
    return kOk;
}

int Model::get_dbl_array(const char* name, int first, int len, double* values) const {
    const AttrDef* a = nullptr;
    if (int code = check(name, Kind::VarDbl, &a); code != kOk) {
        if (code != kInvalidArgument || a->kind != Kind::ConstrDbl) return code;
        return copy_range(rhs_, flushed_rows_, first, len, values);
    }
    if (is(a, "X")) {
        if (!result_.x_available && result_.x.empty()) return kDataNotAvailable;
        return copy_range(result_.x, result_.x.size(), first, len, values);
    }
    return copy_range(is(a, "LB") ? lb_ : is(a, "UB") ? ub_ : obj_, flushed_cols_, first, len, values);
}

int Model::set_dbl_array(const char* name, int first, int len, const double* values) {
    const AttrDef* a = nullptr;
    if (int code = check(name, Kind::VarDbl, &a); code != kOk) return code == kInvalidArgument ? kInvalidArgument : code;
    if (is(a, "X")) return kInvalidArgument;  // read-only
    if (int rc = range_check(first, len, obj_.size()); rc != kOk) return rc;
    if (len > 0 && values == nullptr) return kNullArgument;
    for (int i = 0; i < len; ++i) {
        if (std::isnan(values[i])) return kInvalidArgument;
    }
    for (int i = 0; i < len; ++i) {
        const std::size_t j = static_cast<std::size_t>(first) + i;
        if (is(a, "Obj")) {
            obj_[j] = gurobi_objective(values[i]);
        } else {
            (is(a, "LB") ? lb_[j] : ub_[j]) = values[i];
            store_bounds(vtype_[j], lb_[j], ub_[j]);
        }
        if (j < flushed_cols_) flushed_cols_changed_ = true;
    }
    changed_ = changed_ || len > 0;
    return kOk;
}

int Model::get_char_array(const char* name, int first, int len, char* values) const {
    const AttrDef* a = nullptr;
    if (int code = check(name, Kind::VarChar, &a); code != kOk) {
        if (code != kInvalidArgument || a->kind != Kind::ConstrChar) return code;
        return copy_range(sense_, flushed_rows_, first, len, values);
    }
    return copy_range(vtype_, flushed_cols_, first, len, values);
}

}  // namespace velarix::highs
