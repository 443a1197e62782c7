// Changed coefficients and deleted columns and rows. Each call is checked at
// once and applied at the next update, after the columns and rows added
// before it, with indices as they were before that update; deletions come
// last and shift the indices of what follows, as in Gurobi.
#include <cmath>

#include "error_codes.h"
#include "model/buffers.h"
#include "model/erase_marked.h"
#include "model/input_rules.h"
#include "model/model.h"
#include "model/value_range.h"
#include "solve/status.h"

namespace velarix::highs {

int Model::change_coefficients(int count, const int* rows, const int* cols, const double* values) {
    if (count < 0) return kInvalidArgument;
    if (count == 0) return kOk;
    if (rows == nullptr || cols == nullptr || values == nullptr) return kNullArgument;
    for (int k = 0; k < count; ++k) {
        if (rows[k] < 0 || static_cast<std::size_t>(rows[k]) >= sense_.size()) return kIndexOutOfRange;
        if (cols[k] < 0 || static_cast<std::size_t>(cols[k]) >= obj_.size()) return kIndexOutOfRange;
        if (!std::isfinite(values[k])) return kInvalidArgument;
        // A later change of the same entry replaces an earlier one: nothing is summed.
        if (!in_range(values[k], kLargestCoefficient))
            return out_of_range(coefficient_name(static_cast<std::size_t>(cols[k]), static_cast<std::size_t>(rows[k])),
                                values[k], kLargestCoefficient);
    }
    reserve_more(coefficient_changes_, static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        coefficient_changes_.push_back(
            {static_cast<std::size_t>(rows[k]), static_cast<std::size_t>(cols[k]), values[k]});
    changed_ = true;
    return kOk;
}

double Model::coefficient(std::size_t row, std::size_t col) const {
    void* h = highs_.get();
    const auto r = static_cast<HighsInt>(row);
    HighsInt rows = 0, nonzeros = 0, start = 0;
    double lower = 0.0, upper = 0.0;
    // First the row's length, then its entries.
    api_.Highs_getRowsByRange(h, r, r, &rows, &lower, &upper, &nonzeros, &start, nullptr, nullptr);
    std::vector<HighsInt> index(static_cast<std::size_t>(nonzeros));
    std::vector<double> value(static_cast<std::size_t>(nonzeros));
    if (nonzeros > 0)
        api_.Highs_getRowsByRange(h, r, r, &rows, &lower, &upper, &nonzeros, &start, index.data(), value.data());
    for (std::size_t k = 0; k < index.size(); ++k)
        if (static_cast<std::size_t>(index[k]) == col) return value[k];
    return 0.0;
}

int Model::get_coefficient(int row, int col, double* value) const {
    if (value == nullptr) return kNullArgument;
    if (row < 0 || static_cast<std::size_t>(row) >= flushed_rows_ || col < 0 ||
        static_cast<std::size_t>(col) >= flushed_cols_)
        return kIndexOutOfRange;
    *value = coefficient(static_cast<std::size_t>(row), static_cast<std::size_t>(col));
    return kOk;
}

int Model::delete_vars(int count, const int* ind) {
    const int code = mark(count, ind, obj_.size(), doomed_cols_);
    if (code == kOk && count > 0) changed_ = true;
    return code;
}

int Model::delete_constrs(int count, const int* ind) {
    const int code = mark(count, ind, sense_.size(), doomed_rows_);
    if (code == kOk && count > 0) changed_ = true;
    return code;
}

// In call order: a later change of the same entry wins, and 0 removes it. The
// values replaced are kept until the update ends, to take them back if it fails.
int Model::apply_coefficients() {
    replaced_coefficients_.assign(coefficient_changes_.size(), 0.0);
    coefficients_applied_ = 0;
    for (const ColumnEntry& e : coefficient_changes_) {
        if (e.row < flushed_rows_ && e.col < flushed_cols_)
            replaced_coefficients_[coefficients_applied_] = coefficient(e.row, e.col);
        const int code = call_code(
            api_.Highs_changeCoeff(highs_.get(), static_cast<HighsInt>(e.row), static_cast<HighsInt>(e.col), e.value));
        if (code != kOk) return code;
        ++coefficients_applied_;
    }
    return kOk;
}

// Entries of rows or columns that the update added go with them.
int Model::undo_coefficients() {
    for (std::size_t k = coefficients_applied_; k-- > 0;) {
        const ColumnEntry& e = coefficient_changes_[k];
        if (e.row >= flushed_rows_ || e.col >= flushed_cols_) continue;
        if (int code = call_code(api_.Highs_changeCoeff(highs_.get(), static_cast<HighsInt>(e.row),
                                                        static_cast<HighsInt>(e.col), replaced_coefficients_[k]));
            code != kOk)
            return code;
    }
    coefficients_applied_ = 0;
    return kOk;
}

int Model::push_row_bounds(std::size_t rows) {
    if (rows == 0) return kOk;
    std::vector<double> lower(rows), upper(rows);
    for (std::size_t i = 0; i < rows; ++i) highs_row_bounds(sense_[i], rhs_[i], lower[i], upper[i]);
    return call_code(api_.Highs_changeRowsBoundsByRange(highs_.get(), 0, static_cast<HighsInt>(rows - 1),
                                                        lower.data(), upper.data()));
}

// Senses and right-hand sides set on flushed rows: the whole range in one call.
int Model::change_flushed_rows() {
    if (sense_changes_.empty() && rhs_changes_.empty()) return kOk;
    return push_row_bounds(flushed_rows_);
}

std::size_t Model::count_impossible_rows() const {
    std::size_t n = 0;
    double lower = 0.0, upper = 0.0;
    for (std::size_t i = 0; i < sense_.size(); ++i) n += highs_row_bounds(sense_[i], rhs_[i], lower, upper) ? 1 : 0;
    return n;
}

int Model::apply_deletions() {
    void* h = highs_.get();
    if (!doomed_cols_.empty()) {
        std::vector<HighsInt> mask(doomed_cols_.begin(), doomed_cols_.end());
        mask.resize(obj_.size(), 0);
        if (int code = call_code(api_.Highs_deleteColsByMask(h, mask.data())); code != kOk) return code;
    }
    if (!doomed_rows_.empty()) {
        std::vector<HighsInt> mask(doomed_rows_.begin(), doomed_rows_.end());
        mask.resize(sense_.size(), 0);
        return call_code(api_.Highs_deleteRowsByMask(h, mask.data()));
    }
    return kOk;
}

// The engine's own record follows HiGHS once the update has succeeded.
void Model::erase_deleted() {
    if (!doomed_cols_.empty()) {
        for (auto* field : {&obj_, &lb_, &ub_}) erase_marked(*field, doomed_cols_);
        erase_marked(vtype_, doomed_cols_);
        erase_marked(start_, doomed_cols_);
        priority_.erase(doomed_cols_);
        vbasis_start_.erase(doomed_cols_);
        col_names_.erase(doomed_cols_);
    }
    if (!doomed_rows_.empty()) {
        erase_marked(sense_, doomed_rows_);
        erase_marked(rhs_, doomed_rows_);
        lazy_.erase(doomed_rows_);
        cbasis_start_.erase(doomed_rows_);
        row_names_.erase(doomed_rows_);
    }
}

}  // namespace velarix::highs
