// Checks a point HiGHS calls optimal against the model the user built, with
// Gurobi's tolerances, before the engine reports it: every bound (a semi column
// may also be 0), whole values for integer columns, every row by its sense and
// right-hand side, and the objective value.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "model/column_form.h"
#include "error_codes.h"
#include "model/model.h"
#include "model/parameters.h"
#include "solve/status.h"

namespace velarix::highs {
namespace {

// A violation is allowed up to tol times the magnitude of what is compared,
// and never less than tol itself.
bool within(double violation, double tol, double magnitude) {
    return violation <= tol * std::max(1.0, magnitude);
}

bool column_fits(char vtype, double lb, double ub, double x, double tol, double int_tol) {
    const bool semi = vtype == 'S' || vtype == 'N';
    if (semi && std::fabs(x) <= tol) return true;
    if (vtype == 'B') {
        lb = std::max(lb, 0.0);
        ub = std::min(ub, 1.0);
    }
    if (!within(lb - x, tol, std::fabs(lb)) || !within(x - ub, tol, std::fabs(ub))) return false;
    return !is_integer_type(vtype) || std::fabs(x - std::round(x)) <= int_tol;
}

}  // namespace

int Model::read_columns(ColumnMatrix& columns) const {
    const std::size_t cols = flushed_cols_;
    if (cols == 0 || flushed_rows_ == 0) return kOk;
    void* h = highs_.get();
    const HighsInt nonzeros = api_.Highs_getNumNz(h);
    std::vector<double> costs(cols), lower(cols), upper(cols);
    columns.start.resize(cols);
    columns.index.resize(static_cast<std::size_t>(nonzeros));
    columns.value.resize(static_cast<std::size_t>(nonzeros));
    HighsInt got_cols = 0;
    return call_code(api_.Highs_getColsByRange(h, 0, static_cast<HighsInt>(cols - 1), &got_cols, costs.data(),
                                               lower.data(), upper.data(), &columns.nonzeros, columns.start.data(),
                                               columns.index.data(), columns.value.data()));
}

bool Model::point_fits(const std::vector<double>& x, const ColumnMatrix& columns) const {
    const double tol = params_.number(Param::FeasibilityTol), int_tol = params_.number(Param::IntFeasTol);
    const std::size_t cols = flushed_cols_, rows = flushed_rows_;
    if (x.size() != cols) return false;
    for (std::size_t j = 0; j < cols; ++j) {
        if (std::isnan(x[j]) || !column_fits(vtype_[j], lb_[j], ub_[j], x[j], tol, int_tol)) return false;
    }
    if (columns.start.empty()) return true;

    // Row activities column by column; rows past the flushed ones belong to
    // the solve's mirror columns.
    std::vector<double> activity(rows, 0.0), largest(rows, 0.0);
    for (std::size_t j = 0; j < cols; ++j) {
        const auto end = j + 1 < cols ? columns.start[j + 1] : columns.nonzeros;
        for (HighsInt k = columns.start[j]; k < end; ++k) {
            const auto i = static_cast<std::size_t>(columns.index[k]);
            if (i >= rows) continue;
            const double term = columns.value[k] * x[j];
            activity[i] += term;
            largest[i] = std::max(largest[i], std::fabs(term));
        }
    }
    for (std::size_t i = 0; i < rows; ++i) {
        const double magnitude = std::max(largest[i], std::fabs(rhs_[i]));
        const double below = rhs_[i] - activity[i], above = activity[i] - rhs_[i];
        const bool ok = sense_[i] == '<'   ? within(above, tol, magnitude)
                        : sense_[i] == '>' ? within(below, tol, magnitude)
                                           : within(std::max(above, below), tol, magnitude);
        if (!ok || std::isnan(activity[i])) return false;
    }
    return true;
}

double Model::objective_of(const std::vector<double>& x, double* magnitude) const {
    double sum = obj_con_ + quadratic_value(x), largest = std::max(std::fabs(obj_con_), std::fabs(sum));
    for (std::size_t j = 0; j < flushed_cols_ && j < x.size(); ++j) {
        if (obj_[j] == 0.0) continue;
        const double term = obj_[j] * x[j];
        sum += term;
        largest = std::max(largest, std::fabs(term));
    }
    if (magnitude != nullptr) *magnitude = largest;
    return sum;
}

int Model::check_solution(const std::vector<double>& x, double objective, bool& fits) const {
    fits = false;
    ColumnMatrix columns;
    if (x.size() != flushed_cols_) return kOk;
    if (int code = read_columns(columns); code != kOk) return code;
    if (!point_fits(x, columns)) return kOk;
    // The objective, where it is finite.
    double magnitude = 0.0;
    const double sum = objective_of(x, &magnitude);
    fits = !std::isfinite(sum) || !std::isfinite(objective) ||
           within(std::fabs(sum - objective), params_.number(Param::FeasibilityTol), magnitude);
    return kOk;
}

int Model::confirm_optimum(const std::function<void()>& solve_again) {
    bool fits = true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (result_.status != kOptimal || !result_.x_available) return kOk;
        if (int code = check_solution(result_.x, result_.obj_val, fits); code != kOk || fits) return code;
        if (attempt == 0) solve_again();
    }
    // Optimal twice, and twice a point that breaks the model: no answer.
    const bool was_mip = result_.was_mip;
    result_ = Result{};
    result_.status = kNumeric;
    result_.was_mip = was_mip;
    return kOk;
}

void Model::check_lazy_rows(const CallbackSession& callbacks) {
    Result& r = result_;
    const bool stopped = terminate_.load(std::memory_order_relaxed) || callbacks.callback_error() != kOk;
    if (r.x_available && r.x.size() == flushed_cols_ && callbacks.breaks_lazy_row(r.x.data())) {
        if (r.status == kOptimal && !stopped) {
            // HiGHS held every lazy row and still broke one: no answer to trust.
            const bool was_mip = r.was_mip;
            r = Result{};
            r.status = kNumeric;
            r.was_mip = was_mip;
            return;
        }
        const std::vector<double>& best = callbacks.accepted();
        ColumnMatrix columns;
        if (!best.empty() && !callbacks.breaks_lazy_row(best.data()) && read_columns(columns) == kOk) {
            r.x = best;
            r.obj_val = objective_of(best, nullptr);
            r.slack.assign(rhs_.data(), rhs_.data() + flushed_rows_);
            for (std::size_t j = 0; j < flushed_cols_ && !columns.start.empty(); ++j) {
                const auto end = j + 1 < flushed_cols_ ? columns.start[j + 1] : columns.nonzeros;
                for (HighsInt k = columns.start[j]; k < end; ++k)
                    if (static_cast<std::size_t>(columns.index[k]) < flushed_rows_)
                        r.slack[static_cast<std::size_t>(columns.index[k])] -= columns.value[k] * best[j];
            }
        } else {
            r.x.clear();
            r.slack.clear();
            r.x_available = false;
            r.sol_count = 0;
            r.obj_val = model_sense_ * std::numeric_limits<double>::infinity();
            r.mip_gap = std::numeric_limits<double>::infinity();
        }
        if (r.status == kOptimal) r.status = kInterrupted;
    }
    if (callbacks.lazy_refused() && r.status == kOptimal) r.status = kInterrupted;
}

}  // namespace velarix::highs
