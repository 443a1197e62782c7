// Attribute access by name, through one table. Model data is readable once
// flushed by an update (a pending column is out of range, as in Gurobi); results
// until the next flushed change. Setters take pending columns too.
#include "model/attributes.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "error_codes.h"
#include "model/buffers.h"
#include "model/column_form.h"
#include "model/gurobi_attribute_names.h"
#include "model/input_rules.h"
#include "model/model.h"
#include "model/value_range.h"
#include "solve/status.h"

namespace velarix::highs {

// Checks a request against count elements. A range needs first_ and first_ plus its length inside
// count; a list needs every index in 0..count-1. Example: first_ 3 and len_ 2 pass with count 5
// but give kIndexOutOfRange with count 4. An empty list may have a null pointer.
int Selection::check(std::size_t count) const {
    if (len_ < 0) return kInvalidArgument;
    if (!listed_) {
        if (first_ < 0 || static_cast<std::size_t>(first_) + size() > count) return kIndexOutOfRange;
        return kOk;
    }
    if (len_ > 0 && indices_ == nullptr) return kNullArgument;
    for (int k = 0; k < len_; ++k)
        if (indices_[k] < 0 || static_cast<std::size_t>(indices_[k]) >= count) return kIndexOutOfRange;
    return kOk;
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Copies the selected elements of source out.
template <class Source, class T>
void copy_selected(const Source& source, const Selection& which, T* values) {
    // A range copies one contiguous block. A list reads each index in turn, so it may repeat or
    // reorder elements.
    if (which.is_range()) {
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(which.first()), which.size(), values);
        return;
    }
    for (std::size_t k = 0; k < which.size(); ++k) values[k] = source[which[k]];
}

// Copies out values that exist only after a solve (or an IIS): none now, 10005.
template <class T>
int copy_result(const std::vector<T>& source, const Selection& which, T* values) {
    // An empty source means nothing was computed. An empty request still succeeds and writes
    // nothing.
    if (source.empty() && which.size() > 0) return kDataNotAvailable;
    copy_selected(source, which, values);
    return kOk;
}

// Checks every value before any is stored, so a refused call changes nothing.
template <class T, class Valid>
int check_all(const Selection& which, const T* values, Valid valid) {
    // Stops at the first value that valid rejects; nothing has been written by then.
    for (std::size_t k = 0; k < which.size(); ++k)
        if (!valid(values[k])) return kInvalidArgument;
    return kOk;
}

}  // namespace

// The table, and the lookups every entry point shares. A friend of Model, so
// that each row reads and writes the model's own fields.
struct AttributeTable {
    // rows() joins the five parts, and every lookup searches them in that order.
    static std::span<const AttrDef> rows();
    // The table's parts, each a declarative list of rows.
    static std::span<const AttrDef> counts_rows();
    static std::span<const AttrDef> outcome_rows();
    static std::span<const AttrDef> variable_rows();
    static std::span<const AttrDef> constraint_rows();
    static std::span<const AttrDef> stored_rows();

    // The row's accessor of the wanted kind: 10002 for a null name, 10004 for an
    // unknown one, 10024 (with the reason on m) for one of Gurobi's that the
    // engine does not serve, 10003 for a known one of another kind.
    template <class Access>
    static int find(const Model& m, const char* name, const Access*& access) {
        // The null name is refused before the cache is looked at.
        if (name == nullptr) return kNullArgument;
        // Callers often set or read one attribute element by element, a call per
        // column (an objective of a million terms): the row found last is tried
        // first, which spares a search of the whole table on every call.
        thread_local const AttrDef* last = nullptr;
        // The cache is per thread, so concurrent lookups never share it. It is compared by name
        // each time, so a different name falls through to the full search. The cached pointer
        // stays valid because the table is a static vector built once.
        const AttrDef* row = last != nullptr && strcasecmp(last->name, name) == 0 ? last : search(name);
        if (row == nullptr) return unknown(m, name);
        // last is updated even when the row turns out to be of another kind.
        last = row;
        // The kind is the alternative held by the row's variant. A mismatch, such as asking a
        // double of an int attribute, gives kInvalidArgument.
        access = std::get_if<Access>(&row->access);
        return access != nullptr ? kOk : kInvalidArgument;
    }

