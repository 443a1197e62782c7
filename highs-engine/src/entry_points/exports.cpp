// The exported C entry points. Every handle is checked against the registry of
// live objects before use, so a NULL, freed or foreign handle gets 10002 rather
// than a crash; the lock is held only for the lookup, so separate environments
// and models work from separate threads at once. Every entry point but
// GRBversion and GRBterminate, which cannot throw, runs its body through guarded
// (on_model and on_env do it for those that take a handle), so that no C++
// exception reaches a C caller.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "error_codes.h"
#include "guarded.h"
#include "input_rules.h"
#include "model.h"
#include "erase_marked.h"
#include "read_files.h"
#include "solver_contract.h"

#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

// Every entry point of the contract, and no other, is exported.
#define ENGINE_DECLARE(name, ret, params) ENGINE_EXPORT ret name params;
ORBEL_SOLVER_ALL_ENTRY_POINTS(ENGINE_DECLARE)
#undef ENGINE_DECLARE

using namespace velarix::highs;

namespace {

// The version whose documented behaviour the engine follows.
constexpr int kVersion[3] = {14, 0, 0};

struct Registry {
    std::mutex mutex;
    std::unordered_map<const GRBenv*, std::unique_ptr<GRBenv>> envs;
    std::unordered_map<const GRBmodel*, std::unique_ptr<GRBmodel>> models;
    std::unordered_map<const GRBenv*, GRBmodel*> model_envs;
};

// Never destroyed: models still alive when the process exits must not be torn
// down by static destructors, which may run after HiGHS's own.
Registry& registry() {
    static Registry* const r = std::make_unique<Registry>().release();
    return *r;
}

GRBenv* live_env(const GRBenv* env) {
    if (env == nullptr) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.envs.find(env); it != r.envs.end()) return it->second.get();
    if (auto it = r.model_envs.find(env); it != r.model_envs.end()) return &it->second->env;
    return nullptr;
}

// Bumped by every freed model. A thread that builds a model calls into it
// millions of times in a row, so each thread remembers the last model it found
// live, and trusts that memory until any model is freed.
std::atomic<std::uint64_t> models_freed{0};

struct LastModel {
    const GRBmodel* handle = nullptr;
    Model* model = nullptr;
    std::uint64_t freed = 0;
};
thread_local LastModel last_model;

Model* live_model(const GRBmodel* model) {
    if (model == nullptr) return nullptr;
    const std::uint64_t freed = models_freed.load(std::memory_order_acquire);
    if (model == last_model.handle && freed == last_model.freed) return last_model.model;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.models.find(model);
    if (it == r.models.end()) return nullptr;
    last_model = {model, &it->second->model, freed};
    return last_model.model;
}

// Runs f on the live model (or environment) behind a handle; 10002 for any other handle.
template <class F>
int on_model(GRBmodel* model, F f) {
    return guarded([&] {
        Model* m = live_model(model);
        return m == nullptr ? kNullArgument : f(*m);
    });
}

template <class F>
int on_env(GRBenv* env, F f) {
    return guarded([&] {
        GRBenv* e = live_env(env);
        return e == nullptr ? kNullArgument : f(e->params);
    });
}

GRBenv* new_env() {
    auto env = std::make_unique<GRBenv>();
    GRBenv* handle = env.get();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.envs.emplace(handle, std::move(env));
    return handle;
}

// Starting is where HiGHS is loaded, as starting is where Gurobi checks its
// license: an environment that cannot start keeps the reason for GRBgeterrormsg.
int start_env(GRBenv& env) {
    return guarded([&] {
        if (highs_api(&env.error_message) == nullptr) return kNoLicense;
        env.params.start();  // starting a started environment does nothing
        return kOk;
    });
}

}  // namespace

void GRBversion(int* major, int* minor, int* technical) {
    if (major != nullptr) *major = kVersion[0];
    if (minor != nullptr) *minor = kVersion[1];
    if (technical != nullptr) *technical = kVersion[2];
}

