// Building a model: columns and rows are checked and stored at once, as Gurobi
// reports them, and reach HiGHS only at the next update, one call per kind.
#include "model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "column_form.h"
#include "error_codes.h"
#include "input_rules.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Rows this short are searched for a repeated column pair by pair, which costs
// less than marking columns; longer rows use the per-column marks.
constexpr int kPairwiseDuplicateCheck = 16;


}  // namespace

Model::Model(const HighsApi& api, const Parameters& params, std::string name)
    : api_(api), highs_(api), params_(params), name_(std::move(name)) {
    if (valid()) {
        // Quiet until a solve applies the parameters.
        api_.Highs_setBoolOptionValue(highs_.get(), "output_flag", false);
    }
}

// Only flushed columns count, so integer columns that still wait for update() do not make the
// model a MIP; any type letter other than 'C' does.
bool Model::is_mip() const {
    for (std::size_t j = 0; j < flushed_cols_; ++j)
        if (vtype_[j] != 'C') return true;
    return false;
}

// Resets every field to its default: status 1, no solution and empty vectors. Solution attributes
// then read as unavailable until the next solve.
void Model::discard_result() {
    result_ = Result{};
}

// Each column array may be null and then takes a default: objective 0, lower bound 0, upper bound
// infinity, type 'C', no name. Coefficients are column-wise: column i owns entries vbeg[i] up to
// vbeg[i+1], and the last column owns entries up to numnz. For example, numvars 2, numnz 3 and
// vbeg {0,2} give column 0 entries 0 and 1, and column 1 entry 2.
int Model::add_vars(int numvars, int numnz, const int* vbeg, const int* vind, const double* vval, const double* obj,
                    const double* lb, const double* ub, const char* vtype, char** names) {
    if (numvars < 0 || numnz < 0) return kInvalidArgument;
    // Zero columns return before the null checks, so null arrays are accepted then.
    if (numvars == 0) return kOk;
    if (numnz > 0 && (vbeg == nullptr || vind == nullptr || vval == nullptr)) return kNullArgument;
    // Row indices may name any row added so far, pending rows included, because sense_ holds every
    // row.
    const std::size_t rows = sense_.size();
    // Everything is checked before anything is stored: a refused call adds nothing.
    for (int i = 0; i < numvars; ++i) {
        if (vtype && type_letter(vtype[i]) == '\0') return kInvalidArgument;
        if ((obj && std::isnan(obj[i])) || (lb && std::isnan(lb[i])) || (ub && std::isnan(ub[i])))
            return kInvalidArgument;
        if (names && name_too_long(names[i])) return kInvalidArgument;
        if (numnz > 0) {
            // Each column's span must lie inside 0..numnz and must not run backwards. With numnz
            // 0, vbeg is never read.
            int begin = vbeg[i], end = i + 1 < numvars ? vbeg[i + 1] : numnz;
            if (begin < 0 || end < begin || end > numnz) return kInvalidArgument;
        }
    }
    // A second pass over all numnz entries checks the row indices and values, apart from the
    // spans.
    for (int k = 0; k < numnz; ++k) {
        if (vind[k] < 0 || static_cast<std::size_t>(vind[k]) >= rows) return kIndexOutOfRange;
        if (!std::isfinite(vval[k])) return kInvalidArgument;
    }
    // first is the index the first new column takes; the stored entries are numbered from it.
    const std::size_t first = obj_.size();
    for (int i = 0; i < numvars; ++i) {
        const char t = vtype ? type_letter(vtype[i]) : 'C';
        double l = lb ? lb[i] : 0.0, u = ub ? ub[i] : kInf;
        store_bounds(t, l, u);
        obj_.push_back(obj ? gurobi_objective(obj[i]) : 0.0);
        lb_.push_back(l);
        ub_.push_back(u);
        vtype_.push_back(t);
        col_names_.push_back(names ? names[i] : nullptr);
        if (numnz > 0) {
            int begin = vbeg[i], end = i + 1 < numvars ? vbeg[i + 1] : numnz;
            // The entries wait in pending_column_entries_ until update(), which sums repeats and
            // passes them one coefficient at a time.
            for (int k = begin; k < end; ++k)
                pending_column_entries_.push_back({static_cast<std::size_t>(vind[k]), first + i, vval[k]});
        }
    }
    // changed_ makes the next update() do its work; without it, update() only commits names.
    changed_ = true;
    return kOk;
}

