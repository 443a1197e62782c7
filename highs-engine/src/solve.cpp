// One optimisation: the parameters go to HiGHS, mirror columns are added for
// wholly negative semi-continuous ranges, HiGHS runs (interruptible through
// GRBterminate), and the result is read back as Gurobi reports it.
#include <chrono>
#include <cmath>
#include <limits>

#include "column_form.h"
#include "error_codes.h"
#include "guarded.h"
#include "input_rules.h"
#include "model.h"
#include "status.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// What Gurobi reports as X for every variable of an unbounded LP.
constexpr double kUnboundedX = 1e30;

// Stops a running solve at HiGHS's next interrupt check once terminate is set.
void interrupt_check(int, const char*, const HighsCallbackDataOut*, HighsCallbackDataIn* in, void* flag) {
    if (in != nullptr && static_cast<std::atomic<bool>*>(flag)->load(std::memory_order_relaxed)) in->user_interrupt = 1;
}

}  // namespace

// One solve on the model's HiGHS instance: the mirror columns it needs (removed
// again when it ends), the run, and the result read back.
class Solve {
public:
    explicit Solve(Model& m) : m_(m), h_(m.highs_.get()), api_(m.api_) {}
    // The mirror columns go however the solve ends; if HiGHS refuses, the next
    // update or solve takes them out first.
    ~Solve() {
        if (mirrors_ > 0 && guarded([&] { return m_.drop_unflushed(); }) != kOk) m_.highs_out_of_step_ = true;
    }
    Solve(const Solve&) = delete;
    Solve& operator=(const Solve&) = delete;

    int add_mirrors() {
        std::vector<double> cost, lower, upper, row_bound;
        std::vector<HighsInt> starts, index, integrality;
        std::vector<double> value;
        for (std::size_t j = 0; j < m_.flushed_cols_; ++j) {
            ColumnForm f = column_form(m_.vtype_[j], m_.lb_[j], m_.ub_[j]);
            if (!f.mirrored) continue;
            const auto mirror = static_cast<HighsInt>(m_.flushed_cols_ + cost.size());
            cost.push_back(0.0);
            lower.push_back(f.mirror_lower);
            upper.push_back(f.mirror_upper);
            integrality.push_back(m_.vtype_[j] == 'N' ? kHighsVarTypeSemiInteger : kHighsVarTypeSemiContinuous);
            starts.push_back(static_cast<HighsInt>(index.size()));
            index.insert(index.end(), {static_cast<HighsInt>(j), mirror});
            value.insert(value.end(), {1.0, 1.0});
            row_bound.push_back(0.0);
        }
        mirrors_ = cost.size();
        if (mirrors_ == 0) return kOk;
        const auto n = static_cast<HighsInt>(mirrors_);
        const auto first = static_cast<HighsInt>(m_.flushed_cols_);
        int code = call_code(
            api_.Highs_addCols(h_, n, cost.data(), lower.data(), upper.data(), 0, nullptr, nullptr, nullptr));
        if (code == kOk)
            code = call_code(api_.Highs_changeColsIntegralityByRange(h_, first, first + n - 1, integrality.data()));
        if (code == kOk)
            code = call_code(api_.Highs_addRows(h_, n, row_bound.data(), row_bound.data(),
                                                static_cast<HighsInt>(index.size()), starts.data(), index.data(),
                                                value.data()));
        return code;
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

    int run(const Parameters& params, bool is_mip, bool presolve_off) {
        params.apply(api_, h_, is_mip);
        if (presolve_off) api_.Highs_setStringOptionValue(h_, "presolve", "off");
        const HighsInt run = api_.Highs_run(h_);
        const auto status = static_cast<int>(api_.Highs_getModelStatus(h_));
        // A run that failed before solving anything ends as a solve error, not as "loaded".
        return run == kHighsStatusError && status == kHighsModelStatusNotset ? kHighsModelStatusSolveError : status;
    }

    void read_result(const Parameters& params, int highs_status, bool is_mip) {
        Result& r = m_.result_;
        r.was_mip = is_mip;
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
            std::vector<double> all(cols + mirrors_), activity(rows + mirrors_);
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
            }
            // Gurobi's slack: the right-hand side less the row's activity.
            activity.resize(rows);
            for (std::size_t i = 0; i < rows; ++i) activity[i] = m_.rhs_[i] - activity[i] + 0.0;
            r.slack = std::move(activity);
            // HiGHS reports 0 for a model with no columns; its value is the constant.
            r.obj_val = cols == 0 || !std::isfinite(m_.obj_con_) ? m_.obj_con_ : api_.Highs_getObjectiveValue(h_);
        } else if (r.status == kUnbounded && !is_mip) {
            r.x.assign(cols, kUnboundedX);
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
    Model& m_;
    void* h_;
    const HighsApi& api_;
    std::size_t mirrors_ = 0;
};

int Model::optimize() {
    // A request made before the solve starts is dropped, as Gurobi does.
    terminate_.store(false, std::memory_order_relaxed);
    if (int code = update(); code != kOk) return code;
    changed_ = false;
    const auto started = std::chrono::steady_clock::now();
    const bool mip = is_mip();
    if (const int status = status_without_solving(); status != 0) {
        result_ = Result{};
        result_.status = status;
        result_.was_mip = mip;
        runtime_ = 0.0;
        return kOk;
    }
    void* h = highs_.get();
    if (int code = call_code(api_.Highs_setCallback(h, &interrupt_check, &terminate_)); code != kOk) return code;
    for (int type : {kHighsCallbackSimplexInterrupt, kHighsCallbackIpmInterrupt, kHighsCallbackMipInterrupt})
        if (int code = call_code(api_.Highs_startCallback(h, type)); code != kOk) return code;

    Solve solve(*this);
    if (int code = solve.add_mirrors(); code != kOk) return code;
    if (mip) {
        if (int code = solve.pass_start(); code != kOk) return code;
    }
    int highs_status = solve.run(params_, mip, false);
    // Gurobi settles "infeasible or unbounded" with DualReductions 0, and for a
    // MIP always; without presolve's dual reductions HiGHS can too.
    if (highs_status == kHighsModelStatusUnboundedOrInfeasible &&
        (mip || params_.number(Param::DualReductions) == 0.0))
        highs_status = solve.run(params_, mip, true);
    solve.read_result(params_, highs_status, mip);
    runtime_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return kOk;
}

}  // namespace velarix::highs
