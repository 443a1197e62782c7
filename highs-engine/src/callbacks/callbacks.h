// The user's callbacks on a model (GRBsetcallbackfunc, GRBsetlogcallbackfunc)
// and what one solve shows them: HiGHS's callback events read as Gurobi's
// `where` codes, with the values GRBcbget hands out. The user's code runs on one
// thread at a time, as Gurobi's does, whichever HiGHS thread raised the event.
#ifndef VELARIX_HIGHS_ENGINE_CALLBACKS_H
#define VELARIX_HIGHS_ENGINE_CALLBACKS_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "highs/highs_library.h"
#include "solver_contract.h"

namespace velarix::highs {

class Model;

// Gurobi's callback signatures.
using UserCallback = int (*)(GRBmodel* model, void* cbdata, int where, void* usrdata);
using LogCallback = int (*)(char* msg, void* logdata);

// The HiGHS events at which a run can be interrupted, one for each of its
// solvers: GRBterminate and TimeLimit reach a run through all of them.
inline constexpr HighsInt kInterruptEvents[] = {kHighsCallbackSimplexInterrupt, kHighsCallbackIpmInterrupt,
                                                kHighsCallbackMipInterrupt, kHighsCallbackQpInterrupt,
                                                kHighsCallbackPdlpInterrupt};

// What a model keeps between solves.
struct CallbackSettings {
    UserCallback user = nullptr;
    void* usrdata = nullptr;
    GRBmodel* handle = nullptr;  // the handle `user` receives
    LogCallback log = nullptr;
    void* logdata = nullptr;
};

// The flushed columns as HiGHS holds them, read before a solve: a user
// solution is checked against them while HiGHS runs, when HiGHS's own model
// must not be read.
struct ColumnMatrix {
    std::vector<HighsInt> start, index;
    std::vector<double> value;
    HighsInt nonzeros = 0;
};

// The rows a user's callback added through GRBcblazy during one solve, over
// the model's columns, each row's entries merged by column.
struct LazyRows {
    std::vector<HighsInt> start, index;
    std::vector<double> value, lower, upper;
    std::size_t count() const { return lower.size(); }
};

// One solve's callbacks, installed as HiGHS's callback from construction to
// destruction. `check` (the solve's interrupt rule) sees every event after the
// user's code, so that a GRBterminate from inside the callback stops HiGHS at once.
class CallbackSession {
public:
    CallbackSession(Model& model, HighsCCallbackType check, void* check_data);
    ~CallbackSession();
    CallbackSession(const CallbackSession&) = delete;
    CallbackSession& operator=(const CallbackSession&) = delete;

    // 0, or Gurobi's code when HiGHS refused the callback or the model's columns could not be read.
    int install();
    // 0, or kCallbackError once the user's callback returned anything but 0.
    int callback_error() const { return callback_error_; }
    // HiGHS's user_objective_scale for the runs that follow (set between
    // runs): HiGHS's callbacks report objective values scaled, and the user's
    // callback and the stop rule see them unscaled.
    void set_objective_scale(int scale) { objective_scale_ = scale; }

    // Lazy constraints (LazyConstraints 1). HiGHS cannot reject an incumbent
    // from its callback: the engine checks each incumbent the callback sees
    // against the lazy rows it added, stops HiGHS's run once one breaks them,
    // and solves again with the rows in HiGHS (solve/lazy_rows.cpp) until a run's
    // incumbents all stand.
    bool lazy_enabled() const { return lazy_enabled_; }
    const LazyRows& lazy_rows() const { return lazy_; }
    // True when an incumbent HiGHS took in this run breaks a lazy row HiGHS
    // does not hold: the run's answer cannot stand.
    bool incumbent_rejected() const { return rejected_; }
    // Before the next run: HiGHS holds the first `rows_in_highs` lazy rows.
    void next_run(std::size_t rows_in_highs) {
        lazy_in_highs_ = rows_in_highs;
        rejected_ = false;
        relaxation_.clear();
        relaxation_tried_ = false;
    }
    // Shows the point HiGHS ends a run with, over the model's columns, to the
    // user's callback as MIPSOL where no MIPSOL has shown it yet: HiGHS keeps
    // its incumbent without an event when it finds no better one. Returns 0 or
    // kCallbackError (the callback failed).
    int offer_final(const std::vector<double>& x);
    // True when x breaks one of the lazy rows from `first` on, beyond FeasibilityTol.
    bool breaks_lazy_row(const double* x, std::size_t first = 0) const;
    // The best incumbent the callback accepted, empty while none, and its objective.
    const std::vector<double>& accepted() const { return accepted_; }
    double accepted_objective() const { return best_; }
    // True once a GRBcblazy was refused: a row the user meant to enforce is missing.
    bool lazy_refused() const { return lazy_refused_; }
    // True on a thread running a user's callback (which may run on one of
    // HiGHS's own worker threads).
    static bool inside_callback();