// Returns whether cind names a column twice. Short rows compare every pair, which is 120
// comparisons for 16 entries. Longer rows mark each column in marks_ and then clear every mark
// they set, so marks_ is all zero again on return, which append_merged relies on.
bool Model::repeats_a_column(int numnz, const int* cind) {
    if (numnz <= kPairwiseDuplicateCheck) {
        for (int a = 1; a < numnz; ++a)
            for (int b = 0; b < a; ++b)
                if (cind[a] == cind[b]) return true;
        return false;
    }
    if (marks_.size() < obj_.size()) marks_.resize(obj_.size(), 0);
    bool repeated = false;
    int k = 0;
    // The loop stops right after the first repeat. k then counts every entry marked, the repeated
    // one included, so the clearing loop reaches them all.
    for (; k < numnz && !repeated; ++k) {
        repeated = marks_[cind[k]] != 0;
        marks_[cind[k]] = 1;
    }
    for (int p = 0; p < k; ++p) marks_[cind[p]] = 0;
    return repeated;
}

// Appends one row to the pending CSR arrays, summing repeated columns and removing zeros.
// marks_[j] holds one plus the position of column j's entry in pending_index_, so zero means the
// column is not yet seen in this row. Example: cind {3,5,3} with cval {1,2,-1} gives column 3 a
// sum of 0 and column 5 the value 2, and the compaction keeps only column 5.
void Model::append_merged(int numnz, const int* cind, const double* cval) {
    // A column named twice gets the sum of its coefficients, as in Gurobi, and
    // a coefficient that is (or sums to) zero is dropped.
    if (marks_.size() < obj_.size()) marks_.resize(obj_.size(), 0);
    const std::size_t start = pending_index_.size();
    for (int k = 0; k < numnz; ++k) {
        const int j = cind[k];
        if (std::size_t mark = marks_[j]; mark != 0) {
            pending_value_[mark - 1] += cval[k];
        } else {
            marks_[j] = pending_index_.size() + 1;
            pending_index_.push_back(j);
            pending_value_.push_back(cval[k]);
        }
    }
    // The compaction works in place, with kept trailing p. Every mark is cleared, even for dropped
    // entries, so marks_ is all zero for the next row.
    std::size_t kept = start;
    for (std::size_t p = start; p < pending_index_.size(); ++p) {
        marks_[pending_index_[p]] = 0;
        if (pending_value_[p] != 0.0) {
            pending_index_[kept] = pending_index_[p];
            pending_value_[kept] = pending_value_[p];
            ++kept;
        }
    }
    pending_index_.resize(kept);
    pending_value_.resize(kept);
}

int Model::add_constr(int numnz, const int* cind, const double* cval, char sense, double rhs, const char* name) {
    if (numnz < 0) return kInvalidArgument;
    if (numnz > 0 && (cind == nullptr || cval == nullptr)) return kNullArgument;
    double lower = 0.0, upper = 0.0;
    if (std::isnan(rhs) || name_too_long(name)) return kInvalidArgument;
    // The converted right-hand side is the one that row_bounds checks and that rhs_ stores.
    rhs = gurobi_rhs(rhs);
    if (!row_bounds(sense, rhs, lower, upper)) return kInvalidArgument;

    // Checked before anything is stored, so a refused row leaves nothing behind.
    const std::size_t cols = obj_.size();
    bool has_zero = false;
    for (int k = 0; k < numnz; ++k) {
        if (cind[k] < 0 || static_cast<std::size_t>(cind[k]) >= cols) return kIndexOutOfRange;
        if (!std::isfinite(cval[k])) return kInvalidArgument;
        // A zero coefficient alone forces the merging path, which removes it from the stored row.
        has_zero = has_zero || cval[k] == 0.0;
    }
    const std::size_t start = pending_index_.size();
    // A row with no zero and no repeat is copied as it is. Because of short-circuiting,
    // repeats_a_column is skipped once a zero is found.
    if (has_zero || repeats_a_column(numnz, cind)) {
        append_merged(numnz, cind, cval);
    } else {
        pending_index_.insert(pending_index_.end(), cind, cind + numnz);
        pending_value_.insert(pending_value_.end(), cval, cval + numnz);
    }

    // highs_row_bounds fills lower and upper; a true result is counted in impossible_rows_.
    if (highs_row_bounds(sense, rhs, lower, upper)) ++impossible_rows_;
    // start is where this row's entries begin in pending_index_, that is, its CSR start.
    pending_start_.push_back(static_cast<HighsInt>(start));
    pending_lower_.push_back(lower);
    pending_upper_.push_back(upper);
    sense_.push_back(sense);
    rhs_.push_back(rhs);
    row_names_.push_back(name);
    changed_ = true;
    return kOk;
}

