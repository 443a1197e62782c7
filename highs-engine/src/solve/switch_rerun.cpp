// HiGHS takes a binary within mip_feasibility_tolerance of 0 as 0: a switch
// left at 1e-7 lets its semi column stop between 0 and its semi range, which
// no point of the user's model does. Such an optimum is solved again at the
// least integrality tolerance Gurobi allows.
#include <cmath>

#include "solve/solve.h"

namespace velarix::highs {

int Solve::rerun_if_switch_leaked(int highs_status) {
    if (highs_status != kHighsModelStatusOptimal || failed_ || !switch_leaked() ||
        params_.number(Param::IntFeasTol) <= kTightestIntFeasTol)
        return highs_status;
    tight_integrality_ = true;
    return run(is_mip_, false);
}

// True when a switch, left within the integrality tolerance of 0, let its
// column stop between 0 and its semi range.
bool Solve::switch_leaked() {
    if (switches_ == 0) return false;
    const std::vector<double> x = solution();
    if (x.empty()) return false;
    const double tol = params_.number(Param::FeasibilityTol);
    for (std::size_t j = 0; j < m_.flushed_cols_; ++j) {
        const ColumnForm f = column_form(m_.vtype_[j], m_.lb_[j], m_.ub_[j]);
        if (f.switched && std::fabs(x[j]) > tol && (x[j] < f.semi_lower - tol || x[j] > f.semi_upper + tol))
            return true;
    }
    return false;
}

}  // namespace velarix::highs
