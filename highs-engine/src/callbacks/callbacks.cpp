// HiGHS's callback events as Gurobi's `where` codes:
//   HiGHS event                  where      values GRBcbget supplies
//   logging (a log line)         MESSAGE    MSG_STRING
//   simplex interrupt (LP)       SIMPLEX    SPX_ITRCNT, SPX_OBJVAL
//   interior point interrupt     BARRIER    BARRIER_ITRCNT
//   MIP interrupt                MIP        MIP_OBJBST, MIP_OBJBND, MIP_NODCNT, MIP_SOLCNT, MIP_ITRCNT
//   improving MIP solution       MIPSOL     MIPSOL_SOL, MIPSOL_OBJ, MIPSOL_OBJBST, MIPSOL_OBJBND,
//                                           MIPSOL_NODCNT, MIPSOL_SOLCNT
//   MIP user solution query      MIPNODE    MIPNODE_STATUS, MIPNODE_REL (at the root), MIPNODE_OBJBST,
//                                           MIPNODE_OBJBND, MIPNODE_NODCNT, MIPNODE_SOLCNT
//   a user solution HiGHS took   MIPSOL     as above, raised by the engine at the next event
// and RUNTIME everywhere; MIPNODE_STATUS says whether HiGHS has solved the
// root's relaxation when it asks (see node_status). HiGHS raises no event for
// POLLING, PRESOLVE, MULTIOBJ, IIS or NLBAR, nor (in 1.16.1) from its PDLP
// solver for PDHG, so those are
// never called. Every other value of a served `where` is one HiGHS does not
// report: 10024, with a message saying so.
//
// Nothing here may throw into HiGHS: dispatch is noexcept and every step that
// allocates runs through guarded.
#include "callbacks/callbacks.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "entry_points/guarded.h"
#include "error_codes.h"
#include "model/column_form.h"
#include "model/input_rules.h"
#include "model/model.h"
#include "model/slice.h"
#include "solve/solution_check.h"
#include "solve/status.h"

