// One optimisation as a pipeline of stages on the model's HiGHS instance
// (optimize.cpp runs them in order):
//   without_solving.cpp  models no point satisfies by their bounds or rows alone
//   pass_model.cpp       the model's extra columns and rows and its starts into HiGHS
//   sos_rows.cpp         the SOS sets as binaries and rows
//   run.cpp              one HiGHS run with Gurobi's parameters as HiGHS options
//   settle_mip.cpp       a MIP HiGHS leaves "infeasible or unbounded"
//   settle_caps.cpp      semi columns whose cap hides their answer
//   switch_rerun.cpp     a switch that leaks within the integrality tolerance
//   lazy_rows.cpp        lazy constraints the user's callback adds
//   dual_reductions_rerun.cpp  an LP "infeasible or unbounded" under DualReductions 0
//   settle_failure.cpp   a run that fails where the model has an answer
//   read_result.cpp      status, solution, bound and gap read as Gurobi reports them
//   basis.cpp            the starting basis of an LP, and its basis at the optimum
//   confirm_optimum.cpp  an optimum whose point breaks the model (solution_check.h)
//   stop_rule.h          Gurobi's objective limits and IterationLimit for a MIP
// Each stage takes the HiGHS model status so far and returns the settled one.
#ifndef VELARIX_HIGHS_ENGINE_SOLVE_SOLVE_H
#define VELARIX_HIGHS_ENGINE_SOLVE_SOLVE_H

#include <cstddef>
#include <vector>

#include "model/column_form.h"
#include "model/model.h"
#include "solve/deadline.h"
#include "solve/sos_rows.h"
#include "solve/stop_rule.h"

namespace velarix::highs {

// The least IntFeasTol Gurobi accepts.
inline constexpr double kTightestIntFeasTol = 1e-9;

class Solve {
public:
    Solve(Model& m, StopRule& stop, CallbackSession& callbacks, const SosRows& sos, bool is_mip);
    // The switches go however the solve ends, and costs and types changed for
    // a settling run come back; if HiGHS refuses, the next update or solve
    // takes HiGHS back to the flushed model first.
    ~Solve();
    Solve(const Solve&) = delete;
    Solve& operator=(const Solve&) = delete;

    // The whole pipeline: 0 with the result in the model, or Gurobi's code.
    int optimize();
    // Gurobi's status for a model that no point satisfies by its bounds or rows
    // alone (3, or 4 where Gurobi's presolve cannot tell), or 0 when it must be
    // solved (without_solving.cpp).
    static int status_without_solving(const Model& m);

    // True once a HiGHS call of the solve's own making was refused.
    bool failed() const { return failed_; }

private:
    // Passing the model (pass_model.cpp): the switches of semi columns whose
    // range excludes 0, the SOS sets' binaries and rows, the lazy rows so far,
    // the starting basis of an LP and the MIP start of a MIP.
    int pass_model();
    void add_switches();
    void add_switch_columns(HighsInt first, HighsInt n, const std::vector<double>& row_lower,
                            const std::vector<double>& row_upper, const std::vector<HighsInt>& starts,
                            const std::vector<HighsInt>& index, const std::vector<double>& value);
    void remove_switches();
    void add_lazy_rows();
    int pass_start();
    // The starting basis (basis.cpp): handed to HiGHS for an LP, once complete,
    // and dropped; an LP's basis at its optimum read into the result.
    void pass_start_basis();
    void read_basis_result();

    // Runs (run.cpp). objective_scale: HiGHS's user_objective_scale (objective_scale.h).
    int run(bool is_mip, bool presolve_off, int objective_scale = 0);
    // A run of something other than the user's model, which its callback does not see.
    int quiet_run(bool is_mip, bool presolve_off, int objective_scale = 0);
    // The status of a run with every cost 0, the costs put back after.
    int without_objective(bool is_mip);
    // The values of every column HiGHS holds (the model's, switches, SOS
    // binaries); empty where HiGHS refuses.
    std::vector<double> solution();
    // The point of HiGHS's incumbent over the model's columns; empty while it has none.
    std::vector<double> incumbent();
    // True when the point HiGHS holds fits the model the user built.
    bool point_fits();
    // The solve's columns: the model's, its switches and its SOS binaries.
    std::size_t highs_cols() const;
    // Records a refusal; true when HiGHS refused.
    bool refused(HighsInt highs_call_status);

    // The MIP stages, run after every MIP run that counts.
    int settle_mip_run(int highs_status);
    int settle_mip(int highs_status);
    bool relaxation_unbounded();

    // Capped semi columns (settle_caps.cpp).
    int settle_caps(int highs_status);
    int raise_caps(int highs_status);
    int unbounded_if_feasible(int highs_status) const;
    bool worse_than(double before, int highs_status, double noise) const;
    double objective_noise();
    int caps_failed();
    int solve_with_cap(double cap, int objective_scale = 0);
    double cap_of(std::size_t j) const;
    double largest_cap() const;
    bool at_a_cap();
    ColumnForm capped_form(std::size_t j) const;
    bool has_capped_column() const;

    // switch_rerun.cpp
    int rerun_if_switch_leaked(int highs_status);
    bool switch_leaked();

    // lazy_rows.cpp
    int settle_lazy_rows(int highs_status);
    int run_with_lazy_rows();
    bool stopped() const;
    void check_lazy_rows();

    // dual_reductions_rerun.cpp, settle_failure.cpp
    int settle_dual_reductions(int highs_status);
    int settle_failure(int highs_status);

    // read_result.cpp
    void read_result(int highs_status);
    HighsInt read_status(int highs_status);
    void read_point(HighsInt primal_status);
    void read_solution();
    void read_bound_and_gap();
    void read_iterations();

    // confirm_optimum.cpp
    int confirm_optimum();

    Model& m_;
    void* h_;
    const HighsApi& api_;
    const Parameters& params_;
    StopRule& stop_;
    CallbackSession& callbacks_;
    const SosRows& sos_;
    const bool is_mip_;
    std::size_t switches_ = 0;
    bool added_ = false;  // switches or SOS rows are in HiGHS
    bool failed_ = false;
    double raised_cap_ = 0.0;  // a cap for every capped semi column, where larger than its own
    bool caps_gave_no_answer_ = false;  // none to trust: a failure of the engine's own
    // A capped semi column can hide an unbounded model behind an optimum at
    // its cap; a feasible MIP is unbounded when its relaxation is.
    bool unbounded_relaxation_ = false;
    bool tight_integrality_ = false;  // runs at the least integrality tolerance Gurobi allows
    const Deadline deadline_;
};

}  // namespace velarix::highs

#endif
