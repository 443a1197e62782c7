// One optimisation: the parameters go to HiGHS, switches are added for
// semi-continuous ranges that exclude 0, HiGHS runs (interruptible through
// GRBterminate), and the result is read back as Gurobi reports it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "column_form.h"
#include "deadline.h"
#include "error_codes.h"
#include "entry_points/guarded.h"
#include "input_rules.h"
#include "model.h"
#include "objective_scale.h"
#include "quadratic.h"
#include "status.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// What Gurobi reports as X for every variable of an unbounded LP.
constexpr double kUnboundedX = 1e30;
// The least IntFeasTol Gurobi accepts.
constexpr double kTightestIntFeasTol = 1e-9;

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

void interrupt_check(int type, const char*, const HighsCallbackDataOut* out, HighsCallbackDataIn* in, void* data) {
    if (in == nullptr || data == nullptr) return;
    auto* rule = static_cast<StopRule*>(data);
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

// Gurobi's limits on a finished solve: a MIP stopped by its IterationLimit ends
// with status 7, a MIP whose incumbent or bound
// reached BestObjStop or BestBdStop ends with status 15, and an optimum worse
// than Cutoff is no solution (status 6).
void apply_objective_limits(Result& r, const StopRule& rule, double cutoff) {
    if (r.was_mip && r.status == kInterrupted && rule.iteration_limit_reached && !rule.limit_reached &&
        !rule.terminate->load(std::memory_order_relaxed))
        r.status = kIterationLimit;
    const bool ended = r.status == kOptimal || (r.status == kInterrupted && rule.limit_reached);
    if (r.was_mip && ended && r.sol_count > 0 && rule.reached(r.obj_val, r.obj_bound)) r.status = kUserObjLimit;
    constexpr double kCutoffTolerance = 1e-9;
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

// One solve on the model's HiGHS instance: the semi-continuous switches it
// needs (removed again when it ends), the runs that settle its status, and the
// result read back.
class Solve {
public:
    Solve(Model& m, StopRule& stop)
        : m_(m), h_(m.highs_.get()), api_(m.api_), stop_(stop), deadline_(m.params_.number(Param::TimeLimit)) {}
    // The switches go however the solve ends, and costs and types changed for
    // a settling run come back; if HiGHS refuses, the next update or solve
    // takes HiGHS back to the flushed model first.
    ~Solve() {
        if (failed_ || (added_ && guarded([&] { return m_.drop_unflushed(); }) != kOk))
            m_.highs_out_of_step_ = true;
    }
    Solve(const Solve&) = delete;
    Solve& operator=(const Solve&) = delete;

    // True once a HiGHS call of the solve's own making was refused.
    bool failed() const { return failed_; }

    // Adds a binary switch z and the rows x - l z >= 0, x - u z <= 0 for each
    // semi column whose range excludes 0 (see column_form.h), then the
    // binaries and rows that stand for the SOS sets (sos.cpp).
    void add_switches() {
        std::vector<double> row_lower, row_upper, value;
        std::vector<HighsInt> starts, index;
        const auto first = static_cast<HighsInt>(m_.flushed_cols_);
        HighsInt n = 0;
        for (std::size_t j = 0; j < m_.flushed_cols_; ++j) {
            const ColumnForm f = capped_form(j);
            if (!f.switched) continue;
            const HighsInt z = first + n++;
            for (double end : {f.semi_lower, f.semi_upper}) {
                starts.push_back(static_cast<HighsInt>(index.size()));
                index.insert(index.end(), {static_cast<HighsInt>(j), z});
                value.insert(value.end(), {1.0, -end});
            }
            row_lower.insert(row_lower.end(), {0.0, -kInf});
            row_upper.insert(row_upper.end(), {kInf, 0.0});
        }
        switches_ = static_cast<std::size_t>(n);
        added_ = true;
        if (n > 0) add_switch_columns(first, n, row_lower, row_upper, starts, index, value);
        // The SOS binaries and rows come after the switches, the lazy rows last.
        if (!failed_) failed_ = m_.add_sos_rows() != kOk;
        if (!failed_) add_lazy_rows();
    }

    // The rows the user's callback added through GRBcblazy so far, as ordinary rows.
    void add_lazy_rows() {
        const CallbackSession* session = m_.session_.load(std::memory_order_acquire);
        if (session == nullptr || session->lazy_rows().count() == 0) return;
        const LazyRows& rows = session->lazy_rows();
        refused(api_.Highs_addRows(h_, static_cast<HighsInt>(rows.count()), rows.lower.data(), rows.upper.data(),
                                   static_cast<HighsInt>(rows.index.size()), rows.start.data(), rows.index.data(),
                                   rows.value.data()));
    }

    // The next run with every lazy row added so far in HiGHS, from the best
    // incumbent the callback accepted (when it fits them) as a MIP start.
    int run_with_lazy_rows(const Parameters& params, CallbackSession& session) {
        remove_switches();
        add_switches();
        session.next_run(session.lazy_rows().count());
        if (failed_) return kHighsModelStatusSolveError;
        const std::vector<double>& start = session.accepted();
        if (!start.empty() && !session.breaks_lazy_row(start.data())) {
            std::vector<HighsInt> index(start.size());
            for (std::size_t j = 0; j < index.size(); ++j) index[j] = static_cast<HighsInt>(j);
            if (refused(api_.Highs_setSparseSolution(h_, static_cast<HighsInt>(index.size()), index.data(),
                                                     start.data())))
                return kHighsModelStatusSolveError;
        }
        return run(params, true, false);
    }

    void add_switch_columns(HighsInt first, HighsInt n, const std::vector<double>& row_lower,
                            const std::vector<double>& row_upper, const std::vector<HighsInt>& starts,
                            const std::vector<HighsInt>& index, const std::vector<double>& value) {
        const std::vector<double> zero(switches_, 0.0), one(switches_, 1.0);
        const std::vector<HighsInt> integer(switches_, kHighsVarTypeInteger);
        if (refused(api_.Highs_addCols(h_, n, zero.data(), zero.data(), one.data(), 0, nullptr, nullptr, nullptr)) ||
            refused(api_.Highs_changeColsIntegralityByRange(h_, first, first + n - 1, integer.data())))
            return;
        refused(api_.Highs_addRows(h_, 2 * n, row_lower.data(), row_upper.data(), static_cast<HighsInt>(index.size()),
                                   starts.data(), index.data(), value.data()));
    }

    void remove_switches() {
        if (!added_ || failed_) return;
        switches_ = 0;
        added_ = false;
        failed_ = m_.drop_unflushed() != kOk;
    }

    // HiGHS may leave a MIP "infeasible or unbounded", where Gurobi always
    // settles it. The MIP with no objective tells whether it is feasible; a
    // feasible MIP with rational data is unbounded exactly when its LP
    // relaxation (semi columns on their hulls) is. A bounded one is solved
    // again without presolve, whose dual reductions gave the doubt.
    int settle_mip(const Parameters& params, int highs_status) {
        if (highs_status != kHighsModelStatusUnbounded && highs_status != kHighsModelStatusUnboundedOrInfeasible)
            return highs_status;
        const int feasibility = without_objective(params, true);
        if (feasibility == kHighsModelStatusInfeasible) return feasibility;
        if (feasibility != kHighsModelStatusOptimal) return highs_status;  // stopped by a limit: undecided
        if (relaxation_unbounded(params)) return kHighsModelStatusUnbounded;
        return failed_ ? highs_status : run(params, true, true);
    }

    // A failure can come from what an earlier solve left behind (its basis):
    // the model is solved once more from scratch. HiGHS also fails on some
    // models that have no point at all (an infinite cost among them), where
    // Gurobi reports them infeasible: a failed solve is infeasible when the
    // model without its objective is.
    int settle_failure(const Parameters& params, int highs_status, bool is_mip) {
        if (caps_gave_no_answer_ || gurobi_status(highs_status, false, false) != kNumeric) return highs_status;
        if (refused(api_.Highs_clearSolver(h_))) return highs_status;
        highs_status = run(params, is_mip, false);
        if (gurobi_status(highs_status, false, false) != kNumeric) return highs_status;
        return without_objective(params, is_mip) == kHighsModelStatusInfeasible ? kHighsModelStatusInfeasible
                                                                                 : highs_status;
    }

    // The status of a run with every cost 0, the costs put back after.
    int without_objective(const Parameters& params, bool is_mip) {
        const auto cols = static_cast<HighsInt>(m_.flushed_cols_);
        if (cols == 0) return kHighsModelStatusNotset;
        const std::vector<double> zero(m_.flushed_cols_, 0.0);
        if (refused(api_.Highs_changeColsCostByRange(h_, 0, cols - 1, zero.data()))) return kHighsModelStatusNotset;
        const int status = quiet_run(params, is_mip, false);
        if (refused(api_.Highs_changeColsCostByRange(h_, 0, cols - 1, m_.obj_.data()))) return kHighsModelStatusNotset;
        return status;
    }

    // A capped semi column can make a feasible model look infeasible, when its
    // only points lie beyond the cap, or cut off the optimum, when the best
    // point sits at the cap. The MIP without switches (semi columns on their
    // hulls) relaxes the model: unless it is feasible, the model is not. Else
    // the caps are raised a thousandfold and the model solved again, while it
    // stays infeasible or a column stays at its cap, up to kSemiCapCeiling.
    // Raising in steps keeps the switches' coefficients no larger than the
    // model needs: HiGHS fails on some models with a cap far beyond their
    // values. A raise that gains less than OptimalityTol per unit of cap
    // follows a direction Gurobi's dual tolerance does not count as improving:
    // the optimum at the cap before it stands. A raise only relaxes the model,
    // so an answer worse than the optimum before it is HiGHS's failure (seen
    // with a cost of 1e20 and a cap of 1e9): the raised model is solved again
    // with its objective scaled (objective_scale.h), and fails if that answer
    // is worse too. A model still infeasible at the last cap is reported
    // infeasible: its points, if any, lie beyond it. An optimum still at the
    // last cap may lie beyond it, or the model be unbounded: a solve error,
    // never an optimum.
    int settle_caps(const Parameters& params, int highs_status) {
        if (!has_capped_column()) return highs_status;
        if (highs_status == kHighsModelStatusInfeasible) {
            remove_switches();
            if (failed_ || without_objective(params, true) != kHighsModelStatusOptimal) return highs_status;
        } else if (highs_status != kHighsModelStatusOptimal || !at_a_cap()) {
            return highs_status;
        }
        // Every cap already at its column's finite end (lb 1e20 on [lb, inf)): nothing to raise.
        if (largest_cap() == 0.0) return highs_status;
        int scale = 0;  // the objective scale of the last solve
        for (double cap = largest_cap(); cap < kSemiCapCeiling;) {
            const bool had_optimum = highs_status == kHighsModelStatusOptimal;
            const double before = api_.Highs_getObjectiveValue(h_), lower_cap = cap, lower_raise = raised_cap_;
            const double noise = had_optimum ? objective_noise(params) : 0.0;
            const int lower_scale = scale;
            cap = std::min(kSemiCap * cap, kSemiCapCeiling);
            highs_status = solve_with_cap(params, cap);
            scale = 0;
            if (had_optimum && worse_than(before, highs_status, params, noise)) {
                scale = objective_scale(m_.obj_.data(), m_.flushed_cols_);
                if (scale != 0) highs_status = solve_with_cap(params, cap, scale);
                if (scale == 0 || worse_than(before, highs_status, params, noise)) return caps_failed();
            }
            // Worse, but within what the solve's tolerances let two runs
            // differ by: the raise found nothing better, and the optimum
            // before it stands.
            if (had_optimum && highs_status == kHighsModelStatusOptimal &&
                worse_than(before, highs_status, params, 0.0))
                return solve_with_cap(params, lower_raise, lower_scale);
            if (highs_status == kHighsModelStatusOptimal ? !at_a_cap() : highs_status != kHighsModelStatusInfeasible)
                return highs_status;
            const double gain = std::fabs(api_.Highs_getObjectiveValue(h_) - before);
            if (had_optimum && highs_status == kHighsModelStatusOptimal &&
                gain <= params.number(Param::OptimalityTol) * (cap - lower_cap))
                return solve_with_cap(params, lower_raise, lower_scale);
        }
        return highs_status == kHighsModelStatusOptimal ? caps_failed() : highs_status;
    }

    // True when a raise's answer is worse than the optimum `before` it, beyond
    // the MIP gap and `noise`: infeasible, or a worse optimum.
    bool worse_than(double before, int highs_status, const Parameters& params, double noise) const {
        if (highs_status == kHighsModelStatusInfeasible) return true;
        if (highs_status != kHighsModelStatusOptimal) return false;
        constexpr double kRounding = 1e-9;
        const double allowed = params.number(Param::MIPGap) * std::fabs(before) + params.number(Param::MIPGapAbs) +
                               kRounding * std::max(1.0, std::fabs(before)) + noise;
        return m_.model_sense_ * (api_.Highs_getObjectiveValue(h_) - before) > allowed;
    }

    // How far two optima of the model may differ by the tolerances HiGHS
    // solves to, at the point HiGHS holds: each column may stray by
    // FeasibilityTol, absolutely and relative to its value, and move the
    // objective by its cost times that.
    double objective_noise(const Parameters& params) {
        const std::vector<double> x = solution();
        double magnitude = 0.0;
        for (std::size_t j = 0; j < m_.flushed_cols_ && j < x.size(); ++j)
            if (std::isfinite(m_.obj_[j])) magnitude += std::fabs(m_.obj_[j]) * (1.0 + std::fabs(x[j]));
        return params.number(Param::FeasibilityTol) * magnitude;
    }

    // The caps gave no answer to trust: a failure of the engine's own.
    int caps_failed() {
        caps_gave_no_answer_ = true;
        return kHighsModelStatusSolveError;
    }

    // The settled status of the MIP with every cap raised to at least cap.
    int solve_with_cap(const Parameters& params, double cap, int objective_scale = 0) {
        remove_switches();
        raised_cap_ = cap;
        add_switches();
        return failed_ ? kHighsModelStatusSolveError : settle_mip(params, run(params, true, false, objective_scale));
    }

    // Column j's cap on its infinite end, in magnitude; 0 where it has none,
    // or where the cap is its finite end (one beyond kSemiCapCeiling).
    double cap_of(std::size_t j) const {
        const ColumnForm f = capped_form(j);
        if (!f.capped || f.semi_lower == f.semi_upper) return 0.0;
        return std::isinf(m_.ub_[j]) ? f.semi_upper : -f.semi_lower;
    }

    double largest_cap() const {
        double largest = 0.0;
        for (std::size_t j = 0; j < m_.flushed_cols_; ++j) largest = std::max(largest, cap_of(j));
        return largest;
    }

    // True when a capped column's value in the solution HiGHS holds is within
    // a thousandth of its cap: a solve stopped within its gap may leave it
    // short of it.
    bool at_a_cap() {
        constexpr double kNearTheCap = 0.999;
        const std::vector<double> x = solution();
        for (std::size_t j = 0; j < x.size() && j < m_.flushed_cols_; ++j) {
            const double cap = cap_of(j);
            if (cap > 0.0 && std::fabs(x[j]) >= kNearTheCap * cap) return true;
        }
        return false;
    }

    // Column j's form with the solve's raised cap on each infinite end.
    ColumnForm capped_form(std::size_t j) const {
        ColumnForm f = column_form(m_.vtype_[j], m_.lb_[j], m_.ub_[j]);
        if (f.capped && std::isinf(m_.ub_[j])) f.semi_upper = std::max(f.semi_upper, raised_cap_);
        if (f.capped && std::isinf(m_.lb_[j])) f.semi_lower = std::min(f.semi_lower, -raised_cap_);
        return f;
    }

    // The point of HiGHS's incumbent over the model's columns; empty while it has none.
    std::vector<double> incumbent() {
        HighsInt primal_status = kHighsSolutionStatusNone;
        api_.Highs_getIntInfoValue(h_, "primal_solution_status", &primal_status);
        if (primal_status != kHighsSolutionStatusFeasible) return {};
        std::vector<double> x = solution();
        if (x.size() >= m_.flushed_cols_) x.resize(m_.flushed_cols_);
        return x;
    }

    // The values of every column HiGHS holds (the model's, switches, SOS
    // binaries); empty where HiGHS refuses.
    std::vector<double> solution() {
        std::vector<double> x(highs_cols());
        if (refused(api_.Highs_getSolution(h_, x.data(), nullptr, nullptr, nullptr))) x.clear();
        return x;
    }

    // True when the point HiGHS holds fits the model the user built.
    bool point_fits() {
        bool fits = false;
        return m_.check_solution(solution(), kInf, fits) == kOk && fits;
    }

    bool has_capped_column() const {
        for (std::size_t j = 0; j < m_.flushed_cols_; ++j)
            if (column_form(m_.vtype_[j], m_.lb_[j], m_.ub_[j]).capped) return true;
        return false;
    }

    // Solves the LP relaxation without switches, without presolve, then puts
    // the MIP back. True when that relaxation is unbounded. A relaxation HiGHS
    // fails on is solved again with its objective scaled (objective_scale.h).
    bool relaxation_unbounded(const Parameters& params) {
        const auto cols = static_cast<HighsInt>(m_.flushed_cols_);
        std::vector<HighsInt> integrality(m_.flushed_cols_, kHighsVarTypeContinuous);
        remove_switches();
        if (failed_ || refused(api_.Highs_changeColsIntegralityByRange(h_, 0, cols - 1, integrality.data())))
            return false;
        int relaxation = quiet_run(params, false, true);
        const int scale = objective_scale(m_.obj_.data(), m_.flushed_cols_);
        if (scale != 0 && gurobi_status(relaxation, false, false) == kNumeric)
            relaxation = quiet_run(params, false, true, scale);
        for (std::size_t j = 0; j < m_.flushed_cols_; ++j)
            integrality[j] = column_form(m_.vtype_[j], m_.lb_[j], m_.ub_[j]).integrality;
        if (refused(api_.Highs_changeColsIntegralityByRange(h_, 0, cols - 1, integrality.data()))) return false;
        add_switches();
        return !failed_ &&
               (relaxation == kHighsModelStatusUnbounded || relaxation == kHighsModelStatusUnboundedOrInfeasible);
    }

    // True when a switch, left within the integrality tolerance of 0, let its
    // column stop between 0 and its semi range.
    bool switch_leaked(const Parameters& params) {
        if (switches_ == 0) return false;
        const std::vector<double> x = solution();
        if (x.empty()) return false;
        const double tol = params.number(Param::FeasibilityTol);
        for (std::size_t j = 0; j < m_.flushed_cols_; ++j) {
            const ColumnForm f = column_form(m_.vtype_[j], m_.lb_[j], m_.ub_[j]);
            if (f.switched && std::fabs(x[j]) > tol && (x[j] < f.semi_lower - tol || x[j] > f.semi_upper + tol))
                return true;
        }
        return false;
    }

    // A MIP start: the defined Start values, as a partial solution HiGHS completes.
    int pass_start() {
        std::vector<HighsInt> index;
        std::vector<double> value;
        for (std::size_t j = 0; j < m_.start_.size() && j < m_.flushed_cols_; ++j) {
            if (m_.start_[j] == kUndefined) continue;
            index.push_back(static_cast<HighsInt>(j));
            value.push_back(m_.start_[j]);
        }
        if (index.empty()) return kOk;
        return call_code(
            api_.Highs_setSparseSolution(h_, static_cast<HighsInt>(index.size()), index.data(), value.data()));
    }

    // A run of something other than the user's model, which its callback does not see.
    int quiet_run(const Parameters& params, bool is_mip, bool presolve_off, int objective_scale = 0) {
        CallbackSession::Quiet quiet(m_);
        return run(params, is_mip, presolve_off, objective_scale);
    }

    // objective_scale: HiGHS's user_objective_scale (objective_scale.h).
    int run(const Parameters& params, bool is_mip, bool presolve_off, int objective_scale = 0) {
        params.apply(api_, h_, is_mip);
        api_.Highs_setIntOptionValue(h_, "threads", threads_for_run(api_, params.number(Param::Threads)));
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

    void read_result(const Parameters& params, int highs_status, bool is_mip) {
        Result& r = m_.result_;
        r.was_mip = is_mip;
        release(r.vbasis);
        release(r.cbasis);
        HighsInt primal_status = kHighsSolutionStatusNone;
        api_.Highs_getIntInfoValue(h_, "primal_solution_status", &primal_status);
        const bool feasible = primal_status == kHighsSolutionStatusFeasible;
        int64_t nodes = 0;
        if (is_mip) api_.Highs_getInt64InfoValue(h_, "mip_node_count", &nodes);
        r.node_count = static_cast<double>(nodes);
        r.status = gurobi_status(highs_status, feasible, r.node_count >= params.number(Param::NodeLimit));
        const double sense = m_.model_sense_;
        const std::size_t cols = m_.flushed_cols_;

        const bool solved = r.status == kOptimal || r.status == kSuboptimal || is_limit_status(r.status);
        // Gurobi counts an LP's solution only at the optimum; a MIP's incumbent always.
        r.sol_count = (is_mip ? solved && feasible : r.status == kOptimal) ? 1 : 0;
        // An LP stopped by its iteration limit still has the simplex's current point.
        r.x_available = r.sol_count > 0 ||
                        (r.status == kIterationLimit && primal_status != kHighsSolutionStatusNone);
        if (highs_status == kHighsModelStatusModelEmpty) r.x_available = true;
        if (r.x_available) {
            const std::size_t rows = m_.flushed_rows_;
            // The solve's own columns and rows (switches, SOS binaries) follow the model's.
            std::vector<double> all(highs_cols()), activity(static_cast<std::size_t>(api_.Highs_getNumRow(h_)));
            // Duals at an LP's optimum only; HiGHS's signs are Gurobi's for
            // both senses and every row sense.
            const bool duals = !is_mip && r.status == kOptimal;
            std::vector<double> rc(duals ? all.size() : 0), pi(duals ? activity.size() : 0);
            if (!all.empty() || !activity.empty())
                api_.Highs_getSolution(h_, all.data(), duals ? rc.data() : nullptr, activity.data(),
                                       duals ? pi.data() : nullptr);
            all.resize(cols);
            r.x = std::move(all);
            if (duals) {
                rc.resize(cols);
                pi.resize(rows);
                for (auto* values : {&rc, &pi})
                    for (double& v : *values) v += 0.0;  // no negative zeros
                r.rc = std::move(rc);
                r.pi = std::move(pi);
                if (m_.q_.empty()) m_.read_basis_result();
            }
            // Gurobi's slack: the right-hand side less the row's activity.
            activity.resize(rows);
            for (std::size_t i = 0; i < rows; ++i) activity[i] = m_.rhs_[i] - activity[i] + 0.0;
            r.slack = std::move(activity);
            // HiGHS reports 0 for a model with no columns; its value is the constant.
            r.obj_val = cols == 0 || !std::isfinite(m_.obj_con_) ? m_.obj_con_ : api_.Highs_getObjectiveValue(h_);
        } else if (r.status == kUnbounded && !is_mip) {
            r.x.assign(cols, kUnboundedX);
        } else if (r.status == kInfeasible && !is_mip && params.number(Param::Presolve) == 0.0 &&
                   primal_status != kHighsSolutionStatusNone) {
            // Without presolve Gurobi leaves the simplex's last point readable
            // in an infeasible LP, though it has no solution.
            std::vector<double> all(highs_cols());
            if (!all.empty()) api_.Highs_getSolution(h_, all.data(), nullptr, nullptr, nullptr);
            all.resize(cols);
            r.x = std::move(all);
        } else if (is_limit_status(r.status)) {
            r.obj_val = sense * kInf;  // no incumbent
        }

        // The bound: a MIP's dual bound; an LP's optimum, or none while unsolved.
        r.obj_bound_available = false;
        if (is_mip) {
            double bound = 0.0, gap = 0.0;
            api_.Highs_getDoubleInfoValue(h_, "mip_dual_bound", &bound);
            api_.Highs_getDoubleInfoValue(h_, "mip_gap", &gap);
            r.obj_bound = r.status == kInfeasible ? sense * kInf : std::isfinite(m_.obj_con_) ? bound : m_.obj_con_;
            r.obj_bound_available = solved || r.status == kInfeasible;
            r.mip_gap = r.sol_count > 0 && std::isfinite(gap) ? gap : kInf;
        } else if (r.status == kOptimal) {
            r.obj_bound = r.obj_val;
            r.obj_bound_available = true;
        } else if (is_limit_status(r.status)) {
            r.obj_bound = -sense * kInf;
            r.obj_bound_available = true;
        }
        HighsInt iterations = 0, barrier_iterations = 0;
        api_.Highs_getIntInfoValue(h_, "simplex_iteration_count", &iterations);
        api_.Highs_getIntInfoValue(h_, "ipm_iteration_count", &barrier_iterations);
        r.iter_count = static_cast<double>(iterations);
        r.bar_iter_count = static_cast<int>(barrier_iterations);
    }

private:
    // The solve's columns: the model's, its switches and its SOS binaries.
    std::size_t highs_cols() const { return static_cast<std::size_t>(api_.Highs_getNumCol(h_)); }

    // Records a refusal; true when HiGHS refused.
    bool refused(HighsInt highs_call_status) {
        failed_ = failed_ || call_code(highs_call_status) != kOk;
        return failed_;
    }

    Model& m_;
    void* h_;
    const HighsApi& api_;
    StopRule& stop_;
    std::size_t switches_ = 0;
    bool added_ = false;  // switches or SOS rows are in HiGHS
    bool failed_ = false;
    double raised_cap_ = 0.0;  // a cap for every capped semi column, where larger than its own
    bool caps_gave_no_answer_ = false;  // none to trust: a failure of the engine's own
    const Deadline deadline_;

public:
    bool tight_integrality_ = false;  // runs at the least integrality tolerance Gurobi allows
};

int Model::optimize() {
    // A request made before the solve starts is dropped, as Gurobi does.
    terminate_.store(false, std::memory_order_relaxed);
    if (int code = update(); code != kOk) return code;
    changed_ = false;
    const auto started = std::chrono::steady_clock::now();
    const bool mip = is_mip();
    if (mip && !q_.empty())
        return not_supported("Quadratic objectives with integer variables are not supported by the HiGHS engine");
    if (int code = check_sos_bounds(); code != kOk) return code;
    if (const int status = status_without_solving(); status != 0) {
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
        Solve solve(*this, stop);
        solve.add_switches();
        if (!mip) pass_start_basis();
        if (mip && !solve.failed()) {
            if (int code = solve.pass_start(); code != kOk) return code;
        }
        // A capped semi column can hide an unbounded model behind an optimum at
        // its cap; a feasible MIP is unbounded when its relaxation is.
        bool unbounded_relaxation = mip && solve.has_capped_column() && solve.relaxation_unbounded(params_);
        int highs_status = solve.failed() ? kHighsModelStatusSolveError : solve.run(params_, mip, false);
        if (mip) {
            // A run whose incumbent broke a lazy row is solved again before anything else.
            auto settle = [&](int status) {
                if (callbacks.incumbent_rejected()) return status;
                status = solve.settle_mip(params_, status);
                // A feasible MIP whose relaxation is unbounded is unbounded, whatever cap it found its point at.
                auto unbounded_if_feasible = [&](int s) {
                    return unbounded_relaxation && s == kHighsModelStatusOptimal ? kHighsModelStatusUnbounded : s;
                };
                status = unbounded_if_feasible(solve.settle_caps(params_, unbounded_if_feasible(status)));
                if (status == kHighsModelStatusOptimal && !solve.failed() && solve.switch_leaked(params_) &&
                    params_.number(Param::IntFeasTol) > kTightestIntFeasTol) {
                    solve.tight_integrality_ = true;
                    status = solve.run(params_, mip, false);
                }
                return status;
            };
            highs_status = settle(highs_status);
            // Lazy constraints: solved again with the rows added, until the
            // callback accepts every incumbent of a run, its last one included.
            auto stopped = [&] {
                return terminate_.load(std::memory_order_relaxed) || callbacks.callback_error() != kOk ||
                       solve.failed();
            };
            while (callbacks.lazy_enabled() && !stopped()) {
                if (!callbacks.incumbent_rejected()) {
                    if (const std::vector<double> last = solve.incumbent(); !last.empty()) callbacks.offer_final(last);
                    if (!callbacks.incumbent_rejected() || stopped()) break;
                }
                highs_status = solve.run_with_lazy_rows(params_, callbacks);
                if (!callbacks.incumbent_rejected() && solve.has_capped_column())
                    unbounded_relaxation = solve.relaxation_unbounded(params_);
                highs_status = settle(highs_status);
            }
        } else if (highs_status == kHighsModelStatusUnboundedOrInfeasible &&
                   params_.number(Param::DualReductions) == 0.0) {
            // Gurobi settles "infeasible or unbounded" with DualReductions 0;
            // without presolve's dual reductions HiGHS can too. Presolve says
            // so on finding an improving ray, so a point that fits makes the
            // LP unbounded: HiGHS's simplex can stop "optimal" on it where a
            // row's coefficient dwarfs the cost (-6x with 1e20 x >= -1, whose
            // dual of 6e-20 passes HiGHS's dual tolerance).
            highs_status = solve.run(params_, mip, true);
            if (highs_status == kHighsModelStatusOptimal && solve.point_fits())
                highs_status = kHighsModelStatusUnbounded;
        }
        highs_status = solve.settle_failure(params_, highs_status, mip);
        // HiGHS refused a change of the solve's own making: no result.
        if (solve.failed()) return kInternal;
        solve.read_result(params_, highs_status, mip);
        const int checked =
            confirm_optimum([&] { solve.read_result(params_, solve.run(params_, mip, true), mip); });
        if (checked == kOk && (callbacks.lazy_enabled() || callbacks.lazy_refused())) check_lazy_rows(callbacks);
        apply_objective_limits(result_, stop, params_.number(Param::Cutoff));
        return checked;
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

}  // namespace velarix::highs
