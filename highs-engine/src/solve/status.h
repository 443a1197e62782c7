// HiGHS's model status read as Gurobi's optimisation status.
#ifndef VELARIX_HIGHS_ENGINE_STATUS_H
#define VELARIX_HIGHS_ENGINE_STATUS_H

namespace velarix::highs {

// Gurobi's status codes.
enum GurobiStatus : int {
    kLoaded = 1, kOptimal = 2, kInfeasible = 3, kInfOrUnbd = 4, kUnbounded = 5, kCutoff = 6,
    kIterationLimit = 7, kNodeLimit = 8, kTimeLimit = 9, kSolutionLimit = 10, kInterrupted = 11,
    kNumeric = 12, kSuboptimal = 13, kUserObjLimit = 15
};

// has_solution: HiGHS holds a feasible primal solution. HiGHS reports a MIP's
// node limit as a solution limit, so node_limit_reached tells them apart.
int gurobi_status(int highs_status, bool has_solution, bool node_limit_reached);

// 0 for a HiGHS call that went through (with or without a warning); for one
// HiGHS refused, Gurobi's code for it.
int call_code(int highs_call_status);

// True for the statuses that end a solve early (limits, interruption, cutoff).
bool is_limit_status(int gurobi_status);

}  // namespace velarix::highs

#endif
