// HiGHS's callback events as Gurobi's `where` codes:
//   HiGHS event                  where      values GRBcbget supplies
//   logging (a log line)         MESSAGE    MSG_STRING
//   simplex interrupt (LP)       SIMPLEX    SPX_ITRCNT, SPX_OBJVAL
//   interior point interrupt     BARRIER    BARRIER_ITRCNT
//   MIP interrupt                MIP        MIP_OBJBST, MIP_OBJBND, MIP_NODCNT, MIP_SOLCNT, MIP_ITRCNT
//   improving MIP solution       MIPSOL     MIPSOL_SOL, MIPSOL_OBJ, MIPSOL_OBJBST, MIPSOL_OBJBND,
//                                           MIPSOL_NODCNT, MIPSOL_SOLCNT
//   MIP user solution query      MIPNODE    MIPNODE_OBJBST, MIPNODE_OBJBND, MIPNODE_NODCNT, MIPNODE_SOLCNT
//   a user solution HiGHS took   MIPSOL     as above, raised by the engine at the next event
// and RUNTIME everywhere. HiGHS raises no event for POLLING, PRESOLVE, MULTIOBJ,
// IIS or NLBAR, nor (in 1.16.1) from its PDLP solver for PDHG, so those are
// never called. Every other value of a served `where` is one HiGHS does not
// report: 10024, with a message saying so.
//
// Nothing here may throw into HiGHS: dispatch is noexcept and every step that
// allocates runs through guarded.
#include "callbacks.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "error_codes.h"
#include "guarded.h"
#include "input_rules.h"
#include "model.h"
#include "status.h"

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
    kMipNodeObjBst = 5003, kMipNodeObjBnd = 5004, kMipNodeNodCnt = 5005, kMipNodeSolCnt = 5006,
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
    {5001, "MIPNODE_STATUS", "the status of the node's relaxation"},
    {5002, "MIPNODE_REL", "the node's relaxation solution"},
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
// Whether this thread is inside forward, where an event HiGHS raises (while
// it completes a solution, or from the user's code) must not be forwarded again.
thread_local bool forwarding_here = false;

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
        if (int code = guarded([&] { return model_.read_columns(columns_); }); code != kOk) return code;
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
    HighsCallbackDataOut unscaled;
    if (out != nullptr && session->objective_scale_ != 0) {
        unscaled = *out;
        for (double* v : {&unscaled.objective_function_value, &unscaled.mip_primal_bound, &unscaled.mip_dual_bound})
            *v = std::ldexp(*v, -session->objective_scale_);
        out = &unscaled;
    }
    const CallbackSettings& settings = session->settings_;
    if ((settings.user != nullptr || settings.log != nullptr) && !forwarding_here) {
        forwarding_here = true;
        guarded([&] {
            session->forward(type, message, out, in);
            return kOk;
        });
        forwarding_here = false;
    }
    session->check_(type, message, out, in, session->check_data_);
}