    static const AttrDef* search(const char* name) {
        // The search is linear and ignores case; the first row with the name wins.
        for (const AttrDef& a : rows())
            if (strcasecmp(a.name, name) == 0) return &a;
        return nullptr;
    }

    // A name outside the table: Gurobi's own, which the engine does not serve, or nobody's.
    static int unknown(const Model& m, const char* name) {
        // Names recognised by unserved_gurobi_attribute go to not_supported with a message that
        // names them; any other name is simply unknown.
        if (!unserved_gurobi_attribute(name)) return kUnknownAttribute;
        return m.not_supported(("Attribute '" + std::string(name) + "' is not supported by the HiGHS engine").c_str());
    }

    template <class T>
    static int get(const Model& m, const char* name, T* value) {
        const ModelAttr<T>* a = nullptr;
        // Name errors come before the null check on value, so a bad name is reported as such even
        // with a null value.
        if (int code = find(m, name, a); code != kOk) return code;
        if (value == nullptr) return kNullArgument;
        return a->get(m, *value);
    }

    template <class T>
    static int set(Model& m, const char* name, T value) {
        const ModelAttr<T>* a = nullptr;
        if (int code = find(m, name, a); code != kOk) return code;
        // A row with no setter is read-only.
        if (a->set == nullptr) return kInvalidArgument;  // read-only
        return a->set(m, value);
    }

    template <class T>
    static int get_elements(const Model& m, const char* name, const Selection& which, T* values) {
        const ElementAttr<T>* a = nullptr;
        if (int code = find(m, name, a); code != kOk) return code;
        // Reads count only flushed elements, so a column added since the last update is out of
        // range.
        const std::size_t count = a->scope == Scope::Var ? m.flushed_cols_ : m.flushed_rows_;
        if (int code = which.check(count); code != kOk) return code;
        if (values == nullptr) return kNullArgument;
        return a->get(m, which, values);
    }

    template <class T>
    static int set_elements(Model& m, const char* name, const Selection& which, const T* values) {
        const ElementAttr<T>* a = nullptr;
        if (int code = find(m, name, a); code != kOk) return code;
        if (a->set == nullptr) return kInvalidArgument;  // read-only
        // Writes count every stored element, so pending columns and rows can be set before the
        // update.
        const std::size_t count = a->scope == Scope::Var ? m.obj_.size() : m.sense_.size();
        if (int code = which.check(count); code != kOk) return code;
        // A null values array is allowed for an empty request.
        if (which.size() > 0 && values == nullptr) return kNullArgument;
        return a->set(m, which, values);
    }

    // LB, UB and Obj: reads see the flushed values; writes to flushed columns
    // wait in the model's change log for the next update, while pending columns
    // take them at once. NaN is refused; the rest is stored as Gurobi stores it.
    template <Model::ColumnField field>
    static constexpr ElementAttr<double> column_values() {
        // The getter copies from the stored vector of the field. The setter validates every value
        // first and then stores or logs them.
        return {Scope::Var,
                [](const Model& m, const Selection& which, double* values) {
                    copy_selected(field == Model::ColumnField::Obj ? m.obj_
                                  : field == Model::ColumnField::Lb ? m.lb_
                                                                    : m.ub_,
                                  which, values);
                    return kOk;
                },
                [](Model& m, const Selection& which, const double* values) {
                    auto stored = [](double value) {
                        return field == Model::ColumnField::Obj ? gurobi_objective(value)
                               : field == Model::ColumnField::Lb ? stored_lower_bound(value)
                                                                 : stored_upper_bound(value);
                    };
                    constexpr const char* what = field == Model::ColumnField::Obj  ? "Objective coefficient"
                                                 : field == Model::ColumnField::Lb ? "Lower bound"
                                                                                   : "Upper bound";
                    // All values are checked before any is stored, NaN first and then the
                    // converted value against kLargestValue, so a refused call stores nothing.
                    for (std::size_t k = 0; k < which.size(); ++k) {
                        if (std::isnan(values[k])) return kInvalidArgument;
                        if (int code = m.check_range(what, "variable", which[k], stored(values[k]), kLargestValue);
                            code != kOk)
                            return code;
                    }
                    // Flushed columns get a log entry that the update applies, while pending
                    // columns take the value directly, as HiGHS does not hold them yet. The same
                    // flushed column set twice in one call gets two entries, kept in call order.
                    reserve_more(m.column_changes_, which.size());
                    for (std::size_t k = 0; k < which.size(); ++k) {
                        const double v = stored(values[k]);
                        const Model::ColumnChange change{which[k], field, v};
                        if (change.col < m.flushed_cols_) m.column_changes_.push_back(change);
                        else m.column_value(change) = v;
                    }
                    // An empty request leaves changed_ as it was, so it neither triggers an
                    // update's work nor discards the result.
                    m.changed_ = m.changed_ || which.size() > 0;
                    return kOk;
                }};
    }

