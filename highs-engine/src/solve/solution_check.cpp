/*
 * Checks a candidate point against the model as the user defined it, not against what HiGHS holds:
 * column bounds and types, row senses against the right-hand sides, then the objective value.
 * check reads the flushed columns' entries back from HiGHS with read_columns. point_fits then
 * tests every column and then every row. objective_of last compares the point's objective with the
 * one given. for_each_entry feeds both the row test and slack_of, and drops entries in rows beyond
 * the flushed ones.
 */
#include "solve/solution_check.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "error_codes.h"
#include "model/column_form.h"
#include "model/parameters.h"
#include "model/slice.h"
#include "solve/status.h"

namespace velarix::highs {
namespace {

// A violation is allowed up to tol times the magnitude of what is compared,
// and never less than tol itself.
bool within(double violation, double tol, double magnitude) {
    // With tol 1e-6, a magnitude of 500 allows a violation up to 5e-4, while a magnitude of 0.3
    // still allows 1e-6.
    return violation <= tol * std::max(1.0, magnitude);
}

bool column_fits(char vtype, double lb, double ub, double x, double tol, double int_tol) {
    const bool semi = vtype == 'S' || vtype == 'N';
    // A semi column at zero fits whatever its range.
    if (semi && std::fabs(x) <= tol) return true;
    if (vtype == 'B') {
        // A binary's bounds are clipped to [0, 1], so a wider stored range cannot admit 2.
        lb = std::max(lb, 0.0);
        ub = std::min(ub, 1.0);
    }
    if (!within(lb - x, tol, std::fabs(lb)) || !within(x - ub, tol, std::fabs(ub))) return false;
    // Only integer types are held to int_tol's distance from the nearest integer.
    return !is_integer_type(vtype) || std::fabs(x - std::round(x)) <= int_tol;
}

}  // namespace

// Everything but the status and the MIP flag keeps its default.
Result numeric_trouble(bool was_mip) {
    Result r;
    r.status = kNumeric;
    r.was_mip = was_mip;
    return r;
}

int SolutionCheck::read_columns(ColumnMatrix& columns) const {
    const std::size_t cols = m_.flushed_cols_;
    // With no columns or rows the matrix stays empty: point_fits then checks columns only, and
    // slack_of returns the right-hand sides unchanged.
    if (cols == 0 || m_.flushed_rows_ == 0) return kOk;
    void* h = m_.highs_.get();
    const HighsInt nonzeros = m_.api_.Highs_getNumNz(h);
    std::vector<double> costs(cols), lower(cols), upper(cols);
    columns.start.resize(cols);
    // The arrays are sized by the nonzero count of the whole HiGHS matrix, which is enough for the
    // flushed columns' entries.
    columns.index.resize(static_cast<std::size_t>(nonzeros));
    columns.value.resize(static_cast<std::size_t>(nonzeros));
    HighsInt got_cols = 0;
    return call_code(m_.api_.Highs_getColsByRange(h, 0, static_cast<HighsInt>(cols - 1), &got_cols, costs.data(),
                                                  lower.data(), upper.data(), &columns.nonzeros,
                                                  columns.start.data(), columns.index.data(), columns.value.data()));
}

// Rows past the flushed ones belong to the solve (switches, SOS rows).
template <class Visit>
void SolutionCheck::for_each_entry(const ColumnMatrix& columns, Visit visit) const {
    const std::size_t cols = m_.flushed_cols_, rows = m_.flushed_rows_;
    if (columns.start.empty()) return;
    for (std::size_t j = 0; j < cols; ++j) {
        const HighsInt end = slice_end(columns.start, j, cols, columns.nonzeros);
        for (HighsInt k = columns.start[j]; k < end; ++k) {
            const auto i = static_cast<std::size_t>(columns.index[k]);
            // The solve's own rows are skipped, so switch and SOS rows never count against a
            // point.
            if (i < rows) visit(i, j, columns.value[k]);
        }
    }
}

bool SolutionCheck::point_fits(const std::vector<double>& x, const ColumnMatrix& columns) const {
    const Parameters& params = m_.params_;
    const double tol = params.number(Param::FeasibilityTol), int_tol = params.number(Param::IntFeasTol);
    const std::size_t cols = m_.flushed_cols_, rows = m_.flushed_rows_;
    if (x.size() != cols) return false;
    for (std::size_t j = 0; j < cols; ++j) {
        if (std::isnan(x[j]) || !column_fits(m_.vtype_[j], m_.lb_[j], m_.ub_[j], x[j], tol, int_tol)) return false;
    }
    if (columns.start.empty()) return true;

    // Row activities column by column.
    std::vector<double> activity(rows, 0.0), largest(rows, 0.0);
    // Each row's largest single term sets its tolerance, so terms that cancel to a small activity
    // are still judged at their own size.
    for_each_entry(columns, [&](std::size_t i, std::size_t j, double value) {
        const double term = value * x[j];
        activity[i] += term;
        largest[i] = std::max(largest[i], std::fabs(term));
    });
    for (std::size_t i = 0; i < rows; ++i) {
        const double rhs = m_.rhs_[i], magnitude = std::max(largest[i], std::fabs(rhs));
        const double below = rhs - activity[i], above = activity[i] - rhs;
        const char sense = m_.sense_[i];
        // Any sense other than '<' or '>' is tested on both sides. For example, '<' with rhs 10,
        // activity 10.000005 and largest term 10 allows 1e-5, so it fits.
        const bool ok = sense == '<'   ? within(above, tol, magnitude)
                        : sense == '>' ? within(below, tol, magnitude)
                                       : within(std::max(above, below), tol, magnitude);
        if (!ok || std::isnan(activity[i])) return false;
    }
    return true;
}

double SolutionCheck::objective_of(const std::vector<double>& x, double* magnitude) const {
    double sum = m_.obj_con_ + m_.quadratic_value(x), largest = std::max(std::fabs(m_.obj_con_), std::fabs(sum));
    for (std::size_t j = 0; j < m_.flushed_cols_ && j < x.size(); ++j) {
        // Zero costs are skipped, since 0 times an infinite value would give NaN.
        if (m_.obj_[j] == 0.0) continue;
        const double term = m_.obj_[j] * x[j];
        sum += term;
        largest = std::max(largest, std::fabs(term));
    }
    if (magnitude != nullptr) *magnitude = largest;
    return sum;
}

std::vector<double> SolutionCheck::slack_of(const std::vector<double>& x, const ColumnMatrix& columns) const {
    std::vector<double> slack(m_.rhs_.data(), m_.rhs_.data() + m_.flushed_rows_);
    for_each_entry(columns, [&](std::size_t i, std::size_t j, double value) { slack[i] -= value * x[j]; });
    return slack;
}

int SolutionCheck::check(const std::vector<double>& x, double objective, bool& fits) const {
    fits = false;
    ColumnMatrix columns;
    // A point of the wrong length is simply not a fit, not an error.
    if (x.size() != m_.flushed_cols_) return kOk;
    if (int code = read_columns(columns); code != kOk) return code;
    if (!point_fits(x, columns)) return kOk;
    // The objective, where it is finite.
    double magnitude = 0.0;
    const double sum = objective_of(x, &magnitude);
    // If either objective is infinite, no comparison is made. Solve::point_fits passes infinity,
    // so there only the point's fit decides.
    fits = !std::isfinite(sum) || !std::isfinite(objective) ||
           within(std::fabs(sum - objective), m_.params_.number(Param::FeasibilityTol), magnitude);
    return kOk;
}

}  // namespace velarix::highs
