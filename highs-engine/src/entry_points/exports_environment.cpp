// Environments and their parameters.
#include "entry_points/exports.h"
#include "entry_points/handles.h"
#include "model/parameters.h"

using namespace velarix::highs;

namespace {

// The version whose documented behaviour the engine follows.
constexpr int kVersion[3] = {14, 0, 0};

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

void GRBfreeenv(GRBenv* env) { free_env(env); }

GRBenv* GRBgetenv(GRBmodel* model) {
    GRBenv* env = nullptr;
    guarded([&] {
        if (live_model(model) != nullptr) env = &model->env;
        return kOk;
    });
    return env;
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

// 1 integer, 2 double, 3 string; -1 for an unknown name or handle.
int GRBgetparamtype(GRBenv* env, const char* paramname) {
    int type = -1;
    on_env(env, [&](Parameters&) {
        type = parameter_type(paramname);
        return kOk;
    });
    return type;
}