// cbeg may be null only when numnz is 0, and every row then has no entries. The spans follow the
// same rule as in add_vars.
int Model::add_constrs(int numconstrs, int numnz, const int* cbeg, const int* cind, const double* cval,
                       const char* sense, const double* rhs, char** names) {
    if (numconstrs < 0 || numnz < 0) return kInvalidArgument;
    if (numconstrs == 0) return kOk;
    if (sense == nullptr || rhs == nullptr || (numnz > 0 && cbeg == nullptr)) return kNullArgument;
    for (int i = 0; i < numconstrs; ++i) {
        int begin = cbeg ? cbeg[i] : 0, end = cbeg ? (i + 1 < numconstrs ? cbeg[i + 1] : numnz) : 0;
        if (begin < 0 || end < begin || end > numnz) return kInvalidArgument;
    }
    // Rows are added one by one; a refused row leaves the rows before it, so
    // undo them to keep the call all-or-nothing.
    const std::size_t rows_before = sense_.size(), entries_before = pending_index_.size(),
                      impossible_before = impossible_rows_;
    // On failure, these sizes let every vector be cut back. pending_start_ and the pending bound
    // vectors shrink by the number of rows added, because they hold only unflushed rows.
    const bool changed_before = changed_;
    for (int i = 0; i < numconstrs; ++i) {
        int begin = cbeg ? cbeg[i] : 0, end = cbeg ? (i + 1 < numconstrs ? cbeg[i + 1] : numnz) : 0;
        int code = add_constr(end - begin, cind ? cind + begin : nullptr, cval ? cval + begin : nullptr, sense[i],
                              rhs[i], names ? names[i] : nullptr);
        if (code != kOk) {
            const std::size_t added = sense_.size() - rows_before;
            sense_.resize(rows_before);
            rhs_.resize(rows_before);
            row_names_.resize(rows_before);
            pending_start_.resize(pending_start_.size() - added);
            pending_lower_.resize(pending_lower_.size() - added);
            pending_upper_.resize(pending_upper_.size() - added);
            pending_index_.resize(entries_before);
            pending_value_.resize(entries_before);
            impossible_rows_ = impossible_before;
            changed_ = changed_before;
            return code;
        }
    }
    return kOk;
}