    // A change to element i of field: logged for the update when flushed
    // elements are affected, stored at once for pending ones (which reads do not see).
    template <class T>
    static void stage(GrowableArray<T>& field, std::vector<Change<T>>& log, std::size_t flushed, std::size_t i, T value) {
        if (i < flushed) log.push_back({i, value});
        else field[i] = value;
    }

    // A pending row's bounds in HiGHS's form follow its sense and right-hand side.
    static void pending_row_bounds(Model& m, std::size_t i) {
        // Flushed rows are skipped here. A pending row's place in the pending arrays is its row
        // index minus flushed_rows_; with 10 flushed rows, for example, row 12 is pending entry 2.
        if (i < m.flushed_rows_) return;
        const std::size_t p = i - m.flushed_rows_;
        highs_row_bounds(m.sense_[i], m.rhs_[i], m.pending_lower_[p], m.pending_upper_[p]);
    }

    // Default names are made in the model's scratch strings, kept until the next read.
    static int read_names(const Model& m, const Names& names, const Selection& which, const char** values) {
        // Clearing scratch_ ends the validity of strings from an earlier read. Because scratch_ is
        // a deque, strings appended during this read keep their addresses as more are added.
        m.scratch_.clear();
        for (std::size_t k = 0; k < which.size(); ++k) values[k] = names.get(which[k], m.scratch_);
        return kOk;
    }

    // A name changes nothing HiGHS solves: it waits for the update, but the solution stays.
    static int rename(Names& names, std::size_t flushed, const Selection& which, const char* const* values) {
        // Every name is length-checked before any is applied.
        auto valid = [](const char* v) { return !name_too_long(v); };
        if (int code = check_all(which, values, valid); code != kOk) return code;
        for (std::size_t k = 0; k < which.size(); ++k) names.rename(which[k], values[k], flushed);
        return kOk;
    }

    template <Scope scope>
    static constexpr ElementAttr<int> basis_values() {
        // The basis is computed into local vectors on each read; a false result means none is
        // available.
        return {scope,
                [](const Model& m, const Selection& which, int* values) {
                    std::vector<int> vbasis, cbasis;
                    if (!m.basis(vbasis, cbasis)) return kDataNotAvailable;
                    copy_selected(scope == Scope::Var ? vbasis : cbasis, which, values);
                    return kOk;
                },
                [](Model& m, const Selection& which, const int* values) {
                    // Variable statuses may be 0 to -3 and constraint statuses 0 or -1. Anything
                    // else is refused before anything is staged.
                    auto valid = [](int v) { return v <= 0 && v >= (scope == Scope::Var ? -3 : -1); };
                    if (int code = check_all(which, values, valid); code != kOk) return code;
                    (scope == Scope::Var ? m.vbasis_start_ : m.cbasis_start_).stage(which, values);
                    m.changed_ = m.changed_ || which.size() > 0;
                    return kOk;
                }};
    }

