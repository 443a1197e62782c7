// A HiGHS run can fail on what an earlier solve left behind (its basis): the
// model is solved once more from scratch. HiGHS also fails on some models
// that have no point at all (an infinite cost among them), where Gurobi
// reports them infeasible: a failed solve is infeasible when the model
// without its objective is.
#include "solve/solve.h"
#include "solve/status.h"

namespace velarix::highs {

int Solve::settle_failure(int highs_status) {
    if (caps_gave_no_answer_ || gurobi_status(highs_status, false, false) != kNumeric) return highs_status;
    if (refused(api_.Highs_clearSolver(h_))) return highs_status;
    highs_status = run(is_mip_, false);
    if (gurobi_status(highs_status, false, false) != kNumeric) return highs_status;
    return without_objective(is_mip_) == kHighsModelStatusInfeasible ? kHighsModelStatusInfeasible : highs_status;
}

}  // namespace velarix::highs
