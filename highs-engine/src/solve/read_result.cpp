// The result of the settled run read back as Gurobi reports it: the status,
// the solution (point, duals, slacks, objective value), the bound and gap,
// and the iteration counts.
#include <cmath>
#include <cstdint>
#include <limits>

#include "model/buffers.h"
#include "solve/solve.h"
#include "solve/status.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// What Gurobi reports as X for every variable of an unbounded LP.
constexpr double kUnboundedX = 1e30;

// A status with an answer, or with whatever incumbent the solve has.
bool solved(int status) { return status == kOptimal || status == kSuboptimal || is_limit_status(status); }

}  // namespace

void Solve::read_result(int highs_status) {
    Result& r = m_.result_;
    r.was_mip = is_mip_;
    release(r.vbasis);
    release(r.cbasis);
    const HighsInt primal_status = read_status(highs_status);
    read_point(primal_status);
    read_bound_and_gap();
    read_iterations();
}

// The status, the solution count and whether X is readable; HiGHS's primal
// solution status for the rest.
HighsInt Solve::read_status(int highs_status) {
    Result& r = m_.result_;
    HighsInt primal_status = kHighsSolutionStatusNone;
    api_.Highs_getIntInfoValue(h_, "primal_solution_status", &primal_status);
    const bool feasible = primal_status == kHighsSolutionStatusFeasible;
    int64_t nodes = 0;
    if (is_mip_) api_.Highs_getInt64InfoValue(h_, "mip_node_count", &nodes);
    r.node_count = static_cast<double>(nodes);
    r.status = gurobi_status(highs_status, feasible, r.node_count >= params_.number(Param::NodeLimit));
    // Gurobi counts an LP's solution only at the optimum; a MIP's incumbent always.
    r.sol_count = (is_mip_ ? solved(r.status) && feasible : r.status == kOptimal) ? 1 : 0;
    // An LP stopped by its iteration limit still has the simplex's current point.
    r.x_available = r.sol_count > 0 || (r.status == kIterationLimit && primal_status != kHighsSolutionStatusNone) ||
                    highs_status == kHighsModelStatusModelEmpty;
    return primal_status;
}

void Solve::read_point(HighsInt primal_status) {
    Result& r = m_.result_;
    const std::size_t cols = m_.flushed_cols_;
    if (r.x_available) {
        read_solution();
    } else if (r.status == kUnbounded && !is_mip_) {
        r.x.assign(cols, kUnboundedX);
    } else if (r.status == kInfeasible && !is_mip_ && params_.number(Param::Presolve) == 0.0 &&
               primal_status != kHighsSolutionStatusNone) {
        // Without presolve Gurobi leaves the simplex's last point readable in
        // an infeasible LP, though it has no solution.
        std::vector<double> all(highs_cols());
        if (!all.empty()) api_.Highs_getSolution(h_, all.data(), nullptr, nullptr, nullptr);
        all.resize(cols);
        r.x = std::move(all);
    } else if (is_limit_status(r.status)) {
        r.obj_val = m_.model_sense_ * kInf;  // no incumbent
    }
}

// X, the slacks and the objective value; an LP's duals and basis at its optimum.
void Solve::read_solution() {
    Result& r = m_.result_;
    const std::size_t cols = m_.flushed_cols_, rows = m_.flushed_rows_;
    // The solve's own columns and rows (switches, SOS binaries) follow the model's.
    std::vector<double> all(highs_cols()), activity(static_cast<std::size_t>(api_.Highs_getNumRow(h_)));
    // Duals at an LP's optimum only; HiGHS's signs are Gurobi's for both
    // senses and every row sense.
    const bool duals = !is_mip_ && r.status == kOptimal;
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
        if (m_.q_.empty()) read_basis_result();
    }
    // Gurobi's slack: the right-hand side less the row's activity.
    activity.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) activity[i] = m_.rhs_[i] - activity[i] + 0.0;
    r.slack = std::move(activity);
    // HiGHS reports 0 for a model with no columns; its value is the constant.
    r.obj_val = cols == 0 || !std::isfinite(m_.obj_con_) ? m_.obj_con_ : api_.Highs_getObjectiveValue(h_);
}

// The bound: a MIP's dual bound; an LP's optimum, or none while unsolved.
void Solve::read_bound_and_gap() {
    Result& r = m_.result_;
    const double sense = m_.model_sense_;
    r.obj_bound_available = false;
    if (is_mip_) {
        double bound = 0.0, gap = 0.0;
        api_.Highs_getDoubleInfoValue(h_, "mip_dual_bound", &bound);
        api_.Highs_getDoubleInfoValue(h_, "mip_gap", &gap);
        r.obj_bound = r.status == kInfeasible ? sense * kInf : std::isfinite(m_.obj_con_) ? bound : m_.obj_con_;
        r.obj_bound_available = solved(r.status) || r.status == kInfeasible;
        r.mip_gap = r.sol_count > 0 && std::isfinite(gap) ? gap : kInf;
    } else if (r.status == kOptimal) {
        r.obj_bound = r.obj_val;
        r.obj_bound_available = true;
    } else if (is_limit_status(r.status)) {
        r.obj_bound = -sense * kInf;
        r.obj_bound_available = true;
    }
}

void Solve::read_iterations() {
    Result& r = m_.result_;
    HighsInt iterations = 0, barrier_iterations = 0;
    api_.Highs_getIntInfoValue(h_, "simplex_iteration_count", &iterations);
    api_.Highs_getIntInfoValue(h_, "ipm_iteration_count", &barrier_iterations);
    r.iter_count = static_cast<double>(iterations);
    r.bar_iter_count = static_cast<int>(barrier_iterations);
}

}  // namespace velarix::highs