    // Whether solution SolutionNumber of the pool exists.
    static bool has_pool_solution(const Model& m) {
        // A failed read of SolutionNumber counts as no solution.
        int number = 0;
        if (m.params_.get_int("SolutionNumber", &number) != kOk) return false;
        const Result& r = m.result_;
        // The result must be a MIP's, with x available and sized to the current flushed column
        // count, and the number must be below sol_count. Example: sol_count 1 accepts number 0 and
        // refuses number 1.
        return r.was_mip && r.x_available && r.sol_count > 0 && number < r.sol_count && r.x.size() == m.flushed_cols_;
    }

    static int count_types(const Model& m, bool (*pred)(char)) {
        // Only flushed columns are counted, matching NumVars.
        int n = 0;
        for (std::size_t j = 0; j < m.flushed_cols_; ++j) n += pred(m.vtype_[j]) ? 1 : 0;
        return n;
    }
};

// Model counts, and what programs written for Gurobi ask of a model.
std::span<const AttrDef> AttributeTable::counts_rows() {
    using M = const Model&;
    // Counts read flushed sizes, so they change only at an update.
    static constexpr AttrDef kRows[] = {
        // Model counts and the solve's outcome.
        {"Status", ModelAttr<int>{[](M m, int& v) { v = m.result_.status; return kOk; }}},
        {"NumVars", ModelAttr<int>{[](M m, int& v) { v = static_cast<int>(m.flushed_cols_); return kOk; }}},
        {"NumConstrs", ModelAttr<int>{[](M m, int& v) { v = static_cast<int>(m.flushed_rows_); return kOk; }}},
        {"NumNZs", ModelAttr<int>{[](M m, int& v) { v = static_cast<int>(m.flushed_nonzeros_); return kOk; }}},
        {"SolCount", ModelAttr<int>{[](M m, int& v) { v = m.result_.sol_count; return kOk; }}},
        {"IsMIP", ModelAttr<int>{[](M m, int& v) { v = m.is_mip() ? 1 : 0; return kOk; }}},
        {"NumIntVars", ModelAttr<int>{[](M m, int& v) { v = count_types(m, is_integer_type); return kOk; }}},
        {"NumBinVars", ModelAttr<int>{[](M m, int& v) {
             v = count_types(m, [](char t) { return t == 'B'; });
             return kOk;
         }}},
        // What programs written for Gurobi ask of a model: its SOS sets and
        // quadratic terms, and the constraints the engine never holds.
        {"NumSOS", ModelAttr<int>{[](M m, int& v) { v = static_cast<int>(m.sos_.size()); return kOk; }}},
        {"NumQNZs", ModelAttr<int>{[](M m, int& v) { v = static_cast<int>(m.q_.size()); return kOk; }}},
        {"IsQP", ModelAttr<int>{[](M m, int& v) { v = m.q_.empty() ? 0 : 1; return kOk; }}},
        {"NumQConstrs", ModelAttr<int>{[](M, int& v) { v = 0; return kOk; }}},
        {"NumGenConstrs", ModelAttr<int>{[](M, int& v) { v = 0; return kOk; }}},
        {"IsQCP", ModelAttr<int>{[](M, int& v) { v = 0; return kOk; }}},
        {"ModelSense", ModelAttr<int>{[](M m, int& v) { v = m.model_sense_; return kOk; },
                                      [](Model& m, int v) {
                                          // As Gurobi takes it: above 0 minimises, 0 and below maximise.
                                          m.pending_model_sense_ = v > 0 ? 1 : -1;
                                          // changed_ is set even when the sense is the same, so
                                          // the next update does its work and discards the result.
                                          // Example: 1 minimises, while 0 or -3 maximise.
                                          m.changed_ = true;
                                          return kOk;
                                      }}},
    };
    return kRows;
}