int GRBemptyenv(GRBenv** envP) {
    if (envP == nullptr) return kNullArgument;
    *envP = nullptr;
    return guarded([&] {
        *envP = new_env();
        return kOk;
    });
}

// As Gurobi's: an environment that fails to start is still handed back, holding
// the reason; the caller frees it with GRBfreeenv.
int GRBloadenv(GRBenv** envP, const char* logfilename) {
    if (envP == nullptr) return kNullArgument;
    *envP = nullptr;
    if (int code = guarded([&] {
            *envP = new_env();
            return kOk;
        });
        code != kOk)
        return code;
    if (logfilename != nullptr && *logfilename != '\0') {
        if (int code = guarded([&] { return (*envP)->params.set_str("LogFile", logfilename); }); code != kOk) {
            GRBfreeenv(*envP);
            *envP = nullptr;
            return code;
        }
    }
    return start_env(**envP);
}

int GRBstartenv(GRBenv* env) {
    GRBenv* e = live_env(env);
    return e == nullptr ? kNullArgument : start_env(*e);
}

const char* GRBgeterrormsg(GRBenv* env) {
    GRBenv* e = live_env(env);
    return e == nullptr ? "" : e->error_message.c_str();
}

void GRBfreeenv(GRBenv* env) {
    // A model's own environment goes with its model, never on its own.
    guarded([&] {
        std::unique_ptr<GRBenv> doomed;
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        if (auto node = r.envs.extract(env); !node.empty()) doomed = std::move(node.mapped());
        return kOk;
    });
}

GRBenv* GRBgetenv(GRBmodel* model) {
    GRBenv* env = nullptr;
    guarded([&] {
        if (live_model(model) != nullptr) env = &model->env;
        return kOk;
    });
    return env;
}

namespace {

// Makes a model in a started environment, lets `fill` build it, and registers
// it only when that succeeds.
template <class Fill>
int make_model(GRBenv* env, GRBmodel** modelP, const char* name, Fill fill) {
    if (modelP == nullptr) return kNullArgument;
    *modelP = nullptr;
    return guarded([&] {
        GRBenv* e = live_env(env);
        if (e == nullptr) return kNullArgument;
        if (!e->params.started()) return kInvalidArgument;
        const HighsApi* api = highs_api();
        if (api == nullptr) return kNoLicense;
        auto model = std::make_unique<GRBmodel>(*e, *api, name != nullptr ? name : "");
        if (int code = model->model.setup_code(); code != kOk) return code;
        if (int code = fill(model->model); code != kOk) {
            // The reason, if any, outlives the model's own environment.
            e->error_message = model->env.error_message;
            return code;
        }
        GRBmodel* handle = model.get();
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // Either both entries or neither: a model that cannot be registered is freed.
        const auto entry = r.models.emplace(handle, std::move(model)).first;
        try {
            r.model_envs.emplace(&handle->env, handle);
        } catch (...) {
            r.models.erase(entry);
            throw;
        }
        *modelP = handle;
        return kOk;
    });
}

}  // namespace

int GRBnewmodel(GRBenv* env, GRBmodel** modelP, const char* name, int numvars, double* obj, double* lb,
                double* ub, char* vtype, char** varnames) {
    // Read no further than any other name: a name without its terminating
    // zero within 256 bytes is refused, never read past its end.
    if (modelP != nullptr && name_too_long(name)) {
        *modelP = nullptr;
        return kInvalidArgument;
    }
    return make_model(env, modelP, name, [&](Model& m) {
        if (numvars == 0) return kOk;
        const int code = m.add_vars(numvars, 0, nullptr, nullptr, nullptr, obj, lb, ub, vtype, varnames);
        return code == kOk ? m.update() : code;
    });
}

int GRBreadmodel(GRBenv* env, const char* filename, GRBmodel** modelP) {
    if (filename == nullptr) {
        if (modelP != nullptr) *modelP = nullptr;
        return kNullArgument;
    }
    return make_model(env, modelP, "", [&](Model& m) { return m.read(filename); });
}

