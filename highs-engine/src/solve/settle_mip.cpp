// HiGHS may leave a MIP "infeasible or unbounded" (or call it unbounded on
// the word of presolve's dual reductions), where Gurobi always settles it.
// The MIP with no objective tells whether it is feasible; a feasible MIP with
// rational data is unbounded exactly when its LP relaxation (semi columns on
// their hulls) is. A bounded one is solved again without presolve, whose dual
// reductions gave the doubt.
#include "solve/objective_scale.h"
#include "solve/solve.h"
#include "solve/status.h"

namespace velarix::highs {

int Solve::settle_mip(int highs_status) {
    if (highs_status != kHighsModelStatusUnbounded && highs_status != kHighsModelStatusUnboundedOrInfeasible)
        return highs_status;
    const int feasibility = without_objective(true);
    if (feasibility == kHighsModelStatusInfeasible) return feasibility;
    if (feasibility != kHighsModelStatusOptimal) return highs_status;  // stopped by a limit: undecided
    if (relaxation_unbounded()) return kHighsModelStatusUnbounded;
    return failed_ ? highs_status : run(true, true);
}

// Solves the LP relaxation without switches, without presolve, then puts the
// MIP back. True when that relaxation is unbounded. A relaxation HiGHS fails
// on is solved again with its objective scaled (objective_scale.h).
bool Solve::relaxation_unbounded() {
    const auto cols = static_cast<HighsInt>(m_.flushed_cols_);
    std::vector<HighsInt> integrality(m_.flushed_cols_, kHighsVarTypeContinuous);
    remove_switches();
    if (failed_ || refused(api_.Highs_changeColsIntegralityByRange(h_, 0, cols - 1, integrality.data())))
        return false;
    int relaxation = quiet_run(false, true);
    const int scale = objective_scale(m_.obj_.data(), m_.flushed_cols_);
    if (scale != 0 && gurobi_status(relaxation, false, false) == kNumeric) relaxation = quiet_run(false, true, scale);
    for (std::size_t j = 0; j < m_.flushed_cols_; ++j)
        integrality[j] = column_form(m_.vtype_[j], m_.lb_[j], m_.ub_[j]).integrality;
    if (refused(api_.Highs_changeColsIntegralityByRange(h_, 0, cols - 1, integrality.data()))) return false;
    add_switches();
    return !failed_ &&
           (relaxation == kHighsModelStatusUnbounded || relaxation == kHighsModelStatusUnboundedOrInfeasible);
}

}  // namespace velarix::highs