// The solve's outcome.
std::span<const AttrDef> AttributeTable::outcome_rows() {
    using M = const Model&;
    static constexpr AttrDef kRows[] = {
        {"ObjVal", ModelAttr<double>{[](M m, double& v) {
             // The objective is readable with a solution, or after a solve stopped by a limit even
             // without one.
             if (!m.result_.x_available && !is_limit_status(m.result_.status)) return kDataNotAvailable;
             v = m.result_.obj_val;
             return kOk;
         }}},
        {"ObjBound", ModelAttr<double>{[](M m, double& v) {
             if (!m.result_.obj_bound_available) return kDataNotAvailable;
             v = m.result_.obj_bound;
             return kOk;
         }}},
        {"MIPGap", ModelAttr<double>{[](M m, double& v) {
             const Result& r = m.result_;
             // The gap needs a MIP solve that produced a bound; an LP or a model with no solve has
             // none.
             if (!r.was_mip || r.status == kLoaded || !r.obj_bound_available) return kDataNotAvailable;
             v = r.mip_gap;
             return kOk;
         }}},
        {"Runtime", ModelAttr<double>{[](M m, double& v) { v = m.runtime_; return kOk; }}},
        {"IterCount", ModelAttr<double>{[](M m, double& v) {
             // Status kLoaded means no solve since the last flushed change, so the counters hold
             // nothing.
             if (m.result_.status == kLoaded) return kDataNotAvailable;
             v = m.result_.iter_count;
             return kOk;
         }}},
        {"NodeCount", ModelAttr<double>{[](M m, double& v) {
             if (m.result_.status == kLoaded) return kDataNotAvailable;
             v = m.result_.node_count;
             return kOk;
         }}},
        {"IISMinimal", ModelAttr<int>{[](M m, int& v) {
             // Only after GRBcomputeIIS, which fills the per-column and per-row results.
             if (m.result_.iis_lb.empty() && m.result_.iis_constr.empty()) return kDataNotAvailable;
             // The flag is readable once either the per-column or the per-row IIS result is
             // filled.
             v = m.result_.iis_minimal;
             return kOk;
         }}},
        {"BarIterCount", ModelAttr<int>{[](M m, int& v) {
             if (m.result_.status == kLoaded) return kDataNotAvailable;
             v = m.result_.bar_iter_count;
             return kOk;
         }}},
        {"ObjCon", ModelAttr<double>{[](M m, double& v) { v = m.obj_con_; return kOk; },
                                     [](Model& m, double v) {
                                         // NaN is refused, and the stored value waits in
                                         // pending_obj_con_. Example: 1e100 stores 0, -2e100
                                         // stores -inf, and 3.5 stores 3.5. The update passes only
                                         // a finite offset to HiGHS.
                                         if (std::isnan(v)) return kInvalidArgument;
                                         // As Gurobi stores them: at or above 1e100 as 0, at or below -1e100 as -inf.
                                         m.pending_obj_con_ =
                                             v >= kGurobiInfinity ? 0.0 : v <= -kGurobiInfinity ? -kInf : v;
                                         m.changed_ = true;
                                         return kOk;
                                     }}},
        {"ModelName", ModelAttr<const char*>{[](M m, const char*& v) { v = m.name_.c_str(); return kOk; },
                                             [](Model& m, const char* v) {
                                                 if (v == nullptr) return kNullArgument;
                                                 // strnlen stops after kMaxNameLength+1 characters,
                                                 // which is enough to tell a name is too long without
                                                 // scanning all of it.
                                                 if (strnlen(v, kMaxNameLength + 1) > kMaxNameLength)
                                                     return kInvalidArgument;
                                                 // The new name waits in pending_name_; reads return
                                                 // name_ until it is applied.
                                                 m.pending_name_ = v;
                                                 m.name_pending_ = true;
                                                 return kOk;
                                             }}},

    };
    return kRows;
}