namespace velarix::highs {
namespace {

// Gurobi's `where` codes.
enum Where : int { kSimplex = 2, kMip = 3, kMipSol = 4, kMipNode = 5, kMessage = 6, kBarrier = 7 };

// Gurobi's `what` codes for the values the engine supplies.
enum What : int {
    kSpxItrCnt = 2000, kSpxObjVal = 2001,
    kMipObjBst = 3000, kMipObjBnd = 3001, kMipNodCnt = 3002, kMipSolCnt = 3003, kMipItrCnt = 3006,
    kMipSolSol = 4001, kMipSolObj = 4002, kMipSolObjBst = 4003, kMipSolObjBnd = 4004, kMipSolNodCnt = 4005,
    kMipSolSolCnt = 4006,
    kMipNodeStatus = 5001, kMipNodeRel = 5002, kMipNodeObjBst = 5003, kMipNodeObjBnd = 5004, kMipNodeNodCnt = 5005,
    kMipNodeSolCnt = 5006,
    kMsgString = 6001, kRuntime = 6002,
    kBarrierItrCnt = 7001,
};

// Gurobi's values of each served `where` that HiGHS does not report, and what is missing.
struct Unsupplied {
    int what;
    const char* name;
    const char* missing;
};
constexpr Unsupplied kUnsupplied[] = {
    {2002, "SPX_PRIMINF", "the simplex's primal infeasibility"},
    {2003, "SPX_DUALINF", "the simplex's dual infeasibility"},
    {2004, "SPX_ISPERT", "whether the simplex perturbed the problem"},
    {3004, "MIP_CUTCNT", "the number of cuts applied"},
    {3005, "MIP_NODLFT", "the number of unexplored nodes"},
    {3007, "MIP_OPENSCENARIOS", "scenarios (HiGHS has no multi-scenario models)"},
    {3008, "MIP_PHASE", "the phase of the MIP search"},
    {4007, "MIPSOL_OPENSCENARIOS", "scenarios (HiGHS has no multi-scenario models)"},
    {4008, "MIPSOL_PHASE", "the phase of the MIP search"},
    {5007, "MIPNODE_BRVAR", "branching variables"},
    {5008, "MIPNODE_OPENSCENARIOS", "scenarios (HiGHS has no multi-scenario models)"},
    {5009, "MIPNODE_PHASE", "the phase of the MIP search"},
    {6003, "WORK", "a deterministic work measure"},
    {6004, "MEMUSED", "its memory use"},
    {6005, "MAXMEMUSED", "its peak memory use"},
    {7002, "BARRIER_PRIMOBJ", "the barrier's primal objective"},
    {7003, "BARRIER_DUALOBJ", "the barrier's dual objective"},
    {7004, "BARRIER_PRIMINF", "the barrier's primal infeasibility"},
    {7005, "BARRIER_DUALINF", "the barrier's dual infeasibility"},
    {7006, "BARRIER_COMPL", "the barrier's complementarity"},
};

// MIPNODE_STATUS where HiGHS asks for a user solution: at the root, once its
// relaxation is solved, OPTIMAL (2); after its setup and before each dive, where
// HiGHS has solved no relaxation for the node it is at, LOADED (1), Gurobi's
// status for "no solution information".
// HiGHS numbers the places it asks from 0 (after setup), 1 (before a dive)
// and 2 to 6 (in the root's evaluation), in HighsCallback.h, which its C
// interface does not include.
int node_status(HighsInt query_origin) {
    constexpr HighsInt kFirstRootOrigin = 2;
    return query_origin >= kFirstRootOrigin ? kOptimal : kLoaded;
}

// A `what` belongs to the `where` of its thousands (6000s: any `where`).
bool belongs(int what, int where) {
    return what / 1000 == 6 || what / 1000 == where;
}

double gurobi_value(double v) {
    return std::isfinite(v) ? v : std::copysign(kGurobiInfinity, v);
}

// The context of the callback call running on this thread, the only cbdata
// the cb entry points accept; null outside a callback.
thread_local void* current_context = nullptr;
// The session whose forward this thread is inside, where an event HiGHS raises
// for it (while it completes a solution, or from the user's code) must not be
// forwarded again; another model's solve started from the user's code has
// callbacks of its own.
thread_local const CallbackSession* forwarding_here = nullptr;

}  // namespace

struct CallbackSession::Context {
    CallbackSession* session = nullptr;
    int where = -1;
    const char* message = nullptr;
    const HighsCallbackDataOut* out = nullptr;
    HighsCallbackDataIn* in = nullptr;
    double objective = 0.0;  // MIPSOL: the new incumbent's objective and point
    const double* point = nullptr;
    // MIPNODE: the best solution given in this call, its objective, and
    // whether HiGHS holds it (a later, worse one replaces it there).
    std::vector<double> given;
    double given_objective = kUndefined;
    bool holds_given = false;
};

CallbackSession::CallbackSession(Model& model, HighsCCallbackType check, void* check_data)
    : model_(model), api_(model.api_), settings_(model.callbacks_), check_(check), check_data_(check_data),
      started_(std::chrono::steady_clock::now()) {}

CallbackSession::~CallbackSession() {
    api_.Highs_setCallback(model_.highs_.get(), &CallbackSession::dispatch, nullptr);
    model_.session_.store(nullptr, std::memory_order_release);
}

int CallbackSession::install() {
    void* h = model_.highs_.get();
    mip_ = model_.is_mip();
    best_ = model_.model_sense_ * kGurobiInfinity;
    bound_ = -best_;
    if (settings_.user != nullptr && mip_) {
        if (int code = guarded([&] { return SolutionCheck(model_).read_columns(columns_); }); code != kOk)
            return code;
        lazy_enabled_ = model_.params_.number(Param::LazyConstraints) == 1.0;
    }
    if (int code = call_code(api_.Highs_setCallback(h, &CallbackSession::dispatch, this)); code != kOk) return code;
    model_.session_.store(this, std::memory_order_release);
    std::vector<int> types(std::begin(kInterruptEvents), std::end(kInterruptEvents));
    if (settings_.log != nullptr || settings_.user != nullptr) types.push_back(kHighsCallbackLogging);
    if (settings_.user != nullptr)
        types.insert(types.end(), {kHighsCallbackMipImprovingSolution, kHighsCallbackCallbackMipUserSolution});
    for (int type : types)
        if (int code = call_code(api_.Highs_startCallback(h, type)); code != kOk) return code;
    return kOk;
}

CallbackSession::Quiet::Quiet(Model& model) : session_(model.session_.load(std::memory_order_acquire)) {
    if (session_ == nullptr) return;
    std::lock_guard lock(session_->mutex_);
    was_forwarding_ = std::exchange(session_->forwarding_, false);
}

CallbackSession::Quiet::~Quiet() {
    if (session_ == nullptr) return;
    std::lock_guard lock(session_->mutex_);
    session_->forwarding_ = was_forwarding_;
}

void CallbackSession::dispatch(int type, const char* message, const HighsCallbackDataOut* out,
                               HighsCallbackDataIn* in, void* data) noexcept {
    auto* session = static_cast<CallbackSession*>(data);
    if (session == nullptr) return;
    // HiGHS clears no interrupt request between runs of one instance: each is
    // the engine's answer to this event alone.
    const bool interrupt_event = type == kHighsCallbackSimplexInterrupt || type == kHighsCallbackIpmInterrupt ||
                                 type == kHighsCallbackMipInterrupt;
    if (interrupt_event && in != nullptr) in->user_interrupt = 0;
    HighsCallbackDataOut unscaled;
    if (out != nullptr && session->objective_scale_ != 0) {
        unscaled = *out;
        for (double* v : {&unscaled.objective_function_value, &unscaled.mip_primal_bound, &unscaled.mip_dual_bound})
            *v = std::ldexp(*v, -session->objective_scale_);
        out = &unscaled;
    }
    const CallbackSettings& settings = session->settings_;
    if ((settings.user != nullptr || settings.log != nullptr) && forwarding_here != session) {
        const CallbackSession* outer = std::exchange(forwarding_here, session);
        guarded([&] {
            session->forward(type, message, out, in);
            return kOk;
        });
        forwarding_here = outer;
    }
    session->check_(type, message, out, in, session->check_data_);
    // HiGHS's search goes on from an incumbent that breaks a lazy row, pruning
    // by its objective: stopped at the first chance, and solved again (solve/lazy_rows.cpp).
    if (type == kHighsCallbackMipInterrupt && in != nullptr && session->rejected_.load(std::memory_order_relaxed))
        in->user_interrupt = 1;
}

void CallbackSession::forward(int type, const char* message, const HighsCallbackDataOut* out,
                              HighsCallbackDataIn* in) {
    std::lock_guard lock(mutex_);
    Context context;
    context.session = this;
    context.message = message;
    context.out = out;
    context.in = in;
    if (!read_event(type, context)) return;
    if (out != nullptr && mip_ && type != kHighsCallbackLogging) follow_search(*out, context.where);
    if (context.where == kMipSol) {
        offer_incumbent(context, model_.flushed_cols_);
        return;
    }
    if (settings_.user != nullptr) call_user(context);
    if (context.where == kMipNode) answer_node(context, *in);
}

bool CallbackSession::read_event(int type, Context& context) {
    const HighsCallbackDataOut* out = context.out;
    if (type == kHighsCallbackLogging) {
        if (context.message == nullptr) return false;
        log_line(context.message);
        context.where = kMessage;
        return true;
    }
    if (!forwarding_ || out == nullptr) return false;
    switch (type) {
        case kHighsCallbackSimplexInterrupt:
        case kHighsCallbackIpmInterrupt: {
            // A MIP's node LPs are its own: Gurobi shows them to no callback.
            if (mip_) return false;
            const bool simplex = type == kHighsCallbackSimplexInterrupt;
            context.where = simplex ? kSimplex : kBarrier;
            // HiGHS reports -1 before its interior point method starts, and each run counts from 0.
            iterations_ = std::max(iterations_, static_cast<double>(simplex ? out->simplex_iteration_count
                                                                             : out->ipm_iteration_count));
            return true;
        }
        case kHighsCallbackMipInterrupt: context.where = kMip; return true;
        case kHighsCallbackMipImprovingSolution: return read_new_incumbent(context);
        case kHighsCallbackCallbackMipUserSolution:
            context.where = kMipNode;
            return context.in != nullptr;
        default: return false;
    }
}

bool CallbackSession::read_new_incumbent(Context& context) const {
    const HighsCallbackDataOut& out = *context.out;
    const double sense = model_.model_sense_;
    const double objective = out.objective_function_value;
    // A later run of the same solve finds again what an earlier one found:
    // only a better point is a new incumbent.
    if (out.mip_solution == nullptr || !std::isfinite(objective) ||
        static_cast<std::size_t>(out.mip_solution_size) < model_.flushed_cols_ ||
        (sol_count_ > 0 && sense * objective >= sense * best_))
        return false;
    context.where = kMipSol;
    context.objective = objective;
    context.point = out.mip_solution;
    return true;
}

void CallbackSession::follow_search(const HighsCallbackDataOut& out, int where) {
    show_taken_solution(out);
    // HiGHS's own view of the search, kept so that each value only improves.
    const double sense = model_.model_sense_;
    // Not after an incumbent was rejected: HiGHS's bound is then the rejected one's.
    const bool better = sol_count_ == 0 || sense * out.mip_primal_bound < sense * best_;
    if (std::isfinite(out.mip_primal_bound) && better && where != kMipSol &&
        !rejected_.load(std::memory_order_relaxed)) {
        best_ = out.mip_primal_bound;  // an incumbent no MIPSOL showed (a user solution)
        ++sol_count_;
    }
    if (std::isfinite(out.mip_dual_bound) && (!has_bound_ || sense * out.mip_dual_bound > sense * bound_)) {
        bound_ = out.mip_dual_bound;
        has_bound_ = true;
    }
    nodes_ = std::max(nodes_, static_cast<double>(out.mip_node_count));
}

void CallbackSession::answer_node(const Context& context, HighsCallbackDataIn& in) {
    if (!context.given.empty()) {
        if (!context.holds_given) hand_over(in, context.given);
    } else if (!pending_.empty()) {
        hand_over(in, pending_);
        pending_.clear();
    }
}

void CallbackSession::show_taken_solution(const HighsCallbackDataOut& out) {
    if (taken_.empty()) return;
    const double sense = model_.model_sense_, incumbent = out.mip_primal_bound;
    // HiGHS reports no event for a solution it takes from the user: it has
    // taken it once its incumbent is at least as good.
    constexpr double kTolerance = 1e-9;
    if (!std::isfinite(incumbent) ||
        sense * (incumbent - taken_objective_) > kTolerance * std::max(1.0, std::fabs(taken_objective_)))
        return;
    if (sol_count_ == 0 || sense * taken_objective_ < sense * best_) {
        Context context;
        context.session = this;
        context.where = kMipSol;
        context.objective = taken_objective_;
        context.point = taken_.data();
        offer_incumbent(context, taken_.size());
    }
    taken_.clear();
}

void CallbackSession::offer_incumbent(Context& context, std::size_t columns) {
    if (settings_.user != nullptr) call_user(context);
    // The rows HiGHS holds it has enforced, within its own tolerances.
    if (breaks_lazy_row(context.point, lazy_in_highs_)) {
        rejected_.store(true, std::memory_order_relaxed);
        return;
    }
    const double sense = model_.model_sense_;
    if (sol_count_ > 0 && sense * context.objective >= sense * best_) return;
    best_ = context.objective;
    ++sol_count_;
    if (lazy_enabled_) accepted_.assign(context.point, context.point + columns);
}

int CallbackSession::offer_final(const std::vector<double>& x) {
    if (!lazy_enabled_ || x.size() != model_.flushed_cols_) return kOk;
    std::lock_guard lock(mutex_);
    auto same = [](double a, double b) {
        constexpr double kSame = 1e-9;
        return std::fabs(a - b) <= kSame * std::max(1.0, std::fabs(a));
    };
    if (accepted_.size() == x.size() && std::equal(x.begin(), x.end(), accepted_.begin(), same)) return kOk;
    Context context;
    context.session = this;
    context.where = kMipSol;
    context.objective = SolutionCheck(model_).objective_of(x, nullptr);
    context.point = x.data();
    const CallbackSession* outer = std::exchange(forwarding_here, this);
    offer_incumbent(context, x.size());
    forwarding_here = outer;
    return callback_error_;
}

bool CallbackSession::breaks_lazy_row(const double* x, std::size_t first) const {
    const double tol = model_.params_.number(Param::FeasibilityTol);
    for (std::size_t i = first; i < lazy_.count(); ++i) {
        const std::size_t end = slice_end(lazy_.start, i, lazy_.count(), lazy_.index.size());
        double activity = 0.0, magnitude = 0.0;
        for (auto k = static_cast<std::size_t>(lazy_.start[i]); k < end; ++k) {
            const double term = lazy_.value[k] * x[lazy_.index[k]];
            activity += term;
            magnitude = std::max(magnitude, std::fabs(term));
        }
        for (double end : {lazy_.lower[i], lazy_.upper[i]})
            if (std::isfinite(end)) magnitude = std::max(magnitude, std::fabs(end));
        const double violation = std::max(lazy_.lower[i] - activity, activity - lazy_.upper[i]);
        if (std::isnan(activity) || violation > tol * std::max(1.0, magnitude)) return true;
    }
    return false;
}

bool CallbackSession::inside_callback() { return forwarding_here != nullptr; }

void CallbackSession::call_user(Context& context) {
    current_context = &context;
    const int code = settings_.user(settings_.handle, &context, context.where, settings_.usrdata);
    current_context = nullptr;
    if (code != 0 && callback_error_ == 0) {
        // Gurobi stops the solve and reports the callback's failure.
        callback_error_ = kCallbackError;
        model_.terminate();
    }
}

void CallbackSession::log_line(const char* message) {
    if (settings_.log == nullptr) return;
    // Gurobi's signature hands out char*; the user gets a copy to write into.
    message_.assign(message);
    settings_.log(message_.data(), settings_.logdata);
}

double CallbackSession::hand_over(HighsCallbackDataIn& in, const std::vector<double>& values) {
    void* h = model_.highs_.get();
    const std::size_t cols = model_.flushed_cols_;
    std::vector<HighsInt> index;
    std::vector<double> defined;
    for (std::size_t j = 0; j < cols && j < values.size(); ++j) {
        if (std::fabs(values[j]) >= kGurobiInfinity || std::isnan(values[j])) continue;
        index.push_back(static_cast<HighsInt>(j));
        defined.push_back(values[j]);
    }
    // Columns the solve added of its own, or values left undefined: HiGHS completes the point.
    const bool partial = index.size() < static_cast<std::size_t>(api_.Highs_getNumCol(h));
    taken_.clear();
    if (call_code(api_.Highs_setCallbackSparseSolution(&in, static_cast<HighsInt>(index.size()), index.data(),
                                                       defined.data())) != kOk ||
        (partial && call_code(api_.Highs_repairCallbackSolution(&in)) != kOk) || in.user_has_solution == 0 ||
        in.user_solution == nullptr || static_cast<std::size_t>(in.user_solution_size) < cols) {
        in.user_has_solution = 0;
        return kUndefined;
    }
    taken_.assign(in.user_solution, in.user_solution + cols);
    // A lazy row it breaks would reject it as an incumbent: HiGHS never gets it.
    if (!SolutionCheck(model_).point_fits(taken_, columns_) || breaks_lazy_row(taken_.data())) {
        in.user_has_solution = 0;
        taken_.clear();
        return kUndefined;
    }
    taken_objective_ = SolutionCheck(model_).objective_of(taken_, nullptr);
    return taken_objective_;
}

int CallbackSession::fail(int code, std::string message) {
    // Read through GRBgeterrormsg on the model's environment, from the same thread.
    if (model_.error_message_ != nullptr) *model_.error_message_ = std::move(message);
    return code;
}

CallbackSession::Context* CallbackSession::context_of(void* cbdata) {
    return cbdata != nullptr && cbdata == current_context ? static_cast<Context*>(cbdata) : nullptr;
}

int CallbackSession::get(void* cbdata, int where, int what, void* result) {
    Context* c = context_of(cbdata);
    if (c == nullptr || result == nullptr) return kNullArgument;
    CallbackSession& s = *c->session;
    auto call = [&] { return "GRBcbget(where " + std::to_string(where) + ", what " + std::to_string(what) + ")"; };
    if (where != c->where)
        return s.fail(kCallbackError, call() + ": the callback was called with where " + std::to_string(c->where));
    if (!belongs(what, where))
        return s.fail(kCallbackError, call() + ": what " + std::to_string(what) + " is no value of this where");
    if (const std::optional<double> v = s.double_value(*c, what)) {
        *static_cast<double*>(result) = *v;
        return kOk;
    }
    if (const std::optional<int> v = s.int_value(*c, what)) {
        *static_cast<int*>(result) = *v;
        return kOk;
    }
    const HighsCallbackDataOut* out = c->out;
    switch (what) {
        case kMsgString:
            *static_cast<const char**>(result) = c->message;
            return kOk;
        case kMipNodeRel:
            if (node_status(out->external_solution_query_origin) != kOptimal)
                return s.fail(kCallbackError,
                              call() + ": MIPNODE_REL is available only where MIPNODE_STATUS is OPTIMAL");
            return s.node_relaxation(static_cast<double*>(result));
        case kMipSolSol:
            std::memcpy(result, c->point, s.model_.flushed_cols_ * sizeof(double));
            return kOk;
        default: break;
    }
    for (const Unsupplied& u : kUnsupplied)
        if (u.what == what)
            return s.fail(kNotSupported,
                          call() + ": the HiGHS engine cannot supply " + u.name + ": HiGHS does not report " +
                              u.missing + " to callbacks");
    return s.fail(kCallbackError, call() + ": unknown what");
}

std::optional<double> CallbackSession::double_value(const Context& c, int what) const {
    const HighsCallbackDataOut* out = c.out;
    switch (what) {
        case kRuntime: return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        case kSpxItrCnt: return iterations_;
        case kSpxObjVal: return gurobi_value(out->objective_function_value);
        case kMipObjBst:
        case kMipSolObjBst:
        case kMipNodeObjBst: return best_;
        case kMipObjBnd:
        case kMipSolObjBnd:
        case kMipNodeObjBnd: return bound_;
        case kMipNodCnt:
        case kMipSolNodCnt:
        case kMipNodeNodCnt: return nodes_;
        case kMipItrCnt: return static_cast<double>(out->mip_total_lp_iterations);
        case kMipSolObj: return c.objective;
        default: return std::nullopt;
    }
}

std::optional<int> CallbackSession::int_value(const Context& c, int what) const {
    switch (what) {
        case kBarrierItrCnt: return static_cast<int>(iterations_);
        case kMipSolCnt:
        case kMipSolSolCnt:
        case kMipNodeSolCnt: return sol_count_;
        case kMipNodeStatus: return node_status(c.out->external_solution_query_origin);
        default: return std::nullopt;
    }
}

int CallbackSession::use_solution(void* cbdata, const double* solution, double* objective) {
    Context* c = context_of(cbdata);
    if (c == nullptr || solution == nullptr) return kNullArgument;
    CallbackSession& s = *c->session;
    double value = kUndefined;
    const std::vector<double> values(solution, solution + s.model_.flushed_cols_);
    switch (c->where) {
        case kMipNode: {
            // Checked now, as Gurobi does at a node: its objective, or GRB_UNDEFINED
            // when it does not fit. The best one given in this call goes to HiGHS.
            value = s.hand_over(*c->in, values);
            const double sense = s.model_.model_sense_;
            const bool better = value != kUndefined && (c->given.empty() || sense * value < sense * c->given_objective);
            if (better) {
                c->given = values;
                c->given_objective = value;
            }
            c->holds_given = better;
            break;
        }
        case kMip:
        case kMipSol:
            // HiGHS takes solutions only where it asks for them: kept for the next time.
            s.pending_ = values;
            break;
        default:
            return s.fail(kCallbackError,
                          "GRBcbsolution: a solution can be given only where MIP, MIPSOL or MIPNODE, not where " +
                              std::to_string(c->where));
    }
    if (objective != nullptr) *objective = value;
    return kOk;
}

int CallbackSession::proceed(void* cbdata) {
    // HiGHS's search has no phases to leave early: the request is met at once.
    return context_of(cbdata) == nullptr ? kNullArgument : kOk;
}

int CallbackSession::set_param(void* cbdata, const char* name, const char* value) {
    Context* c = context_of(cbdata);
    if (c == nullptr || name == nullptr || value == nullptr) return kNullArgument;
    CallbackSession& s = *c->session;
    if (c->where == kMessage)
        return s.fail(kCallbackError, "Parameter changes are not allowed if where == 6");
    if (parameter_type(name) < 0) return s.fail(kUnknownParameter, std::string("Unknown parameter: ") + name);
    // Gurobi lets a callback change the time limit alone.
    if (strcasecmp(name, "TimeLimit") != 0) return s.fail(kCallbackError, "Parameter not settable in callback");
    Parameters& params = s.settings_.handle->env.params;
    if (int code = params.set_from_text(name, value); code != kOk) return code;
    // HiGHS reads its time limit as it runs.
    return call_code(s.api_.Highs_setDoubleOptionValue(s.model_.highs_.get(), "time_limit",
                                                       params.number(Param::TimeLimit)));
}

int CallbackSession::node_relaxation(double* result) {
    // HiGHS hands its callback no relaxation: the root's, without HiGHS's cuts,
    // is the optimum of the model's LP relaxation (semi columns on their hulls,
    // SOS sets left out, the lazy rows so far in), solved on an instance of its
    // own (the model's is running), once a run.
    if (!relaxation_tried_) {
        relaxation_tried_ = true;
        const std::size_t cols = model_.flushed_cols_, rows = model_.flushed_rows_;
        std::vector<double> cost(cols), lower(cols), upper(cols), row_lower(rows), row_upper(rows), value;
        std::vector<HighsInt> start(cols), index;
        for (std::size_t j = 0; j < cols; ++j) {
            const ColumnForm f = column_form(model_.vtype_[j], model_.lb_[j], model_.ub_[j]);
            cost[j] = model_.obj_[j];
            lower[j] = f.lower;
            upper[j] = f.upper;
            start[j] = static_cast<HighsInt>(index.size());
            if (columns_.start.empty()) continue;
            const HighsInt end = slice_end(columns_.start, j, cols, columns_.nonzeros);
            for (HighsInt k = columns_.start[j]; k < end; ++k) {
                if (static_cast<std::size_t>(columns_.index[k]) >= rows) continue;
                index.push_back(columns_.index[k]);
                value.push_back(columns_.value[k]);
            }
        }
        for (std::size_t i = 0; i < rows; ++i)
            highs_row_bounds(model_.sense_[i], model_.rhs_[i], row_lower[i], row_upper[i]);
        HighsInstance instance(api_);
        void* h = instance.get();
        const bool solved =
            h != nullptr && api_.Highs_setBoolOptionValue(h, "output_flag", false) != kHighsStatusError &&
            api_.Highs_passLp(h, static_cast<HighsInt>(cols), static_cast<HighsInt>(rows),
                              static_cast<HighsInt>(index.size()), kHighsMatrixFormatColwise, model_.model_sense_,
                              model_.obj_con_, cost.data(), lower.data(), upper.data(), row_lower.data(),
                              row_upper.data(), start.data(), index.data(), value.data()) != kHighsStatusError &&
            (lazy_.count() == 0 ||
             api_.Highs_addRows(h, static_cast<HighsInt>(lazy_.count()), lazy_.lower.data(), lazy_.upper.data(),
                                static_cast<HighsInt>(lazy_.index.size()), lazy_.start.data(), lazy_.index.data(),
                                lazy_.value.data()) != kHighsStatusError) &&
            api_.Highs_run(h) != kHighsStatusError && api_.Highs_getModelStatus(h) == kHighsModelStatusOptimal;
        if (solved) {
            relaxation_.resize(static_cast<std::size_t>(api_.Highs_getNumCol(h)));
            if (api_.Highs_getSolution(h, relaxation_.data(), nullptr, nullptr, nullptr) == kHighsStatusError ||
                relaxation_.size() != cols)
                relaxation_.clear();
        }
    }
    if (relaxation_.empty())
        return fail(kNotSupported, "GRBcbget(MIPNODE_REL): HiGHS found no optimum of the model's LP relaxation");
    std::copy(relaxation_.begin(), relaxation_.end(), result);
    return kOk;
}

int CallbackSession::check_row(const char* entry_point, int len, const int* ind, const double* val, char sense,
                               double rhs) {
    const std::string call = entry_point;
    if (len < 0) return fail(kInvalidArgument, call + ": a negative number of coefficients");
    if (len > 0 && (ind == nullptr || val == nullptr)) return fail(kNullArgument, call + ": no coefficients given");
    for (int k = 0; k < len; ++k) {
        if (ind[k] < 0 || static_cast<std::size_t>(ind[k]) >= model_.flushed_cols_)
            return fail(kIndexOutOfRange, call + ": variable index " + std::to_string(ind[k]) + " is out of range");
        if (!std::isfinite(val[k]))
            return fail(kInvalidArgument, call + ": the coefficient of variable " + std::to_string(ind[k]) +
                                              " is not finite");
    }
    if (!is_sense(sense)) return fail(kInvalidArgument, call + ": the sense must be '<', '>' or '='");
    if (std::isnan(rhs)) return fail(kInvalidArgument, call + ": the right-hand side is NaN");
    return kOk;
}

int CallbackSession::add_lazy(void* cbdata, int len, const int* ind, const double* val, char sense, double rhs) {
    Context* c = context_of(cbdata);
    if (c == nullptr) return kNullArgument;
    CallbackSession& s = *c->session;
    int code = kOk;
    if (c->where != kMipSol && c->where != kMipNode) {
        code = s.fail(kCallbackError, "GRBcblazy: lazy constraints can be added only where MIPSOL or MIPNODE, not "
                                      "where " + std::to_string(c->where));
    } else if (!s.lazy_enabled_) {
        code = s.fail(kCallbackError, "GRBcblazy: Must set LazyConstraints parameter to use lazy constraints");
    } else {
        code = s.check_row("GRBcblazy", len, ind, val, sense, rhs);
    }
    if (code != kOk) {
        // The row the program meant to enforce is missing: the solve stops
        // (status 11) rather than end "optimal" without it.
        s.lazy_refused_ = true;
        s.model_.terminate();
        return code;
    }
    LazyRows& rows = s.lazy_;
    double lower = 0.0, upper = 0.0;
    row_bounds(sense, gurobi_rhs(rhs), lower, upper);
    rows.start.push_back(static_cast<HighsInt>(rows.index.size()));
    if (lower == kInfinity || upper == -kInfinity) {
        // A row no point satisfies (x >= inf): HiGHS gets 0 >= 1.
        lower = 1.0;
        upper = kInfinity;
        len = 0;
    }
    rows.lower.push_back(lower);
    rows.upper.push_back(upper);
    // Each column once: repeated ones summed, as GRBaddconstr takes them.
    std::vector<std::size_t>& place = s.row_scratch_;
    place.resize(s.model_.flushed_cols_, 0);
    const std::size_t first = rows.index.size();
    for (int k = 0; k < len; ++k) {
        const auto j = static_cast<std::size_t>(ind[k]);
        if (place[j] != 0) {
            rows.value[place[j] - 1] += val[k];
            continue;
        }
        rows.index.push_back(ind[k]);
        rows.value.push_back(val[k]);
        place[j] = rows.index.size();
    }
    for (std::size_t k = first; k < rows.index.size(); ++k) place[static_cast<std::size_t>(rows.index[k])] = 0;
    // Where MIPNODE there is no point to reject: the accepted incumbent is
    // checked instead, in case the new row breaks it.
    if (c->where == kMipNode && !s.accepted_.empty() && s.breaks_lazy_row(s.accepted_.data(), rows.count() - 1)) {
        s.accepted_.clear();
        s.rejected_.store(true, std::memory_order_relaxed);
    }
    return kOk;
}

int CallbackSession::add_cut(void* cbdata, int len, const int* ind, const double* val, char sense, double rhs) {
    Context* c = context_of(cbdata);
    if (c == nullptr) return kNullArgument;
    CallbackSession& s = *c->session;
    if (c->where != kMipNode)
        return s.fail(kCallbackError,
                      "GRBcbcut: user cuts can be added only where MIPNODE, not where " + std::to_string(c->where));
    return s.check_row("GRBcbcut", len, ind, val, sense, rhs);
}

int Model::set_callback(GRBmodel* handle, UserCallback callback, void* usrdata) {
    if (optimizing()) return kOptimizationInProgress;
    callbacks_.user = callback;
    callbacks_.usrdata = usrdata;
    callbacks_.handle = handle;
    return kOk;
}

int Model::set_log_callback(LogCallback callback, void* logdata) {
    if (optimizing()) return kOptimizationInProgress;
    callbacks_.log = callback;
    callbacks_.logdata = logdata;
    return kOk;
}

}  // namespace velarix::highs
