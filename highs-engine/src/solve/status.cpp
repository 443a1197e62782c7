/*
 * Maps HiGHS's model and call statuses to Gurobi's codes, and tells which Gurobi statuses end a
 * solve early.
 */
#include "solve/status.h"

#include "error_codes.h"
#include "highs/highs_library.h"

namespace velarix::highs {

int gurobi_status(int highs_status, bool has_solution, bool node_limit_reached) {
    switch (highs_status) {
        case kHighsModelStatusNotset: return kLoaded;
        // An empty model has nothing to optimise, so it reports optimal.
        case kHighsModelStatusModelEmpty:
        case kHighsModelStatusOptimal: return kOptimal;
        case kHighsModelStatusInfeasible: return kInfeasible;
        case kHighsModelStatusUnboundedOrInfeasible: return kInfOrUnbd;
        case kHighsModelStatusUnbounded: return kUnbounded;
        case kHighsModelStatusObjectiveBound: return kCutoff;
        case kHighsModelStatusObjectiveTarget: return kUserObjLimit;
        case kHighsModelStatusTimeLimit: return kTimeLimit;
        case kHighsModelStatusIterationLimit: return kIterationLimit;
        // HiGHS gives one status for a MIP's node limit and its solution limit; the caller's flag
        // picks between them.
        case kHighsModelStatusSolutionLimit: return node_limit_reached ? kNodeLimit : kSolutionLimit;
        case kHighsModelStatusInterrupt: return kInterrupted;
        // Unknown is suboptimal when a feasible point is held; without one it is numeric trouble
        // (12).
        case kHighsModelStatusUnknown: return has_solution ? kSuboptimal : kNumeric;
        default: return kNumeric;  // load, model, presolve, solve and postsolve errors
    }
}

int call_code(int highs_call_status) {
    // Only an error counts as refused; a warning passes as success.
    return highs_call_status == kHighsStatusError ? kInternal : kOk;
}

bool is_limit_status(int status) {
    return status == kIterationLimit || status == kNodeLimit || status == kTimeLimit || status == kSolutionLimit ||
           status == kInterrupted || status == kCutoff;
}

}  // namespace velarix::highs
