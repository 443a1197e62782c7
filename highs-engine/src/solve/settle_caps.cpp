// HiGHS needs a finite range for a semi column's switch: a semi column with an
// infinite end gets a cap (column_form.h). A cap can make a feasible model
// look infeasible, when its only points lie beyond the cap, or cut off the
// optimum, when the best point sits at the cap. The MIP without switches
// (semi columns on their hulls) relaxes the model: unless it is feasible, the
// model is not. Else the caps are raised a thousandfold and the model solved
// again, while it stays infeasible or a column stays at its cap, up to
// kSemiCapCeiling. Raising in steps keeps the switches' coefficients no larger
// than the model needs: HiGHS fails on some models with a cap far beyond their
// values. A raise that gains less than OptimalityTol per unit of cap follows a
// direction Gurobi's dual tolerance does not count as improving: the optimum
// at the cap before it stands. A raise only relaxes the model, so an answer
// worse than the optimum before it is HiGHS's failure (seen with a cost of
// 1e20 and a cap of 1e9): the raised model is solved again with its objective
// scaled (objective_scale.h), and fails if that answer is worse too. A model
// still infeasible at the last cap is reported infeasible: its points, if any,
// lie beyond it. An optimum still at the last cap may lie beyond it, or the
// model be unbounded: a solve error, never an optimum.
#include <algorithm>
#include <cmath>

#include "solve/objective_scale.h"
#include "solve/solve.h"