void CallbackSession::forward(int type, const char* message, const HighsCallbackDataOut* out,
                              HighsCallbackDataIn* in) {
    std::lock_guard lock(mutex_);
    Context context;
    context.session = this;
    context.message = message;
    context.out = out;
    context.in = in;
    if (type == kHighsCallbackLogging) {
        if (message == nullptr) return;
        log_line(message);
        context.where = kMessage;
    } else if (!forwarding_ || out == nullptr) {
        return;
    } else if (type == kHighsCallbackSimplexInterrupt || type == kHighsCallbackIpmInterrupt) {
        // A MIP's node LPs are its own: Gurobi shows them to no callback.
        if (mip_) return;
        const bool simplex = type == kHighsCallbackSimplexInterrupt;
        context.where = simplex ? kSimplex : kBarrier;
        // HiGHS reports -1 before its interior point method starts, and each run counts from 0.
        iterations_ = std::max(iterations_, static_cast<double>(simplex ? out->simplex_iteration_count
                                                                         : out->ipm_iteration_count));
    } else if (type == kHighsCallbackMipInterrupt) {
        context.where = kMip;
    } else if (type == kHighsCallbackMipImprovingSolution) {
        const double sense = model_.model_sense_;
        const double objective = out->objective_function_value;
        // A later run of the same solve finds again what an earlier one found:
        // only a better point is a new incumbent.
        if (out->mip_solution == nullptr || !std::isfinite(objective) ||
            static_cast<std::size_t>(out->mip_solution_size) < model_.flushed_cols_ ||
            (sol_count_ > 0 && sense * objective >= sense * best_))
            return;
        context.where = kMipSol;
        context.objective = objective;
        context.point = out->mip_solution;
    } else if (type == kHighsCallbackCallbackMipUserSolution) {
        if (in == nullptr) return;
        context.where = kMipNode;
    } else {
        return;
    }
    if (out != nullptr && mip_ && type != kHighsCallbackLogging) {
        show_taken_solution(*out);
        // HiGHS's own view of the search, kept so that each value only improves.
        const double sense = model_.model_sense_;
        if (std::isfinite(out->mip_primal_bound) && (sol_count_ == 0 || sense * out->mip_primal_bound < sense * best_) &&
            context.where != kMipSol) {
            best_ = out->mip_primal_bound;  // an incumbent no MIPSOL showed (a user solution)
            ++sol_count_;
        }
        if (std::isfinite(out->mip_dual_bound) && (!has_bound_ || sense * out->mip_dual_bound > sense * bound_)) {
            bound_ = out->mip_dual_bound;
            has_bound_ = true;
        }
        nodes_ = std::max(nodes_, static_cast<double>(out->mip_node_count));
    }
    if (settings_.user != nullptr) call_user(context);
    if (context.where == kMipSol) {
        best_ = context.objective;
        ++sol_count_;
    } else if (context.where == kMipNode) {
        if (!context.given.empty()) {
            if (!context.holds_given) hand_over(*in, context.given);
        } else if (!pending_.empty()) {
            hand_over(*in, pending_);
            pending_.clear();
        }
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
        call_user(context);
        best_ = taken_objective_;
        ++sol_count_;
    }
    taken_.clear();
}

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
    if (!model_.point_fits(taken_, columns_)) {
        in.user_has_solution = 0;
        taken_.clear();
        return kUndefined;
    }
    taken_objective_ = model_.objective_of(taken_, nullptr);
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
    auto dbl = [&](double v) {
        *static_cast<double*>(result) = v;
        return kOk;
    };
    auto integer = [&](int v) {
        *static_cast<int*>(result) = v;
        return kOk;
    };
    const HighsCallbackDataOut* out = c->out;
    switch (what) {
        case kRuntime:
            return dbl(std::chrono::duration<double>(std::chrono::steady_clock::now() - s.started_).count());
        case kMsgString:
            *static_cast<const char**>(result) = c->message;
            return kOk;
        case kSpxItrCnt: return dbl(s.iterations_);
        case kSpxObjVal: return dbl(gurobi_value(out->objective_function_value));
        case kBarrierItrCnt: return integer(static_cast<int>(s.iterations_));
        case kMipObjBst:
        case kMipSolObjBst:
        case kMipNodeObjBst: return dbl(s.best_);
        case kMipObjBnd:
        case kMipSolObjBnd:
        case kMipNodeObjBnd: return dbl(s.bound_);
        case kMipNodCnt:
        case kMipSolNodCnt:
        case kMipNodeNodCnt: return dbl(s.nodes_);
        case kMipSolCnt:
        case kMipSolSolCnt:
        case kMipNodeSolCnt: return integer(s.sol_count_);
        case kMipItrCnt: return dbl(static_cast<double>(out->mip_total_lp_iterations));
        case kMipSolObj: return dbl(c->objective);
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

int CallbackSession::refuse_constraint(void* cbdata, const char* entry_point, const char* what) {
    Context* c = context_of(cbdata);
    if (c == nullptr) return kNullArgument;
    return c->session->fail(kNotSupported, std::string(entry_point) + ": the HiGHS engine does not support " + what +
                                               ": HiGHS takes no constraints from a callback");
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
