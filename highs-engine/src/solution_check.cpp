// Checks a point HiGHS calls optimal against the model the user built, with
// Gurobi's tolerances, before the engine reports it: every bound (a semi column
// may also be 0), whole values for integer columns, every row by its sense and
// right-hand side, and the objective value.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "column_form.h"
#include "error_codes.h"
#include "model.h"
#include "parameters.h"
#include "status.h"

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

int Model::check_solution(const std::vector<double>& x, double objective, bool& fits) const {
    fits = false;
    const double tol = params_.number(Param::FeasibilityTol), int_tol = params_.number(Param::IntFeasTol);
    const std::size_t cols = flushed_cols_, rows = flushed_rows_;
    if (x.size() != cols) return kOk;
    for (std::size_t j = 0; j < cols; ++j) {
        if (std::isnan(x[j]) || !column_fits(vtype_[j], lb_[j], ub_[j], x[j], tol, int_tol)) return kOk;
    }

    // Row activities from the matrix HiGHS holds, read column by column; rows
    // past the flushed ones belong to the solve's mirror columns.
    void* h = highs_.get();
    if (cols > 0 && rows > 0) {
        const HighsInt nonzeros = api_.Highs_getNumNz(h);
        std::vector<double> costs(cols), lower(cols), upper(cols), value(static_cast<std::size_t>(nonzeros));
        std::vector<HighsInt> start(cols), index(static_cast<std::size_t>(nonzeros));
        HighsInt got_cols = 0, got_nonzeros = 0;
        const int code = call_code(api_.Highs_getColsByRange(h, 0, static_cast<HighsInt>(cols - 1), &got_cols,
                                                             costs.data(), lower.data(), upper.data(), &got_nonzeros,
                                                             start.data(), index.data(), value.data()));
        if (code != kOk) return code;
        std::vector<double> activity(rows, 0.0), largest(rows, 0.0);
        for (std::size_t j = 0; j < cols; ++j) {
            const auto end = j + 1 < cols ? start[j + 1] : got_nonzeros;
            for (HighsInt k = start[j]; k < end; ++k) {
                const auto i = static_cast<std::size_t>(index[k]);
                if (i >= rows) continue;
                const double term = value[k] * x[j];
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
            if (!ok || std::isnan(activity[i])) return kOk;
        }
    }

    // The objective, where it is finite.
    double sum = obj_con_ + quadratic_value(x), magnitude = std::max(std::fabs(obj_con_), std::fabs(sum));
    for (std::size_t j = 0; j < cols; ++j) {
        if (obj_[j] == 0.0) continue;
        const double term = obj_[j] * x[j];
        sum += term;
        magnitude = std::max(magnitude, std::fabs(term));
    }
    fits = !std::isfinite(sum) || !std::isfinite(objective) || within(std::fabs(sum - objective), tol, magnitude);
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

}  // namespace velarix::highs