int GRBfreemodel(GRBmodel* model) {
    if (model == nullptr) return kOk;
    return guarded([&] {
        std::unique_ptr<GRBmodel> doomed;
        {
            Registry& r = registry();
            std::lock_guard lock(r.mutex);
            auto it = r.models.find(model);
            if (it == r.models.end()) return kNullArgument;
            // Not from inside its own solve's callback, while HiGHS runs on it.
            if (it->second->model.optimizing()) return kOptimizationInProgress;
            auto node = r.models.extract(it);
            r.model_envs.erase(&model->env);
            doomed = std::move(node.mapped());
            models_freed.fetch_add(1, std::memory_order_acq_rel);
        }
        return kOk;  // freed here, outside the lock
    });
}

int GRBaddvar(GRBmodel* model, int numnz, int* vind, double* vval, double obj, double lb, double ub, char vtype,
              const char* varname) {
    int begin = 0;
    char* name = const_cast<char*>(varname);
    return on_model(model, [&](Model& m) {
        return m.add_vars(1, numnz, &begin, vind, vval, &obj, &lb, &ub, &vtype, varname ? &name : nullptr);
    });
}

int GRBaddvars(GRBmodel* model, int numvars, int numnz, int* vbeg, int* vind, double* vval, double* obj, double* lb,
               double* ub, char* vtype, char** varnames) {
    return on_model(model, [&](Model& m) { return m.add_vars(numvars, numnz, vbeg, vind, vval, obj, lb, ub, vtype, varnames); });
}

int GRBaddconstr(GRBmodel* model, int numnz, int* cind, double* cval, char sense, double rhs,
                 const char* constrname) {
    return on_model(model, [&](Model& m) { return m.add_constr(numnz, cind, cval, sense, rhs, constrname); });
}

int GRBaddconstrs(GRBmodel* model, int numconstrs, int numnz, int* cbeg, int* cind, double* cval, char* sense,
                  double* rhs, char** constrnames) {
    return on_model(model, [&](Model& m) { return m.add_constrs(numconstrs, numnz, cbeg, cind, cval, sense, rhs, constrnames); });
}

int GRBupdatemodel(GRBmodel* model) {
    return on_model(model, [&](Model& m) { return m.update(); });
}

int GRBoptimize(GRBmodel* model) {
    return on_model(model, [&](Model& m) { return m.optimize(); });
}

void GRBterminate(GRBmodel* model) {
    // No registry lookup: this may run in a signal handler, where taking a lock
    // is not allowed. The caller passes a model it holds.
    if (model != nullptr && model->tag.load(std::memory_order_relaxed) == GRBmodel::kLive) model->model.terminate();
}

// Callbacks. The cb entry points take the cbdata of the callback call running
// on the caller's thread and nothing else.
int GRBsetcallbackfunc(GRBmodel* model, int (*cb)(GRBmodel*, void*, int, void*), void* usrdata) {
    return on_model(model, [&](Model& m) { return m.set_callback(model, cb, usrdata); });
}
int GRBsetlogcallbackfunc(GRBmodel* model, int (*cb)(char*, void*), void* logdata) {
    return on_model(model, [&](Model& m) { return m.set_log_callback(cb, logdata); });
}
int GRBcbget(void* cbdata, int where, int what, void* resultP) {
    return guarded([&] { return CallbackSession::get(cbdata, where, what, resultP); });
}
int GRBcbsolution(void* cbdata, const double* solution, double* objvalP) {
    return guarded([&] { return CallbackSession::use_solution(cbdata, solution, objvalP); });
}
int GRBcbproceed(void* cbdata) {
    return guarded([&] { return CallbackSession::proceed(cbdata); });
}
int GRBcbsetparam(void* cbdata, const char* paramname, const char* newvalue) {
    return guarded([&] { return CallbackSession::set_param(cbdata, paramname, newvalue); });
}
int GRBcbcut(void* cbdata, int cutlen, const int* cutind, const double* cutval, char cutsense, double cutrhs) {
    return guarded([&] { return CallbackSession::add_cut(cbdata, cutlen, cutind, cutval, cutsense, cutrhs); });
}
int GRBcblazy(void* cbdata, int lazylen, const int* lazyind, const double* lazyval, char lazysense, double lazyrhs) {
    return guarded([&] { return CallbackSession::add_lazy(cbdata, lazylen, lazyind, lazyval, lazysense, lazyrhs); });
}

