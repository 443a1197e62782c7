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

#include "error_codes.h"
#include "guarded.h"
#include "model.h"
#include "solver_c_api.h"

#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

#define ENGINE_DECLARE(name, ret, params) ENGINE_EXPORT ret name params;
ORBEL_SOLVER_ENTRY_POINTS(ENGINE_DECLARE)
#undef ENGINE_DECLARE
ENGINE_EXPORT int GRBemptyenv(GRBenv** envP);
ENGINE_EXPORT void GRBterminate(GRBmodel* model);
ENGINE_EXPORT int GRBgetcharattrarray(GRBmodel* model, const char* attrname, int first, int len, char* values);
ENGINE_EXPORT int GRBgetcharattrelement(GRBmodel* model, const char* attrname, int element, char* valueP);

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

int new_env(GRBenv** envP, bool started) {
    if (envP == nullptr) return kNullArgument;
    *envP = nullptr;
    return guarded([&] {
        if (highs_api() == nullptr) return kNoSolverLibrary;
        auto env = std::make_unique<GRBenv>();
        if (started) env->params.start();
        GRBenv* handle = env.get();
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.envs.emplace(handle, std::move(env));
        *envP = handle;
        return kOk;
    });
}

}  // namespace

void GRBversion(int* major, int* minor, int* technical) {
    if (major != nullptr) *major = kVersion[0];
    if (minor != nullptr) *minor = kVersion[1];
    if (technical != nullptr) *technical = kVersion[2];
}

int GRBemptyenv(GRBenv** envP) { return new_env(envP, false); }

int GRBloadenv(GRBenv** envP, const char* logfilename) {
    if (int code = new_env(envP, true); code != kOk) return code;
    if (logfilename != nullptr && *logfilename != '\0') {
        if (int code = guarded([&] { return (*envP)->params.set_str("LogFile", logfilename); }); code != kOk) {
            GRBfreeenv(*envP);
            *envP = nullptr;
            return code;
        }
    }
    return kOk;
}

int GRBstartenv(GRBenv* env) {
    return guarded([&] {
        GRBenv* e = live_env(env);
        if (e == nullptr) return kNullArgument;
        e->params.start();  // starting a started environment does nothing
        return kOk;
    });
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

int GRBnewmodel(GRBenv* env, GRBmodel** modelP, const char* name, int numvars, double* obj, double* lb,
                double* ub, char* vtype, char** varnames) {
    if (modelP == nullptr) return kNullArgument;
    *modelP = nullptr;
    return guarded([&] {
        GRBenv* e = live_env(env);
        if (e == nullptr) return kNullArgument;
        if (!e->params.started()) return kInvalidArgument;
        const HighsApi* api = highs_api();
        if (api == nullptr) return kNoSolverLibrary;
        auto model = std::make_unique<GRBmodel>(*e, *api, name != nullptr ? name : "");
        if (int code = model->model.setup_code(); code != kOk) return code;
        if (numvars != 0) {
            int code = model->model.add_vars(numvars, 0, nullptr, nullptr, nullptr, obj, lb, ub, vtype, varnames);
            if (code == kOk) code = model->model.update();
            if (code != kOk) return code;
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

int GRBfreemodel(GRBmodel* model) {
    if (model == nullptr) return kOk;
    return guarded([&] {
        std::unique_ptr<GRBmodel> doomed;
        {
            Registry& r = registry();
            std::lock_guard lock(r.mutex);
            auto node = r.models.extract(model);
            if (node.empty()) return kNullArgument;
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
int GRBgetdblattrelement(GRBmodel* model, const char* attrname, int element, double* valueP) {
    return on_model(model, [&](Model& m) { return m.get_dbl_array(attrname, element, 1, valueP); });
}
int GRBsetdblattrelement(GRBmodel* model, const char* attrname, int element, double newvalue) {
    return on_model(model, [&](Model& m) { return m.set_dbl_array(attrname, element, 1, &newvalue); });
}
int GRBgetdblattrarray(GRBmodel* model, const char* attrname, int first, int len, double* values) {
    return on_model(model, [&](Model& m) { return m.get_dbl_array(attrname, first, len, values); });
}
int GRBsetdblattrarray(GRBmodel* model, const char* attrname, int first, int len, double* newvalues) {
    return on_model(model, [&](Model& m) { return m.set_dbl_array(attrname, first, len, newvalues); });
}
int GRBgetcharattrarray(GRBmodel* model, const char* attrname, int first, int len, char* values) {
    return on_model(model, [&](Model& m) { return m.get_char_array(attrname, first, len, values); });
}
int GRBgetcharattrelement(GRBmodel* model, const char* attrname, int element, char* valueP) {
    return on_model(model, [&](Model& m) { return m.get_char_array(attrname, element, 1, valueP); });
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
