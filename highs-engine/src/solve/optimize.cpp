// GRBoptimize: the update, what needs no solve, then the pipeline of stages
// (solve.h) with the user's callbacks installed.
#include <chrono>

#include "entry_points/guarded.h"
#include "model/quadratic.h"
#include "solve/solve.h"
#include "solve/status.h"

namespace velarix::highs {

int Model::optimize() {
    // A request made before the solve starts is dropped, as Gurobi does.
    terminate_.store(false, std::memory_order_relaxed);
    if (int code = update(); code != kOk) return code;
    changed_ = false;
    const auto started = std::chrono::steady_clock::now();
    const bool mip = is_mip();
    if (mip && !q_.empty())
        return not_supported("Quadratic objectives with integer variables are not supported by the HiGHS engine");
    SosRows sos(*this);
    if (int code = sos.check_bounds(); code != kOk) return code;
    if (const int status = Solve::status_without_solving(*this); status != 0) {
        result_ = Result{};
        result_.status = status;
        result_.was_mip = mip;
        runtime_ = 0.0;
        return kOk;
    }
    StopRule stop(terminate_, model_sense_, params_);
    // Installed until the solve ends, with the user's callbacks on top of the stop rule.
    CallbackSession callbacks(*this, &interrupt_check, &stop);
    if (int code = callbacks.install(); code != kOk) return code;

    const int code = guarded([&] {
        const HessianForSolve hessian(*this);
        if (hessian.code() != kOk) return hessian.code();
        return Solve(*this, stop, callbacks, sos, mip).optimize();
    });
    runtime_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (code != kOk) discard_result();
    // HiGHS solves convex quadratic objectives only, and fails on any other.
    if (code == kOk && !q_.empty() && result_.status == kNumeric) {
        discard_result();
        return not_supported("HiGHS could not solve the quadratic objective: non-convex quadratic objectives are "
                             "not supported by the HiGHS engine");
    }
    // A callback that failed ends the solve as interrupted, its result kept, and the call fails.
    return code != kOk ? code : callbacks.callback_error();
}

int Solve::optimize() {
    if (int code = pass_model(); code != kOk) return code;
    unbounded_relaxation_ = is_mip_ && has_capped_column() && relaxation_unbounded();
    int highs_status = failed_ ? kHighsModelStatusSolveError : run(is_mip_, false);
    highs_status = is_mip_ ? settle_lazy_rows(settle_mip_run(highs_status)) : settle_dual_reductions(highs_status);
    highs_status = settle_failure(highs_status);
    // HiGHS refused a change of the solve's own making: no result.
    if (failed_) return kInternal;
    read_result(highs_status);
    const int checked = confirm_optimum();
    if (checked == kOk && (callbacks_.lazy_enabled() || callbacks_.lazy_refused())) check_lazy_rows();
    apply_objective_limits(m_.result_, stop_, params_.number(Param::Cutoff));
    return checked;
}

// The stages after each MIP run; a run whose incumbent broke a lazy row is
// solved again (lazy_rows.cpp) before anything else.
int Solve::settle_mip_run(int highs_status) {
    if (callbacks_.incumbent_rejected()) return highs_status;
    highs_status = settle_mip(highs_status);
    highs_status = unbounded_if_feasible(settle_caps(unbounded_if_feasible(highs_status)));
    return rerun_if_switch_leaked(highs_status);
}

}  // namespace velarix::highs
