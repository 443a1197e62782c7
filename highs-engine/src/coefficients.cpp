// Changed coefficients and deleted columns and rows. Each call is checked at
// once and applied at the next update, after the columns and rows added
// before it, with indices as they were before that update; deletions come
// last and shift the indices of what follows, as in Gurobi.
#include <cmath>
#include <limits>

#include "error_codes.h"
#include "input_rules.h"
#include "model.h"

namespace velarix::highs {
namespace {

// Marks the listed indices in `marks` (sized to `count` on first use); 0 or Gurobi's code.
int mark(int count_listed, const int* ind, std::size_t count, std::vector<char>& marks) {
    // Every index is checked before any mark is set, so a failing call leaves `marks` as it was; a
    // count of 0 succeeds even with a null list.
    if (count_listed < 0) return kInvalidArgument;
    if (count_listed == 0) return kOk;
    if (ind == nullptr) return kNullArgument;
    for (int k = 0; k < count_listed; ++k)
        if (ind[k] < 0 || static_cast<std::size_t>(ind[k]) >= count) return kIndexOutOfRange;
    // This only grows the marks: they keep the size of their first use, and apply_deletions pads
    // them later to the full count.
    marks.resize(count, 0);
    // A repeated index just sets the same mark again, so duplicates delete once.
    for (int k = 0; k < count_listed; ++k) marks[static_cast<std::size_t>(ind[k])] = 1;
    return kOk;
}

}  // namespace

// Queues (row, column, value) triples; nothing reaches HiGHS until apply_coefficients runs at the
// next update.
int Model::change_coefficients(int count, const int* rows, const int* cols, const double* values) {
    if (count < 0) return kInvalidArgument;
    if (count == 0) return kOk;
    if (rows == nullptr || cols == nullptr || values == nullptr) return kNullArgument;
    // All triples are checked before any is queued, so one bad entry refuses the whole call and
    // queues nothing.
    for (int k = 0; k < count; ++k) {
        if (rows[k] < 0 || static_cast<std::size_t>(rows[k]) >= sense_.size()) return kIndexOutOfRange;
        // Rows and columns are checked against sense_ and obj_.
        if (cols[k] < 0 || static_cast<std::size_t>(cols[k]) >= obj_.size()) return kIndexOutOfRange;
        // NaN and infinite values are refused; zero is accepted and removes the entry when
        // applied.
        if (!std::isfinite(values[k])) return kInvalidArgument;
    }
    for (int k = 0; k < count; ++k)
        pending_coefficients_.push_back(
            {static_cast<std::size_t>(rows[k]), static_cast<std::size_t>(cols[k]), values[k]});
    changed_ = true;
    return kOk;
}

// Reads from HiGHS, so only rows and columns already flushed are valid, and the result ignores
// changes still queued.
int Model::get_coefficient(int row, int col, double* value) const {
    if (value == nullptr) return kNullArgument;
    if (row < 0 || static_cast<std::size_t>(row) >= flushed_rows_ || col < 0 ||
        static_cast<std::size_t>(col) >= flushed_cols_)
        return kIndexOutOfRange;
    void* h = highs_.get();
    HighsInt rows = 0, nonzeros = 0, start = 0;
    double lower = 0.0, upper = 0.0;
    // First the row's length, then its entries.
    api_.Highs_getRowsByRange(h, row, row, &rows, &lower, &upper, &nonzeros, &start, nullptr, nullptr);
    std::vector<HighsInt> index(static_cast<std::size_t>(nonzeros));
    std::vector<double> coefficient(static_cast<std::size_t>(nonzeros));
    // An empty row skips the second call and leaves the value at 0.
    if (nonzeros > 0)
        api_.Highs_getRowsByRange(h, row, row, &rows, &lower, &upper, &nonzeros, &start, index.data(),
                                  coefficient.data());
    *value = 0.0;
    // The row is scanned for the column; an absent column gives 0. For example, entries at columns
    // {2, 5} with {3.0, -1.0} give -1.0 for column 5 and 0 for column 4.
    for (std::size_t k = 0; k < index.size(); ++k)
        if (index[k] == col) *value = coefficient[k];
    return kOk;
}

int Model::delete_vars(int count, const int* ind) {
    int code = mark(count, ind, obj_.size(), doomed_cols_);
    // changed_ is set only when at least one index was marked.
    if (code == kOk && count > 0) changed_ = true;
    return code;
}

int Model::delete_constrs(int count, const int* ind) {
    int code = mark(count, ind, sense_.size(), doomed_rows_);
    if (code == kOk && count > 0) changed_ = true;
    return code;
}

void Model::apply_coefficients() {
    // In call order: a later change of the same entry wins; 0 removes it.
    for (const ColumnEntry& e : pending_coefficients_)
        api_.Highs_changeCoeff(highs_.get(), static_cast<HighsInt>(e.row), static_cast<HighsInt>(e.col), e.value);
    // Clears the queue so the same changes are not applied again.
    release(pending_coefficients_);
}

// Rebuilds every row's bounds from sense_ and rhs_ and sends them in a single range call.
void Model::push_row_bounds() {
    const std::size_t rows = sense_.size();
    // With no rows the range would end at -1, so nothing is sent.
    if (rows == 0) return;
    std::vector<double> lower(rows), upper(rows);
    for (std::size_t i = 0; i < rows; ++i) highs_row_bounds(sense_[i], rhs_[i], lower[i], upper[i]);
    api_.Highs_changeRowsBoundsByRange(highs_.get(), 0, static_cast<HighsInt>(rows - 1), lower.data(),
                                       upper.data());
}

std::size_t Model::count_impossible_rows() const {
    std::size_t n = 0;
    double lower = 0.0, upper = 0.0;
    // Counts the rows for which highs_row_bounds returns true.
    for (std::size_t i = 0; i < sense_.size(); ++i) n += highs_row_bounds(sense_[i], rhs_[i], lower, upper) ? 1 : 0;
    return n;
}

void Model::apply_deletions() {
    void* h = highs_.get();
    // Columns go first, then rows. Each mask comes from its own marks only, so the order of the
    // two blocks does not change the result.
    if (!doomed_cols_.empty()) {
        // Pads the marks with zeros so the mask has one entry per column. For example, marks
        // [0,1,0] with 5 columns give [0,1,0,0,0], so the columns added later are kept.
        doomed_cols_.resize(obj_.size(), 0);
        // HiGHS takes a HighsInt mask, so the char marks are widened into a copy.
        std::vector<HighsInt> mask(doomed_cols_.begin(), doomed_cols_.end());
        api_.Highs_deleteColsByMask(h, mask.data());
        obj_.erase(doomed_cols_);
        lb_.erase(doomed_cols_);
        ub_.erase(doomed_cols_);
        vtype_.erase(doomed_cols_);
        col_names_.erase(doomed_cols_);
        // start_ is erased only when start values were set, since it may be empty while obj_ is
        // not.
        if (!start_.empty()) erase_marked(start_, doomed_cols_);
    }
    if (!doomed_rows_.empty()) {
        // Rows are padded in the same way as columns, to one mask entry per row.
        doomed_rows_.resize(sense_.size(), 0);
        std::vector<HighsInt> mask(doomed_rows_.begin(), doomed_rows_.end());
        api_.Highs_deleteRowsByMask(h, mask.data());
        sense_.erase(doomed_rows_);
        rhs_.erase(doomed_rows_);
        row_names_.erase(doomed_rows_);
    }
}

}  // namespace velarix::highs
