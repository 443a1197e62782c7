// A convex quadratic objective on a continuous model, solved through HiGHS's
// Hessian. Gurobi's terms q x_i x_j are HiGHS's 0.5 x'Hx with H symmetric:
// q on both off-diagonal places, 2q on the diagonal; HiGHS takes its lower
// triangle column by column. The Hessian reaches HiGHS only for a solve, so
// that columns added or deleted between solves never meet a stale one.
#include "model/quadratic.h"

#include <algorithm>
#include <cmath>

#include "error_codes.h"
#include "model/buffers.h"
#include "model/value_range.h"
#include "solve/status.h"

namespace velarix::highs {

int Model::add_qp_terms(int count, const int* rows, const int* cols, const double* values) {
    if (count < 0) return kInvalidArgument;
    if (count == 0) return kOk;
    if (rows == nullptr || cols == nullptr || values == nullptr) return kNullArgument;
    for (int k = 0; k < count; ++k) {
        if (rows[k] < 0 || static_cast<std::size_t>(rows[k]) >= obj_.size() || cols[k] < 0 ||
            static_cast<std::size_t>(cols[k]) >= obj_.size())
            return kIndexOutOfRange;
        if (!std::isfinite(values[k])) return kInvalidArgument;
        if (!in_range(values[k], kLargestCoefficient))
            return out_of_range("Quadratic objective term of variables " + std::to_string(rows[k]) + " and " +
                                    std::to_string(cols[k]),
                                values[k], kLargestCoefficient);
    }
    if (int code = check_quadratic_sums(count, rows, cols, values); code != kOk) return code;
    reserve_more(q_pending_, static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const auto i = static_cast<std::size_t>(rows[k]), j = static_cast<std::size_t>(cols[k]);
        q_pending_.push_back({std::min(i, j), std::max(i, j), values[k]});
        q_magnitude_ += std::fabs(values[k]);
    }
    changed_ = true;
    return kOk;
}

// The update merges the last update's terms (unless GRBdelq dropped them), then
// the pending ones, then these, in that order: each sum is made here the same way.
int Model::check_quadratic_sums(int count, const int* rows, const int* cols, const double* values) {
    double added = 0.0;
    for (int k = 0; k < count; ++k) added += std::fabs(values[k]);
    if (q_magnitude_ + added <= kLargestCoefficient) return kOk;
    auto key = [](std::size_t i, std::size_t j) { return std::pair(std::min(i, j), std::max(i, j)); };
    std::vector<std::pair<std::size_t, std::size_t>> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        keys.push_back(key(static_cast<std::size_t>(rows[k]), static_cast<std::size_t>(cols[k])));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<double> sums(keys.size(), 0.0);
    auto add = [&](std::pair<std::size_t, std::size_t> at, double value) {
        const auto it = std::lower_bound(keys.begin(), keys.end(), at);
        if (it != keys.end() && *it == at) sums[static_cast<std::size_t>(it - keys.begin())] += value;
    };
    if (!q_dropped_)
        for (const QuadraticTerm& t : q_) add({t.row, t.col}, t.value);
    for (const QuadraticTerm& t : q_pending_) add({t.row, t.col}, t.value);
    for (int k = 0; k < count; ++k)
        add(key(static_cast<std::size_t>(rows[k]), static_cast<std::size_t>(cols[k])), values[k]);
    for (std::size_t p = 0; p < keys.size(); ++p)
        if (!in_range(sums[p], kLargestCoefficient))
            return out_of_range("Quadratic objective term of variables " + std::to_string(keys[p].first) + " and " +
                                    std::to_string(keys[p].second) + " (the sum of the values given for it)",
                                sums[p], kLargestCoefficient);
    return kOk;
}

int Model::delete_q() {
    release(q_pending_);
    q_dropped_ = true;
    q_magnitude_ = 0.0;
    changed_ = true;
    return kOk;
}

namespace {

// Terms sorted by (row, col), those at the same place summed.
template <class Term>
std::vector<Term> merge_terms(std::vector<Term> terms) {
    std::stable_sort(terms.begin(), terms.end(),
                     [](const Term& a, const Term& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    std::vector<Term> merged;
    merged.reserve(terms.size());
    for (const Term& t : terms) {
        if (!merged.empty() && merged.back().row == t.row && merged.back().col == t.col)
            merged.back().value += t.value;
        else
            merged.push_back(t);
    }
    return merged;
}

// New numbers of the columns that stay; `cols` for a deleted one. Empty while none is deleted.
std::vector<std::size_t> renumbering(std::size_t cols, const std::vector<char>& doomed) {
    std::vector<std::size_t> renumbered;
    if (doomed.empty()) return renumbered;
    renumbered.resize(cols);
    std::size_t next = 0;
    for (std::size_t j = 0; j < cols; ++j) renumbered[j] = j < doomed.size() && doomed[j] != 0 ? cols : next++;
    return renumbered;
}

}  // namespace

// At the end of an update, before the columns it deletes are erased: the new
// terms merged in, and the terms of deleted columns dropped, the rest renumbered.
void Model::commit_quadratic() {
    if (!q_dropped_ && q_pending_.empty() && (q_.empty() || doomed_cols_.empty())) return;
    std::vector<QuadraticTerm> terms = q_dropped_ ? std::vector<QuadraticTerm>{} : q_;
    terms.insert(terms.end(), q_pending_.begin(), q_pending_.end());
    std::vector<QuadraticTerm> merged = merge_terms(std::move(terms));
    const std::vector<std::size_t> renumbered = renumbering(obj_.size(), doomed_cols_);
    std::size_t kept = 0;
    for (QuadraticTerm t : merged) {
        if (t.value == 0.0) continue;
        if (!renumbered.empty()) {
            t.row = renumbered[t.row];
            t.col = renumbered[t.col];
            if (t.row == obj_.size() || t.col == obj_.size()) continue;
        }
        merged[kept++] = t;
    }
    merged.resize(kept);
    q_magnitude_ = 0.0;
    for (const QuadraticTerm& t : merged) q_magnitude_ += std::fabs(t.value);
    q_.swap(merged);
    release(q_pending_);
    q_dropped_ = false;
}

double Model::quadratic_value(const std::vector<double>& x) const {
    double sum = 0.0;
    for (const QuadraticTerm& t : q_) sum += t.value * x[t.row] * x[t.col];
    return sum;
}

HessianForSolve::HessianForSolve(Model& m) : m_(m) {
    if (m.q_.empty()) return;
    const std::size_t cols = m.flushed_cols_;
    std::vector<HighsInt> start(cols + 1, 0), index;
    std::vector<double> value;
    index.reserve(m.q_.size());
    value.reserve(m.q_.size());
    // Sorted by row then column: the row is HiGHS's column, the column its row.
    for (const Model::QuadraticTerm& t : m.q_) {
        ++start[t.row + 1];
        index.push_back(static_cast<HighsInt>(t.col));
        value.push_back(t.row == t.col ? 2.0 * t.value : t.value);
    }
    for (std::size_t j = 0; j < cols; ++j) start[j + 1] += start[j];
    code_ = call_code(m.api_.Highs_passHessian(m.highs_.get(), static_cast<HighsInt>(cols),
                                               static_cast<HighsInt>(index.size()), kHighsHessianFormatTriangular,
                                               start.data(), index.data(), value.data()));
    passed_ = code_ == kOk;
}

// No Hessian: HiGHS holds a linear objective again. Of dimension 0, since
// HiGHS logs a line for an empty Hessian of any other.
HessianForSolve::~HessianForSolve() {
    if (!passed_) return;
    if (call_code(m_.api_.Highs_passHessian(m_.highs_.get(), 0, 0, kHighsHessianFormatTriangular, nullptr, nullptr,
                                            nullptr)) != kOk)
        m_.highs_out_of_step_ = true;
}

}  // namespace velarix::highs
