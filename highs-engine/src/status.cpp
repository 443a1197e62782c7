/*
 * Maps HiGHS's model status to Gurobi's optimisation status, and tells which Gurobi statuses end a
 * solve early.
 */
#include "status.h"

#include "highs_library.h"

namespace velarix::highs {

int gurobi_status(int highs_status, bool is_mip, bool has_solution) {
    switch (highs_status) {
        case kHighsModelStatusNotset: return kLoaded;
        case kHighsModelStatusModelEmpty:
        case kHighsModelStatusOptimal: return kOptimal;
        case kHighsModelStatusInfeasible: return kInfeasible;
        case kHighsModelStatusUnboundedOrInfeasible: return kInfOrUnbd;
        case kHighsModelStatusUnbounded: return kUnbounded;
        case kHighsModelStatusObjectiveBound: return kCutoff;
        case kHighsModelStatusObjectiveTarget: return kUserObjLimit;
        case kHighsModelStatusTimeLimit: return kTimeLimit;
        // An iteration limit reads as a node limit for a MIP and as an iteration limit for an LP.
        case kHighsModelStatusIterationLimit: return is_mip ? kNodeLimit : kIterationLimit;
        case kHighsModelStatusSolutionLimit: return kSolutionLimit;
        case kHighsModelStatusInterrupt: return kInterrupted;
        // Unknown becomes suboptimal only when a feasible point is held; otherwise it is numeric
        // trouble.
        case kHighsModelStatusUnknown: return has_solution ? kSuboptimal : kNumeric;
        default: return kNumeric;  // load, model, presolve, solve and postsolve errors
    }
}

bool is_limit_status(int status) {
    // Cutoff, optimal and the other outcomes are not counted as limits.
    return status == kIterationLimit || status == kNodeLimit || status == kTimeLimit || status == kSolutionLimit ||
           status == kInterrupted;
}

}  // namespace velarix::highs