// Attributes.
int GRBgetintattr(GRBmodel* model, const char* attrname, int* valueP) {
    return on_model(model, [&](Model& m) { return m.get_int(attrname, valueP); });
}
int GRBsetintattr(GRBmodel* model, const char* attrname, int newvalue) {
    return on_model(model, [&](Model& m) { return m.set_int(attrname, newvalue); });
}
int GRBgetdblattr(GRBmodel* model, const char* attrname, double* valueP) {
    return on_model(model, [&](Model& m) { return m.get_dbl(attrname, valueP); });
}
int GRBsetdblattr(GRBmodel* model, const char* attrname, double newvalue) {
    return on_model(model, [&](Model& m) { return m.set_dbl(attrname, newvalue); });
}
int GRBgetstrattr(GRBmodel* model, const char* attrname, char** valueP) {
    return on_model(model, [&](Model& m) { return m.get_str(attrname, valueP); });
}
int GRBsetstrattr(GRBmodel* model, const char* attrname, const char* newvalue) {
    return on_model(model, [&](Model& m) { return m.set_str(attrname, newvalue); });
}

// Variable and constraint attributes: by range, by list and by element.
#define ENGINE_ATTRIBUTE_ACCESS(kind, type)                                                                        \
    int GRBget##kind##attrarray(GRBmodel* model, const char* attrname, int first, int len, type* values) {         \
        return on_model(model,                                                                                     \
                        [&](Model& m) { return m.get_values(attrname, Selection::range(first, len), values); });   \
    }                                                                                                              \
    int GRBget##kind##attrlist(GRBmodel* model, const char* attrname, int len, int* ind, type* values) {           \
        return on_model(model, [&](Model& m) { return m.get_values(attrname, Selection::list(len, ind), values); }); \
    }                                                                                                              \
    int GRBget##kind##attrelement(GRBmodel* model, const char* attrname, int index, type* valueP) {                 \
        return on_model(model, [&](Model& m) { return m.get_values(attrname, Selection::range(index, 1), valueP); }); \
    }                                                                                                              \
    int GRBset##kind##attrarray(GRBmodel* model, const char* attrname, int first, int len, type* values) {         \
        return on_model(model,                                                                                     \
                        [&](Model& m) { return m.set_values(attrname, Selection::range(first, len), values); });   \
    }                                                                                                              \
    int GRBset##kind##attrlist(GRBmodel* model, const char* attrname, int len, int* ind, type* values) {           \
        return on_model(model, [&](Model& m) { return m.set_values(attrname, Selection::list(len, ind), values); }); \
    }                                                                                                              \
    int GRBset##kind##attrelement(GRBmodel* model, const char* attrname, int index, element_type_##kind value) {  \
        return on_model(model, [&](Model& m) { return m.set_values(attrname, Selection::range(index, 1), &value); }); \
    }
namespace {
using element_type_int = int;
using element_type_dbl = double;
using element_type_char = char;
using element_type_str = const char*;
}  // namespace
ENGINE_ATTRIBUTE_ACCESS(int, int)
ENGINE_ATTRIBUTE_ACCESS(dbl, double)
ENGINE_ATTRIBUTE_ACCESS(char, char)
#undef ENGINE_ATTRIBUTE_ACCESS