// Per variable.
std::span<const AttrDef> AttributeTable::variable_rows() {
    using M = const Model&;
    static constexpr AttrDef kRows[] = {
        // Per variable.
        {"X", ElementAttr<double>{Scope::Var, [](M m, const Selection& which, double* values) {
             // X is refused only when x is neither available nor kept.
             if (!m.result_.x_available && m.result_.x.empty()) return kDataNotAvailable;
             copy_selected(m.result_.x, which, values);
             return kOk;
         }}},
        {"LB", column_values<Model::ColumnField::Lb>()},
        {"UB", column_values<Model::ColumnField::Ub>()},
        {"Obj", column_values<Model::ColumnField::Obj>()},
        {"VType", ElementAttr<char>{Scope::Var,
                                    [](M m, const Selection& which, char* values) {
                                        copy_selected(m.vtype_, which, values);
                                        return kOk;
                                    },
                                    [](Model& m, const Selection& which, const char* values) {
                                        // type_letter serves as the check: it gives '\0', read as
                                        // false, for a letter it refuses, and otherwise the letter
                                        // that is stored.
                                        if (int code = check_all(which, values, type_letter); code != kOk) return code;
                                        reserve_more(m.type_changes_, which.size());
                                        for (std::size_t k = 0; k < which.size(); ++k)
                                            stage(m.vtype_, m.type_changes_, m.flushed_cols_, which[k],
                                                  type_letter(values[k]));
                                        m.changed_ = m.changed_ || which.size() > 0;
                                        return kOk;
                                    }}},
        {"RC", ElementAttr<double>{Scope::Var, [](M m, const Selection& which, double* values) {
             return copy_result(m.result_.rc, which, values);
         }}},
        {"Start", ElementAttr<double>{Scope::Var,
                                      [](M m, const Selection& which, double* values) {
                                          // With no start ever set, every requested element reads
                                          // kUndefined.
                                          if (m.start_.empty()) std::fill_n(values, which.size(), kUndefined);
                                          else copy_selected(m.start_, which, values);
                                          return kOk;
                                      },
                                      [](Model& m, const Selection& which, const double* values) {
                                          auto valid = [](double v) { return !std::isnan(v); };
                                          if (int code = check_all(which, values, valid); code != kOk) return code;
                                          // Applied at the update, which discards the solution as Gurobi's does.
                                          reserve_more(m.start_changes_, which.size());
                                          for (std::size_t k = 0; k < which.size(); ++k)
                                              m.start_changes_.push_back({which[k], values[k]});
                                          m.changed_ = m.changed_ || which.size() > 0;
                                          return kOk;
                                      }}},
        {"VarName", ElementAttr<const char*>{Scope::Var,
                                             [](M m, const Selection& which, const char** values) {
                                                 return read_names(m, m.col_names_, which, values);
                                             },
                                             [](Model& m, const Selection& which, const char* const* values) {
                                                 // Names of flushed and pending columns alike are
                                                 // renamed at once, with the flushed count passed
                                                 // along.
                                                 return rename(m.col_names_, m.flushed_cols_, which, values);
                                             }}},
        {"IISLB", ElementAttr<int>{Scope::Var, [](M m, const Selection& which, int* values) {
             return copy_result(m.result_.iis_lb, which, values);
         }}},
        {"IISUB", ElementAttr<int>{Scope::Var, [](M m, const Selection& which, int* values) {
             return copy_result(m.result_.iis_ub, which, values);
         }}},

    };
    return kRows;
}

