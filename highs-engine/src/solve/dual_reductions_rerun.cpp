// HiGHS leaves an LP "infeasible or unbounded" where presolve's dual
// reductions found an improving ray; Gurobi settles it with DualReductions 0,
// and without presolve HiGHS can too. Presolve says so on finding an improving
// ray, so a point that fits makes the LP unbounded: HiGHS's simplex can stop
// "optimal" on it where a row's coefficient dwarfs the cost (-6x with
// 1e20 x >= -1, whose dual of 6e-20 passes HiGHS's dual tolerance).
#include "solve/solve.h"

namespace velarix::highs {

int Solve::settle_dual_reductions(int highs_status) {
    if (highs_status != kHighsModelStatusUnboundedOrInfeasible || params_.number(Param::DualReductions) != 0.0)
        return highs_status;
    highs_status = run(is_mip_, true);
    return highs_status == kHighsModelStatusOptimal && point_fits() ? kHighsModelStatusUnbounded : highs_status;
}

}  // namespace velarix::highs