// Passes what was staged since the last update to HiGHS in a fixed order: columns, their types,
// rows, coefficients given with columns, row bounds and coefficient changes, and deletions last.
// Every index given before the update therefore still means what it meant. Afterwards the pending
// buffers and the last result are cleared.
int Model::update() {
    // Names change without touching the solution.
    col_names_.commit();
    row_names_.commit();
    // Only names changed, or nothing did, so the result survives.
    if (!changed_) return kOk;
    void* h = highs_.get();
    const std::size_t cols = obj_.size();
    // Not short-circuited: each staged vector is installed.
    const bool flushed_cols_changed = obj_.commit() | lb_.commit() | ub_.commit() | vtype_.commit();
    const bool flushed_rows_changed = sense_.commit() | rhs_.commit();
    // start_ stays empty until a start is first set. From then on it grows to every column, new
    // columns taking kUndefined, and the pending starts are written over it.
    if (!start_.empty() || !pending_starts_.empty()) {
        start_.resize(cols, kUndefined);
        for (const auto& [j, value] : pending_starts_) start_[j] = value;
        release(pending_starts_);
    }

    // Bounds in HiGHS's form: copies only where a semi column needs another form.
    std::vector<double> lower, upper;
    // Fills lower and upper with the bounds in HiGHS form for columns from..cols-1, replacing
    // whatever the buffers held.
    auto forms = [&](std::size_t from) {
        lower.clear();
        upper.clear();
        lower.reserve(cols - from);
        upper.reserve(cols - from);
        for (std::size_t j = from; j < cols; ++j) {
            ColumnForm f = column_form(vtype_[j], lb_[j], ub_[j]);
            lower.push_back(f.lower);
            upper.push_back(f.upper);
        }
    };
    auto has_type = [&](std::size_t from, auto pred) {
        return std::any_of(vtype_.now().begin() + static_cast<std::ptrdiff_t>(from), vtype_.now().end(), pred);
    };

    auto is_typed = [](char t) { return t != 'C'; };
    auto integrality_from = [&](std::size_t from) {
        std::vector<HighsInt> integrality;
        integrality.reserve(cols - from);
        for (std::size_t j = from; j < cols; ++j)
            integrality.push_back(column_form(vtype_[j], lb_[j], ub_[j]).integrality);
        return integrality;
    };
    // By default, new columns' bounds go straight from lb_ and ub_, and copies are made only when
    // some new column needs another form. Example: three new continuous columns pass
    // lb_.data()+flushed_cols_ without a copy.
    const double *new_lower = lb_.data() + flushed_cols_, *new_upper = ub_.data() + flushed_cols_;
    if (cols > flushed_cols_ && has_type(flushed_cols_, needs_form)) {
        forms(flushed_cols_);
        new_lower = lower.data();
        new_upper = upper.data();
    }
    const auto new_rows = static_cast<HighsInt>(pending_lower_.size());
    const auto new_nonzeros = static_cast<HighsInt>(pending_index_.size());

    // This path needs HiGHS to hold no rows and no columns. After a first update, or when only
    // rows were flushed before, the incremental path below is taken.
    if (flushed_cols_ == 0 && flushed_rows_ == 0 && (cols > 0 || new_rows > 0)) {
        // HiGHS holds nothing yet: the whole model in one call, its rows as
        // they are (row-wise), which spares HiGHS the copy and transposition
        // that adding the columns and then the rows makes.
        const auto new_cols = static_cast<HighsInt>(cols);
        if (has_type(0, is_typed)) {
            const std::vector<HighsInt> integrality = integrality_from(0);
            api_.Highs_passMip(h, new_cols, new_rows, new_nonzeros, kHighsMatrixFormatRowwise, kHighsObjSenseMinimize,
                               0.0, obj_.data(), new_lower, new_upper, pending_lower_.data(), pending_upper_.data(),
                               pending_start_.data(), pending_index_.data(), pending_value_.data(),
                               integrality.data());
        } else {
            api_.Highs_passLp(h, new_cols, new_rows, new_nonzeros, kHighsMatrixFormatRowwise, kHighsObjSenseMinimize,
                              0.0, obj_.data(), new_lower, new_upper, pending_lower_.data(), pending_upper_.data(),
                              pending_start_.data(), pending_index_.data(), pending_value_.data());
        }
    } else {
        // New columns go in without matrix entries; their coefficients come with the rows or from
        // pending_column_entries_ afterwards. This call must come before forms(0), which
        // overwrites the buffers that new_lower may point into.
        if (cols > flushed_cols_) {
            api_.Highs_addCols(h, static_cast<HighsInt>(cols - flushed_cols_), obj_.data() + flushed_cols_, new_lower,
                               new_upper, 0, nullptr, nullptr, nullptr);
        }
        if (flushed_cols_changed) {
            // Attribute changes on flushed columns: the whole range in one call each.
            forms(0);
            const auto last = static_cast<HighsInt>(flushed_cols_ - 1);
            api_.Highs_changeColsCostByRange(h, 0, last, obj_.data());
            api_.Highs_changeColsBoundsByRange(h, 0, last, lower.data(), upper.data());
        }
        // HiGHS already holds the flushed columns' types unless they changed or a
        // solve left them otherwise; new columns start continuous in HiGHS.
        const bool retype_all = flushed_cols_changed || result_.was_mip;
        const std::size_t typed_from = retype_all ? 0 : flushed_cols_;
        // New continuous columns need no call, since HiGHS starts them continuous.
        if (cols > typed_from && (retype_all || has_type(typed_from, is_typed))) {
            const std::vector<HighsInt> integrality = integrality_from(typed_from);
            api_.Highs_changeColsIntegralityByRange(h, static_cast<HighsInt>(typed_from),
                                                    static_cast<HighsInt>(cols - 1), integrality.data());
        }
        // Rows go after columns because their entries may name columns added in this same update.
        if (new_rows > 0) {
            api_.Highs_addRows(h, new_rows, pending_lower_.data(), pending_upper_.data(), new_nonzeros,
                               pending_start_.data(), pending_index_.data(), pending_value_.data());
        }
    }
    release(lower);
    release(upper);
    // These run after both additions, since an entry may name a pending row and a pending column.
    // Sorting by column, then row, brings repeats together. For example, two entries of 1.5 and
    // 0.5 at row 2, column 7 become one change to 2.0.
    if (!pending_column_entries_.empty()) {
        // Coefficients given with new columns; a row named twice by one column sums.
        std::sort(pending_column_entries_.begin(), pending_column_entries_.end(),
                  [](const ColumnEntry& a, const ColumnEntry& b) { return a.col != b.col ? a.col < b.col : a.row < b.row; });
        for (std::size_t k = 0; k < pending_column_entries_.size();) {
            const ColumnEntry& e = pending_column_entries_[k];
            double sum = 0.0;
            for (; k < pending_column_entries_.size() && pending_column_entries_[k].col == e.col &&
                   pending_column_entries_[k].row == e.row;
                 ++k)
                sum += pending_column_entries_[k].value;
            api_.Highs_changeCoeff(h, static_cast<HighsInt>(e.row), static_cast<HighsInt>(e.col), sum);
        }
    }
    // Bounds of flushed rows whose sense or right-hand side was set reach HiGHS here, after the
    // new rows are in.
    if (flushed_rows_changed || row_bounds_changed_) push_row_bounds();
    apply_coefficients();
    // Deletions run after every addition and change, so they use the indices from before this
    // update.
    if (!doomed_cols_.empty() || !doomed_rows_.empty()) apply_deletions();
    // The count is redone only when row bounds may have changed or rows were removed; otherwise
    // the running count from add_constr stands.
    if (row_bounds_changed_ || !doomed_rows_.empty()) impossible_rows_ = count_impossible_rows();
    row_bounds_changed_ = false;
    release(doomed_rows_);
    release(doomed_cols_);
    // model_sense_ -1 maximises; any other value minimises.
    api_.Highs_changeObjectiveSense(h, model_sense_ == -1 ? kHighsObjSenseMaximize : kHighsObjSenseMinimize);
    // HiGHS takes finite offsets only; an infinite constant is added back to the results.
    api_.Highs_changeObjectiveOffset(h, std::isfinite(obj_con_) ? obj_con_ : 0.0);

    // The flushed counts are read after the deletions, from the stored vectors as they stand now.
    flushed_cols_ = obj_.size();
    flushed_rows_ = sense_.size();
    release(pending_start_);
    release(pending_index_);
    release(pending_value_);
    release(pending_lower_);
    release(pending_upper_);
    release(pending_column_entries_);
    // repeats_a_column and append_merged grow marks_ again on demand.
    release(marks_);
    changed_ = false;
    // Any flushed change invalidates the last result, so solution attributes read as unavailable
    // until the next solve.
    discard_result();
    return kOk;
}

}  // namespace velarix::highs