// Per constraint.
std::span<const AttrDef> AttributeTable::constraint_rows() {
    using M = const Model&;
    static constexpr AttrDef kRows[] = {
        // Per constraint.
        {"RHS", ElementAttr<double>{Scope::Constr,
                                    [](M m, const Selection& which, double* values) {
                                        copy_selected(m.rhs_, which, values);
                                        return kOk;
                                    },
                                    [](Model& m, const Selection& which, const double* values) {
                                        auto valid = [](double v) { return !std::isnan(v); };
                                        if (int code = check_all(which, values, valid); code != kOk) return code;
                                        // The range check uses the converted value, which is the
                                        // one stored.
                                        for (std::size_t k = 0; k < which.size(); ++k)
                                            if (int code = m.check_range("Right-hand side", "constraint", which[k],
                                                                         gurobi_rhs(values[k]), kLargestValue);
                                                code != kOk)
                                                return code;
                                        reserve_more(m.rhs_changes_, which.size());
                                        for (std::size_t k = 0; k < which.size(); ++k) {
                                            stage(m.rhs_, m.rhs_changes_, m.flushed_rows_, which[k],
                                                  gurobi_rhs(values[k]));
                                            // A pending row's bounds are recomputed at once, so
                                            // they carry the new right-hand side into the update.
                                            pending_row_bounds(m, which[k]);
                                        }
                                        m.changed_ = m.changed_ || which.size() > 0;
                                        return kOk;
                                    }}},
        {"Sense", ElementAttr<char>{Scope::Constr,
                                    [](M m, const Selection& which, char* values) {
                                        copy_selected(m.sense_, which, values);
                                        return kOk;
                                    },
                                    [](Model& m, const Selection& which, const char* values) {
                                        // is_sense refuses any other letter before anything is
                                        // staged.
                                        if (int code = check_all(which, values, is_sense); code != kOk) return code;
                                        reserve_more(m.sense_changes_, which.size());
                                        for (std::size_t k = 0; k < which.size(); ++k) {
                                            // The sense is staged first, then the pending row's
                                            // bounds follow the new sense.
                                            stage(m.sense_, m.sense_changes_, m.flushed_rows_, which[k], values[k]);
                                            pending_row_bounds(m, which[k]);
                                        }
                                        m.changed_ = m.changed_ || which.size() > 0;
                                        return kOk;
                                    }}},
        {"Pi", ElementAttr<double>{Scope::Constr, [](M m, const Selection& which, double* values) {
             // Pi and Slack come from the last result and are refused while its vector is empty.
             return copy_result(m.result_.pi, which, values);
         }}},
        {"Slack", ElementAttr<double>{Scope::Constr, [](M m, const Selection& which, double* values) {
             return copy_result(m.result_.slack, which, values);
         }}},
        {"ConstrName", ElementAttr<const char*>{Scope::Constr,
                                                [](M m, const Selection& which, const char** values) {
                                                    return read_names(m, m.row_names_, which, values);
                                                },
                                                [](Model& m, const Selection& which, const char* const* values) {
                                                    return rename(m.row_names_, m.flushed_rows_, which, values);
                                                }}},
        {"IISConstr", ElementAttr<int>{Scope::Constr, [](M m, const Selection& which, int* values) {
             return copy_result(m.result_.iis_constr, which, values);
         }}},

    };
    return kRows;
}

// Values stored and read back, the basis and the solution pool.
std::span<const AttrDef> AttributeTable::stored_rows() {
    using M = const Model&;
    static constexpr AttrDef kRows[] = {
        // What programs written for Gurobi set and read back. HiGHS has no
        // branching priorities, and enforces lazy rows as ordinary rows.
        {"BranchPriority", ElementAttr<int>{Scope::Var,
                                            [](M m, const Selection& which, int* values) {
                                                // The values live in priority_ and never reach
                                                // HiGHS. Staging still sets changed_, so the next
                                                // update discards the result.
                                                m.priority_.read(which, values);
                                                return kOk;
                                            },
                                            [](Model& m, const Selection& which, const int* values) {
                                                m.priority_.stage(which, values);
                                                m.changed_ = m.changed_ || which.size() > 0;
                                                return kOk;
                                            }}},
        {"Lazy", ElementAttr<int>{Scope::Constr,
                                  [](M m, const Selection& which, int* values) {
                                      m.lazy_.read(which, values);
                                      return kOk;
                                  },
                                  [](Model& m, const Selection& which, const int* values) {
                                      m.lazy_.stage(which, values);
                                      m.changed_ = m.changed_ || which.size() > 0;
                                      return kOk;
                                  }}},
        // The basis of an LP's optimum, or the starting basis set for the next solve.
        {"VBasis", basis_values<Scope::Var>()},
        {"CBasis", basis_values<Scope::Constr>()},
        // The solution pool holds the one solution the engine keeps: a MIP's
        // incumbent is solution 0; other numbers, and LPs, have none (10005).
        {"Xn", ElementAttr<double>{Scope::Var, [](M m, const Selection& which, double* values) {
             // Xn reads the same x as X, but only when the requested pool number exists.
             if (!has_pool_solution(m)) return kDataNotAvailable;
             copy_selected(m.result_.x, which, values);
             return kOk;
         }}},
        {"PoolObjVal", ModelAttr<double>{[](M m, double& v) {
             if (!has_pool_solution(m)) return kDataNotAvailable;
             v = m.result_.obj_val;
             return kOk;
         }}},
    };
    return kRows;
}