    // While one lives, HiGHS runs something other than the user's model (its
    // objective removed, its relaxation): the user sees only its messages.
    class Quiet {
    public:
        explicit Quiet(Model& model);
        ~Quiet();
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        CallbackSession* session_;
        bool was_forwarding_ = false;
    };

    // The entry points called from inside the user's callback, on its cbdata.
    static int get(void* cbdata, int where, int what, void* result);
    static int use_solution(void* cbdata, const double* solution, double* objective);
    static int proceed(void* cbdata);
    static int set_param(void* cbdata, const char* name, const char* value);
    // GRBcblazy where MIPSOL or MIPNODE, with LazyConstraints 1.
    static int add_lazy(void* cbdata, int len, const int* ind, const double* val, char sense, double rhs);
    // GRBcbcut where MIPNODE: checked and dropped (HiGHS takes no cuts from a
    // callback; a cut never changes the model's optimum).
    static int add_cut(void* cbdata, int len, const int* ind, const double* val, char sense, double rhs);

private:
    struct Context;
    // The context of the callback call running on this thread, or null for any other cbdata.
    static Context* context_of(void* cbdata);

    static void dispatch(int type, const char* message, const HighsCallbackDataOut* out, HighsCallbackDataIn* in,
                         void* data) noexcept;
    void forward(int type, const char* message, const HighsCallbackDataOut* out, HighsCallbackDataIn* in);
    // The parts of forward: the event read into the context (false for one the
    // user does not see), HiGHS's view of the search followed, and a MIPNODE's
    // solution (the callback's own or one kept from earlier) handed to HiGHS.
    bool read_event(int type, Context& context);
    bool read_new_incumbent(Context& context) const;
    void follow_search(const HighsCallbackDataOut& out, int where);
    void answer_node(const Context& context, HighsCallbackDataIn& in);
    void call_user(Context& context);
    // GRBcbget's numbers: those of type double and those of type int; none for any other what.
    std::optional<double> double_value(const Context& c, int what) const;
    std::optional<int> int_value(const Context& c, int what) const;
    // Shows the user, as MIPSOL, a solution HiGHS took from GRBcbsolution, once `out` tells that it did.
    void show_taken_solution(const HighsCallbackDataOut& out);
    void log_line(const char* message);
    // Hands the solution in `values` (GRB_UNDEFINED where unknown) to HiGHS,
    // completed by HiGHS where partial. Its objective, or GRB_UNDEFINED when
    // HiGHS could not complete it or it does not fit the model.
    double hand_over(HighsCallbackDataIn& in, const std::vector<double>& values);
    // Keeps the message for GRBgeterrormsg on the model's environment; returns code.
    int fail(int code, std::string message);
    // The user's callback on an incumbent (MIPSOL): it stands unless it breaks
    // a lazy row HiGHS does not hold, the callback's own included.
    void offer_incumbent(Context& context, std::size_t columns);
    // MIPNODE_REL: 0 with the relaxation's point in `result`, or Gurobi's code.
    int node_relaxation(double* result);
    // Checks a row from GRBcblazy or GRBcbcut against the model; 0 or Gurobi's code.
    int check_row(const char* entry_point, int len, const int* ind, const double* val, char sense, double rhs);

    Model& model_;
    const HighsApi& api_;
    const CallbackSettings& settings_;
    HighsCCallbackType check_;
    void* check_data_;
    int objective_scale_ = 0;
    std::chrono::steady_clock::time_point started_;
    bool mip_ = false;
    std::mutex mutex_;
    bool forwarding_ = true;
    int callback_error_ = 0;
    ColumnMatrix columns_;  // read only when the user has a callback and the model is a MIP
    // What the user has seen, kept across the solve's runs so that each value
    // only improves: the incumbent's objective and count, the bound, the nodes.
    double best_ = 0.0, bound_ = 0.0, nodes_ = 0.0;
    double iterations_ = 0.0;  // of the LP algorithm, for SIMPLEX and BARRIER
    int sol_count_ = 0;
    bool has_bound_ = false;
    // A solution given through GRBcbsolution where HiGHS takes none, for the next event that does.
    std::vector<double> pending_;
    // The last solution handed to HiGHS that fits, and its objective, until HiGHS shows it took it.
    std::vector<double> taken_;
    double taken_objective_ = 0.0;
    std::string message_;  // the log line the log callback may write into
    // Lazy constraints: whether the callback may add them, the rows added so
    // far, how many of them HiGHS holds, and whether this run's incumbent broke
    // one it does not hold. The best incumbent the callback accepted.
    bool lazy_enabled_ = false;
    bool lazy_refused_ = false;
    LazyRows lazy_;
    std::size_t lazy_in_highs_ = 0;
    std::atomic<bool> rejected_{false};
    std::vector<double> accepted_;
    std::vector<std::size_t> row_scratch_;  // per column: 1 + position in the row being merged, or 0
    // The optimum of the model's LP relaxation for MIPNODE_REL, solved at the
    // first request of each run; empty until then, or where HiGHS found none.
    std::vector<double> relaxation_;
    bool relaxation_tried_ = false;
};

}  // namespace velarix::highs

#endif