// Strings: Gurobi's signatures hand out char*; the caller must not write through them.
int GRBgetstrattrarray(GRBmodel* model, const char* attrname, int first, int len, char** values) {
    return on_model(model, [&](Model& m) {
        return m.get_values(attrname, Selection::range(first, len), const_cast<const char**>(values));
    });
}
int GRBgetstrattrlist(GRBmodel* model, const char* attrname, int len, int* ind, char** values) {
    return on_model(model, [&](Model& m) {
        return m.get_values(attrname, Selection::list(len, ind), const_cast<const char**>(values));
    });
}
int GRBgetstrattrelement(GRBmodel* model, const char* attrname, int index, char** valueP) {
    return on_model(model, [&](Model& m) {
        return m.get_values(attrname, Selection::range(index, 1), const_cast<const char**>(valueP));
    });
}
int GRBsetstrattrarray(GRBmodel* model, const char* attrname, int first, int len, char** values) {
    return on_model(model, [&](Model& m) {
        return m.set_values(attrname, Selection::range(first, len), const_cast<const char* const*>(values));
    });
}
int GRBsetstrattrlist(GRBmodel* model, const char* attrname, int len, int* ind, char** values) {
    return on_model(model, [&](Model& m) {
        return m.set_values(attrname, Selection::list(len, ind), const_cast<const char* const*>(values));
    });
}
int GRBsetstrattrelement(GRBmodel* model, const char* attrname, int index, const char* value) {
    return on_model(model, [&](Model& m) { return m.set_values(attrname, Selection::range(index, 1), &value); });
}

int GRBgetattrinfo(GRBmodel* model, const char* attrname, int* datatypeP, int* attrtypeP, int* settableP) {
    return on_model(model, [&](Model& m) { return attribute_info(m, attrname, datatypeP, attrtypeP, settableP); });
}

// Coefficients, deletions, files and the infeasible subsystem.
int GRBchgcoeffs(GRBmodel* model, int cnt, int* cind, int* vind, double* val) {
    return on_model(model, [&](Model& m) { return m.change_coefficients(cnt, cind, vind, val); });
}
int GRBgetcoeff(GRBmodel* model, int constrind, int varind, double* valP) {
    return on_model(model, [&](Model& m) { return m.get_coefficient(constrind, varind, valP); });
}
int GRBdelvars(GRBmodel* model, int numdel, int* ind) {
    return on_model(model, [&](Model& m) { return m.delete_vars(numdel, ind); });
}
int GRBdelconstrs(GRBmodel* model, int numdel, int* ind) {
    return on_model(model, [&](Model& m) { return m.delete_constrs(numdel, ind); });
}
int GRBwrite(GRBmodel* model, const char* filename) {
    return on_model(model, [&](Model& m) { return m.write(filename); });
}
int GRBcomputeIIS(GRBmodel* model) {
    return on_model(model, [&](Model& m) { return m.compute_iis(); });
}

// Parameters.
int GRBgetdblparam(GRBenv* env, const char* paramname, double* valueP) {
    return on_env(env, [&](Parameters& p) { return p.get_dbl(paramname, valueP); });
}
int GRBgetintparam(GRBenv* env, const char* paramname, int* valueP) {
    return on_env(env, [&](Parameters& p) { return p.get_int(paramname, valueP); });
}
int GRBgetstrparam(GRBenv* env, const char* paramname, char* valueP) {
    return on_env(env, [&](Parameters& p) { return p.get_str(paramname, valueP); });
}
int GRBsetdblparam(GRBenv* env, const char* paramname, double value) {
    return on_env(env, [&](Parameters& p) { return p.set_dbl(paramname, value); });
}
int GRBsetintparam(GRBenv* env, const char* paramname, int value) {
    return on_env(env, [&](Parameters& p) { return p.set_int(paramname, value); });
}
int GRBsetstrparam(GRBenv* env, const char* paramname, const char* value) {
    return on_env(env, [&](Parameters& p) { return p.set_str(paramname, value); });
}
int GRBsetparam(GRBenv* env, const char* paramname, const char* value) {
    return on_env(env, [&](Parameters& p) { return p.set_from_text(paramname, value); });
}