namespace velarix::highs {

int Solve::settle_caps(int highs_status) {
    if (!has_capped_column()) return highs_status;
    if (highs_status == kHighsModelStatusInfeasible) {
        remove_switches();
        if (failed_ || without_objective(true) != kHighsModelStatusOptimal) return highs_status;
    } else if (highs_status != kHighsModelStatusOptimal || !at_a_cap()) {
        return highs_status;
    }
    // Every cap already at its column's finite end (lb 1e20 on [lb, inf)): nothing to raise.
    if (largest_cap() == 0.0) return highs_status;
    return raise_caps(highs_status);
}

int Solve::raise_caps(int highs_status) {
    int scale = 0;  // the objective scale of the last solve
    for (double cap = largest_cap(); cap < kSemiCapCeiling;) {
        const bool had_optimum = highs_status == kHighsModelStatusOptimal;
        const double before = api_.Highs_getObjectiveValue(h_), lower_cap = cap, lower_raise = raised_cap_;
        const double noise = had_optimum ? objective_noise() : 0.0;
        const int lower_scale = scale;
        cap = std::min(kSemiCap * cap, kSemiCapCeiling);
        highs_status = solve_with_cap(cap);
        scale = 0;
        if (had_optimum && worse_than(before, highs_status, noise)) {
            scale = objective_scale(m_.obj_.data(), m_.flushed_cols_);
            if (scale != 0) highs_status = solve_with_cap(cap, scale);
            if (scale == 0 || worse_than(before, highs_status, noise)) return caps_failed();
        }
        // Worse, but within what the solve's tolerances let two runs differ
        // by: the raise found nothing better, and the optimum before it stands.
        if (had_optimum && highs_status == kHighsModelStatusOptimal && worse_than(before, highs_status, 0.0))
            return solve_with_cap(lower_raise, lower_scale);
        if (highs_status == kHighsModelStatusOptimal ? !at_a_cap() : highs_status != kHighsModelStatusInfeasible)
            return highs_status;
        const double gain = std::fabs(api_.Highs_getObjectiveValue(h_) - before);
        if (had_optimum && highs_status == kHighsModelStatusOptimal &&
            gain <= params_.number(Param::OptimalityTol) * (cap - lower_cap))
            return solve_with_cap(lower_raise, lower_scale);
    }
    return highs_status == kHighsModelStatusOptimal ? caps_failed() : highs_status;
}

// A feasible MIP whose relaxation is unbounded is unbounded, whatever cap it
// found its point at.
int Solve::unbounded_if_feasible(int highs_status) const {
    return unbounded_relaxation_ && highs_status == kHighsModelStatusOptimal ? kHighsModelStatusUnbounded
                                                                              : highs_status;
}

// True when a raise's answer is worse than the optimum `before` it, beyond the
// MIP gap and `noise`: infeasible, or a worse optimum.
bool Solve::worse_than(double before, int highs_status, double noise) const {
    if (highs_status == kHighsModelStatusInfeasible) return true;
    if (highs_status != kHighsModelStatusOptimal) return false;
    constexpr double kRounding = 1e-9;
    const double allowed = params_.number(Param::MIPGap) * std::fabs(before) + params_.number(Param::MIPGapAbs) +
                           kRounding * std::max(1.0, std::fabs(before)) + noise;
    return m_.model_sense_ * (api_.Highs_getObjectiveValue(h_) - before) > allowed;
}

// How far two optima of the model may differ by the tolerances HiGHS solves
// to, at the point HiGHS holds: each column may stray by FeasibilityTol,
// absolutely and relative to its value, and move the objective by its cost
// times that.
double Solve::objective_noise() {
    const std::vector<double> x = solution();
    double magnitude = 0.0;
    for (std::size_t j = 0; j < m_.flushed_cols_ && j < x.size(); ++j)
        if (std::isfinite(m_.obj_[j])) magnitude += std::fabs(m_.obj_[j]) * (1.0 + std::fabs(x[j]));
    return params_.number(Param::FeasibilityTol) * magnitude;
}

// The caps gave no answer to trust: a failure of the engine's own.
int Solve::caps_failed() {
    caps_gave_no_answer_ = true;
    return kHighsModelStatusSolveError;
}

// The settled status of the MIP with every cap raised to at least cap.
int Solve::solve_with_cap(double cap, int objective_scale) {
    remove_switches();
    raised_cap_ = cap;
    add_switches();
    return failed_ ? kHighsModelStatusSolveError : settle_mip(run(true, false, objective_scale));
}

// Column j's cap on its infinite end, in magnitude; 0 where it has none, or
// where the cap is its finite end (one beyond kSemiCapCeiling).
double Solve::cap_of(std::size_t j) const {
    const ColumnForm f = capped_form(j);
    if (!f.capped || f.semi_lower == f.semi_upper) return 0.0;
    return std::isinf(m_.ub_[j]) ? f.semi_upper : -f.semi_lower;
}

double Solve::largest_cap() const {
    double largest = 0.0;
    for (std::size_t j = 0; j < m_.flushed_cols_; ++j) largest = std::max(largest, cap_of(j));
    return largest;
}

// True when a capped column's value in the solution HiGHS holds is within a
// thousandth of its cap: a solve stopped within its gap may leave it short of it.
bool Solve::at_a_cap() {
    constexpr double kNearTheCap = 0.999;
    const std::vector<double> x = solution();
    for (std::size_t j = 0; j < x.size() && j < m_.flushed_cols_; ++j) {
        const double cap = cap_of(j);
        if (cap > 0.0 && std::fabs(x[j]) >= kNearTheCap * cap) return true;
    }
    return false;
}

// Column j's form with the solve's raised cap on each infinite end.
ColumnForm Solve::capped_form(std::size_t j) const {
    ColumnForm f = column_form(m_.vtype_[j], m_.lb_[j], m_.ub_[j]);
    if (f.capped && std::isinf(m_.ub_[j])) f.semi_upper = std::max(f.semi_upper, raised_cap_);
    if (f.capped && std::isinf(m_.lb_[j])) f.semi_lower = std::min(f.semi_lower, -raised_cap_);
    return f;
}

bool Solve::has_capped_column() const {
    for (std::size_t j = 0; j < m_.flushed_cols_; ++j)
        if (column_form(m_.vtype_[j], m_.lb_[j], m_.ub_[j]).capped) return true;
    return false;
}

}  // namespace velarix::highs
