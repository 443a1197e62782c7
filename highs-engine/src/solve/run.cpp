// One HiGHS run of a solve, with Gurobi's parameters as HiGHS's options, and
// what the solve's stages read back from HiGHS between runs.
#include <algorithm>
#include <limits>
#include <thread>

#include "solve/solution_check.h"
#include "solve/solve.h"
#include "solve/status.h"

namespace velarix::highs {
namespace {

// The value for HiGHS's `threads` option that lets a run start on the calling
// thread, from Gurobi's Threads (0: HiGHS's own choice, its count of physical
// cores). HiGHS keeps one scheduler of worker threads for each thread that runs
// it, shared by every model solved on that thread, and refuses a run whose
// `threads` option differs from the running scheduler's size: a scheduler of
// another size is shut down first, and the run starts a new one. Inside a
// user's callback (possibly on one of HiGHS's own worker threads) the running
// scheduler belongs to the solve that called the callback and must stay: the
// run uses it as it is.
int threads_for_run(const HighsApi& api, double threads) {
    // The Threads value this thread's scheduler was last started for; 0 for HiGHS's choice.
    thread_local int started_for = 0;
    // More threads than the machine runs at once only compete for it (and each costs a stack).
    const int most = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int wanted = threads > 0 ? std::min(static_cast<int>(threads), most) : 0;
    const HighsInt running = api.Highs_getThreadSchedulerNumThreads();
    const bool other_size = running != 0 && (wanted != 0 ? running != wanted : started_for != 0);
    if (other_size) {
        if (CallbackSession::inside_callback()) return 0;
        api.Highs_resetThreadScheduler(1);
    }
    if (running == 0 || other_size) started_for = wanted;
    return wanted;
}

}  // namespace

int Solve::run(bool is_mip, bool presolve_off, int objective_scale) {
    params_.apply(api_, h_, is_mip);
    api_.Highs_setIntOptionValue(h_, "threads", threads_for_run(api_, params_.number(Param::Threads)));
    // TimeLimit covers the whole solve, whatever runs it takes.
    api_.Highs_setDoubleOptionValue(h_, "time_limit", deadline_.remaining());
    if (tight_integrality_) api_.Highs_setDoubleOptionValue(h_, "mip_feasibility_tolerance", kTightestIntFeasTol);
    if (presolve_off) api_.Highs_setStringOptionValue(h_, "presolve", "off");
    api_.Highs_setIntOptionValue(h_, "user_objective_scale", objective_scale);
    if (CallbackSession* session = m_.session_.load(std::memory_order_acquire))
        session->set_objective_scale(objective_scale);
    const HighsInt run = api_.Highs_run(h_);
    const auto status = static_cast<int>(api_.Highs_getModelStatus(h_));
    if (is_mip) {
        // A MIP's simplex_iteration_count is the LP iterations of its whole search.
        HighsInt iterations = 0;
        if (api_.Highs_getIntInfoValue(h_, "simplex_iteration_count", &iterations) == kHighsStatusOk)
            stop_.iterations_before += static_cast<double>(std::max<HighsInt>(iterations, 0));
    }
    // A run that failed before solving anything ends as a solve error, not as "loaded".
    return run == kHighsStatusError && status == kHighsModelStatusNotset ? kHighsModelStatusSolveError : status;
}

int Solve::quiet_run(bool is_mip, bool presolve_off, int objective_scale) {
    CallbackSession::Quiet quiet(m_);
    return run(is_mip, presolve_off, objective_scale);
}

int Solve::without_objective(bool is_mip) {
    const auto cols = static_cast<HighsInt>(m_.flushed_cols_);
    if (cols == 0) return kHighsModelStatusNotset;
    const std::vector<double> zero(m_.flushed_cols_, 0.0);
    if (refused(api_.Highs_changeColsCostByRange(h_, 0, cols - 1, zero.data()))) return kHighsModelStatusNotset;
    const int status = quiet_run(is_mip, false);
    if (refused(api_.Highs_changeColsCostByRange(h_, 0, cols - 1, m_.obj_.data()))) return kHighsModelStatusNotset;
    return status;
}

std::vector<double> Solve::solution() {
    std::vector<double> x(highs_cols());
    if (refused(api_.Highs_getSolution(h_, x.data(), nullptr, nullptr, nullptr))) x.clear();
    return x;
}

std::vector<double> Solve::incumbent() {
    HighsInt primal_status = kHighsSolutionStatusNone;
    api_.Highs_getIntInfoValue(h_, "primal_solution_status", &primal_status);
    if (primal_status != kHighsSolutionStatusFeasible) return {};
    std::vector<double> x = solution();
    if (x.size() >= m_.flushed_cols_) x.resize(m_.flushed_cols_);
    return x;
}

bool Solve::point_fits() {
    bool fits = false;
    return SolutionCheck(m_).check(solution(), std::numeric_limits<double>::infinity(), fits) == kOk && fits;
}

std::size_t Solve::highs_cols() const { return static_cast<std::size_t>(api_.Highs_getNumCol(h_)); }

bool Solve::refused(HighsInt highs_call_status) {
    failed_ = failed_ || call_code(highs_call_status) != kOk;
    return failed_;
}

}  // namespace velarix::highs