// Programs written for Gurobi resolve these too: lookups, coefficients read
// back, settings files, reset and fixing, and the refusals of what HiGHS cannot do.
int GRBgetvarbyname(GRBmodel* model, const char* name, int* indexP) {
    return on_model(model, [&](Model& m) { return m.find_var(name, indexP); });
}
int GRBgetconstrbyname(GRBmodel* model, const char* name, int* indexP) {
    return on_model(model, [&](Model& m) { return m.find_constr(name, indexP); });
}
int GRBgetvars(GRBmodel* model, int* numnzP, int* vbeg, int* vind, double* vval, int start, int len) {
    return on_model(model, [&](Model& m) { return m.get_columns(numnzP, vbeg, vind, vval, start, len); });
}
int GRBgetconstrs(GRBmodel* model, int* numnzP, int* cbeg, int* cind, double* cval, int start, int len) {
    return on_model(model, [&](Model& m) { return m.get_rows(numnzP, cbeg, cind, cval, start, len); });
}
// 1 integer, 2 double, 3 string; -1 for an unknown name or handle.
int GRBgetparamtype(GRBenv* env, const char* paramname) {
    int type = -1;
    on_env(env, [&](Parameters&) {
        type = parameter_type(paramname);
        return kOk;
    });
    return type;
}
int GRBread(GRBmodel* model, const char* filename) {
    return on_model(model, [&](Model& m) { return read_settings_file(m, model->env.params, filename); });
}
int GRBreset(GRBmodel* model, int clearall) {
    return on_model(model, [&](Model& m) { return m.reset(clearall); });
}
int GRBconverttofixed(GRBmodel* model) {
    return on_model(model, [&](Model& m) { return m.convert_to_fixed(); });
}

namespace {

// Gurobi's answer to a deletion from a kind of element the engine never holds:
// nothing to do for an empty list, else every index is out of range.
int delete_from_none(int len, const int* ind) {
    std::vector<char> none;
    return mark(len, ind, 0, none);
}

}  // namespace

int GRBaddqpterms(GRBmodel* model, int numqnz, int* qrow, int* qcol, double* qval) {
    return on_model(model, [&](Model& m) { return m.add_qp_terms(numqnz, qrow, qcol, qval); });
}
int GRBdelq(GRBmodel* model) {
    return on_model(model, [&](Model& m) { return m.delete_q(); });
}
int GRBaddsos(GRBmodel* model, int numsos, int nummembers, int* types, int* beg, int* ind, double* weight) {
    return on_model(model, [&](Model& m) { return m.add_sos(numsos, nummembers, types, beg, ind, weight); });
}
int GRBdelsos(GRBmodel* model, int len, int* ind) {
    return on_model(model, [&](Model& m) { return m.delete_sos(len, ind); });
}
int GRBaddqconstr(GRBmodel* model, int, int*, double*, int, int*, int*, double*, char, double, const char*) {
    return on_model(model, [&](Model& m) {
        return m.not_supported("Quadratic constraints are not supported by the HiGHS engine");
    });
}
int GRBdelqconstrs(GRBmodel* model, int len, int* ind) {
    return on_model(model, [&](Model&) { return delete_from_none(len, ind); });
}
int GRBaddgenconstrNL(GRBmodel* model, const char*, int, int, int*, double*, int*) {
    return on_model(model, [&](Model& m) {
        return m.not_supported("Nonlinear general constraints are not supported by the HiGHS engine");
    });
}
int GRBdelgenconstrs(GRBmodel* model, int len, int* ind) {
    return on_model(model, [&](Model&) { return delete_from_none(len, ind); });
}
int GRBsetobjectiven(GRBmodel* model, int, int, double, double, double, const char*, double, int, int*, double*) {
    return on_model(model, [&](Model& m) {
        return m.not_supported("Multiple objectives are not supported by the HiGHS engine");
    });
}
