/*
 * interrupt_check runs inside HiGHS's runs and sets the StopRule's flags. apply_objective_limits
 * reads those flags afterwards to turn the finished Result's status into Gurobi's.
 */
#include "solve/stop_rule.h"

#include <algorithm>
#include <limits>

#include "solve/status.h"

namespace velarix::highs {

void interrupt_check(int type, const char*, const HighsCallbackDataOut* out, HighsCallbackDataIn* in, void* data) {
    if (in == nullptr || data == nullptr) return;
    auto* rule = static_cast<StopRule*>(data);
    // The terminate flag is checked first, for every callback type, so a user stop never records a
    // limit as reached.
    if (rule->terminate->load(std::memory_order_relaxed)) {
        in->user_interrupt = 1;
    } else if (type == kHighsCallbackMipInterrupt && out != nullptr &&
               rule->reached(out->mip_primal_bound, out->mip_dual_bound)) {
        rule->limit_reached = true;
        in->user_interrupt = 1;
    } else if (type == kHighsCallbackMipInterrupt && out != nullptr &&
               rule->iterations_before + static_cast<double>(out->mip_total_lp_iterations) >= rule->iteration_limit) {
        rule->iteration_limit_reached = true;
        in->user_interrupt = 1;
    }
}

void apply_objective_limits(Result& r, const StopRule& rule, double cutoff) {
    // A MIP interrupted only by its iteration count, not by an objective limit or a user stop,
    // reports IterationLimit.
    if (r.was_mip && r.status == kInterrupted && rule.iteration_limit_reached && !rule.limit_reached &&
        !rule.terminate->load(std::memory_order_relaxed))
        r.status = kIterationLimit;
    const bool ended = r.status == kOptimal || (r.status == kInterrupted && rule.limit_reached);
    if (r.was_mip && ended && r.sol_count > 0 && rule.reached(r.obj_val, r.obj_bound)) r.status = kUserObjLimit;
    constexpr double kCutoffTolerance = 1e-9;
    // Example, minimising with cutoff 100: a value of 100.0000002 is 2e-7 over the cutoff, above
    // the allowance of 1e-7, so it is cut off.
    if (r.status == kOptimal && std::isfinite(cutoff) &&
        rule.sense * (r.obj_val - cutoff) > kCutoffTolerance * std::max(1.0, std::fabs(cutoff))) {
        // An LP keeps its point and value readable, as Gurobi's does; a MIP has
        // no incumbent.
        r.status = kCutoff;
        r.sol_count = 0;
        r.obj_bound_available = false;
        if (r.was_mip) {
            r.x_available = false;
            r.x.clear();
            r.obj_val = rule.sense * std::numeric_limits<double>::infinity();
        }
    }
}

}  // namespace velarix::highs
