// Gurobi's limits that HiGHS does not know: BestObjStop and BestBdStop stop a
// MIP, IterationLimit reaches a MIP's node LPs, and Cutoff rejects an optimum.
#ifndef VELARIX_HIGHS_ENGINE_SOLVE_STOP_RULE_H
#define VELARIX_HIGHS_ENGINE_SOLVE_STOP_RULE_H

#include <atomic>
#include <cmath>

#include "highs/highs_library.h"
#include "model/model.h"
#include "model/parameters.h"

namespace velarix::highs {

// When the interrupt checks stop a solve: GRBterminate's flag, and for a MIP
// Gurobi's objective limits, an incumbent at least as good as BestObjStop or a
// bound at least as good as BestBdStop. Values are compared in the minimising
// sense; an infinite limit is off.
// IterationLimit, for a MIP: HiGHS solves its node LPs with LP solvers of its
// own, which the option for the user's LP does not reach, and reports their
// iterations to the MIP interrupt check, counted here across the solve's runs.
struct StopRule {
    const std::atomic<bool>* terminate;
    double sense, best_obj_stop, best_bd_stop;
    bool limit_reached = false;
    double iteration_limit;
    double iterations_before = 0.0;  // the LP iterations of the solve's earlier MIP runs
    bool iteration_limit_reached = false;

    StopRule(const std::atomic<bool>& flag, double model_sense, const Parameters& params)
        : terminate(&flag),
          sense(model_sense),
          best_obj_stop(params.number(Param::BestObjStop)),
          best_bd_stop(params.number(Param::BestBdStop)),
          iteration_limit(params.number(Param::IterationLimit)) {}

    bool reached(double incumbent, double bound) const {
        return (std::isfinite(best_obj_stop) && sense * incumbent <= sense * best_obj_stop) ||
               (std::isfinite(best_bd_stop) && sense * bound >= sense * best_bd_stop);
    }
};

// HiGHS's interrupt callback with a StopRule as its data.
void interrupt_check(int type, const char*, const HighsCallbackDataOut* out, HighsCallbackDataIn* in, void* data);

// Gurobi's limits on a finished solve: a MIP stopped by its IterationLimit ends
// with status 7, a MIP whose incumbent or bound reached BestObjStop or
// BestBdStop ends with status 15, and an optimum worse than Cutoff is no
// solution (status 6).
void apply_objective_limits(Result& r, const StopRule& rule, double cutoff);

}  // namespace velarix::highs

#endif