std::span<const AttrDef> AttributeTable::rows() {
    // The parts joined once, in their order.
    static const std::vector<AttrDef> kAll = [] {
        // The vector is built on the first call; a function-local static is initialised once even
        // with concurrent callers. Cached row pointers in find point into this vector, so it must
        // not change after it is built.
        std::vector<AttrDef> all;
        for (std::span<const AttrDef> part :
             {counts_rows(), outcome_rows(), variable_rows(), constraint_rows(), stored_rows()})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }();
    return kAll;
}

// The value type chooses which kind of row a name must match.
int Model::get_int(const char* name, int* value) const { return AttributeTable::get(*this, name, value); }
int Model::set_int(const char* name, int value) { return AttributeTable::set(*this, name, value); }
int Model::get_dbl(const char* name, double* value) const { return AttributeTable::get(*this, name, value); }
int Model::set_dbl(const char* name, double value) { return AttributeTable::set(*this, name, value); }

int Model::get_str(const char* name, char** value) const {
    // Gurobi's signature hands out a char*; the caller must not write through it.
    return AttributeTable::get(*this, name, const_cast<const char**>(value));
}
int Model::set_str(const char* name, const char* value) { return AttributeTable::set(*this, name, value); }

template <class T>
int Model::get_values(const char* name, const Selection& which, T* values) const {
    // Element requests go through the same lookup as model attributes, with the extra index checks
    // of get_elements and set_elements.
    return AttributeTable::get_elements(*this, name, which, values);
}
template <class T>
int Model::set_values(const char* name, const Selection& which, const T* values) {
    return AttributeTable::set_elements(*this, name, which, values);
}
// The member templates are defined only in this file. These explicit instantiations provide the
// four value types that other files can call.
template int Model::get_values(const char*, const Selection&, int*) const;
template int Model::get_values(const char*, const Selection&, double*) const;
template int Model::get_values(const char*, const Selection&, char*) const;
template int Model::get_values(const char*, const Selection&, const char**) const;
template int Model::set_values(const char*, const Selection&, const int*);
template int Model::set_values(const char*, const Selection&, const double*);
template int Model::set_values(const char*, const Selection&, const char*);
template int Model::set_values(const char*, const Selection&, const char* const*);

// Reports an attribute's kind without reading a value: datatype 0 for char, 1 for int, 2 for
// double and 3 otherwise; attrtype 0 for a model attribute, 1 for a variable and 2 for a
// constraint; settable 1 when the row has a setter. Each output pointer may be null and is then
// skipped.
int attribute_info(const Model& m, const char* name, int* datatype, int* attrtype, int* settable) {
    if (name == nullptr) return kNullArgument;
    // The table is searched directly, so find's per-thread cache is neither used nor updated.
    for (const AttrDef& a : AttributeTable::rows()) {
        if (strcasecmp(a.name, name) != 0) continue;
        std::visit(
            [&](const auto& access) {
                using Access = std::decay_t<decltype(access)>;
                auto type_number = [](auto* value) {
                    using T = std::remove_pointer_t<decltype(value)>;
                    // Any value type other than char, int or double counts as the string type.
                    return std::is_same_v<T, char> ? 0 : std::is_same_v<T, int> ? 1 : std::is_same_v<T, double> ? 2 : 3;
                };
                // Only element attributes have a scope member, and that tells the two kinds apart
                // at compile time.
                if constexpr (requires { access.scope; }) {
                    if (attrtype != nullptr) *attrtype = access.scope == Scope::Var ? 1 : 2;
                    if (datatype != nullptr) *datatype = type_number(static_cast<typename Access::value_type*>(nullptr));
                } else {
                    if (attrtype != nullptr) *attrtype = 0;
                    if (datatype != nullptr) *datatype = type_number(static_cast<typename Access::value_type*>(nullptr));
                }
                if (settable != nullptr) *settable = access.set != nullptr ? 1 : 0;
            },
            a.access);
        return kOk;
    }
    // A name missing from the table gets the same answer as in find.
    return AttributeTable::unknown(m, name);
}

}  // namespace velarix::highs
