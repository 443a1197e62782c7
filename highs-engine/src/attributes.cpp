// Model attributes by name. Model data is readable once flushed by an update
// (a pending column is out of range, as in Gurobi); results until the next
// flushed change.
#include <cmath>
#include <limits>

#include "column_form.h"
#include "error_codes.h"
#include "model.h"
#include "status.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// 0 when `name` is a model attribute of this type (settable when setting); else Gurobi's code.
int model_attribute(const char* name, AttrType type, bool setting, const AttrDef** found) {
    if (name == nullptr) return kNullArgument;
    const AttrDef* a = find_attribute(name);
    if (a == nullptr) return kUnknownAttribute;
    // The checks run in order, so a null name reports kNullArgument before any lookup, and a known
    // attribute of another type or scope reports kInvalidArgument rather than kUnknownAttribute.
    // For example, "X" asked for here is a variable attribute, so the result is kInvalidArgument.
    if (a->type != type || a->scope != AttrScope::Model || (setting && !a->settable)) return kInvalidArgument;
    *found = a;
    return kOk;
}

}  // namespace

int Model::get_int(const char* name, int* value) const {
    const AttrDef* a = nullptr;
    // The attribute is checked before the output pointer, so a bad name with a null `value`
    // reports the name's code.
    if (int code = model_attribute(name, AttrType::Int, false, &a); code != kOk) return code;
    if (value == nullptr) return kNullArgument;
    // The count scans only the flushed columns, so a column still pending an update is not
    // counted.
    auto count = [&](auto pred) {
        int n = 0;
        for (std::size_t j = 0; j < flushed_cols_; ++j) n += pred(vtype_[j]) ? 1 : 0;
        return n;
    };
    switch (a->id) {
        case Attr::Status: *value = result_.status; break;
        case Attr::NumVars: *value = static_cast<int>(flushed_cols_); break;
        case Attr::NumConstrs: *value = static_cast<int>(flushed_rows_); break;
        // Read from the HiGHS instance rather than the engine's arrays, so it counts the nonzeros
        // HiGHS holds.
        case Attr::NumNZs: *value = static_cast<int>(api_.Highs_getNumNz(highs_.get())); break;
        case Attr::SolCount: *value = result_.sol_count; break;
        case Attr::IsMIP: *value = is_mip() ? 1 : 0; break;
        case Attr::ModelSense: *value = model_sense_; break;
        case Attr::NumIntVars: *value = count([](char t) { return is_integer_type(t); }); break;
        case Attr::NumBinVars: *value = count([](char t) { return t == 'B'; }); break;
        case Attr::BarIterCount:
            // kLoaded means no solve has produced results yet, so there is no count to report.
            if (result_.status == kLoaded) return kDataNotAvailable;
            *value = result_.bar_iter_count;
            break;
        default: return kInvalidArgument;
    }
    return kOk;
}

int Model::set_int(const char* name, int value) {
    const AttrDef* a = nullptr;
    if (int code = model_attribute(name, AttrType::Int, true, &a); code != kOk) return code;
    // Any settable Int model attribute that matches is stored as the model sense, which must be 1
    // or -1. For example, 0 or 2 returns kInvalidArgument and leaves the sense unchanged.
    if (value != 1 && value != -1) return kInvalidArgument;
    model_sense_ = value;
    changed_ = true;
    return kOk;
}

int Model::get_dbl(const char* name, double* value) const {
    const AttrDef* a = nullptr;
    if (int code = model_attribute(name, AttrType::Dbl, false, &a); code != kOk) return code;
    if (value == nullptr) return kNullArgument;
    const Result& r = result_;
    switch (a->id) {
        case Attr::ObjVal:
            // A limit status still reports an objective even when no point is available.
            if (!r.x_available && !is_limit_status(r.status)) return kDataNotAvailable;
            *value = r.obj_val;
            break;
        case Attr::ObjBound:
            if (!r.obj_bound_available) return kDataNotAvailable;
            *value = r.obj_bound;
            break;
        case Attr::MIPGap:
            // All three conditions are needed: the last run was a MIP, it went past kLoaded, and
            // it produced a bound.
            if (!r.was_mip || r.status == kLoaded || !r.obj_bound_available) return kDataNotAvailable;
            *value = r.mip_gap;
            break;
        case Attr::Runtime: *value = runtime_; break;
        case Attr::ObjCon: *value = obj_con_; break;
        case Attr::IterCount:
        case Attr::NodeCount:
            // IterCount and NodeCount share this check and then pick their field by id.
            if (r.status == kLoaded) return kDataNotAvailable;
            *value = a->id == Attr::IterCount ? r.iter_count : r.node_count;
            break;
        default: return kInvalidArgument;
    }
    return kOk;
}

int Model::set_dbl(const char* name, double value) {
    const AttrDef* a = nullptr;
    if (int code = model_attribute(name, AttrType::Dbl, true, &a); code != kOk) return code;
    // NaN is rejected first because every comparison with it is false, so it would pass through
    // the mapping below and be stored unchanged.
    if (std::isnan(value)) return kInvalidArgument;
    // As Gurobi stores them: a constant at or above 1e100 as 0, at or below -1e100 as -inf.
    obj_con_ = value >= kGurobiInfinity ? 0.0 : value <= -kGurobiInfinity ? -kInf : value;
    changed_ = true;
    return kOk;
}

int Model::get_str(const char* name, char** value) const {
    const AttrDef* a = nullptr;
    if (int code = model_attribute(name, AttrType::Str, false, &a); code != kOk) return code;
    if (value == nullptr) return kNullArgument;
    *value = const_cast<char*>(name_.c_str());
    return kOk;
}

int Model::set_str(const char* name, const char* value) {
    const AttrDef* a = nullptr;
    if (int code = model_attribute(name, AttrType::Str, true, &a); code != kOk) return code;
    if (value == nullptr) return kNullArgument;
    // The text is copied into name_, so the caller's buffer may be released afterwards.
    name_ = value;
    return kOk;
}

}  // namespace velarix::highs
