// Environments and models: creation, lookup and release.
#include "call.h"

using namespace fake;

// check is never called, so injected codes do not affect this call; null out-pointers are skipped.
void GRBversion(int* major, int* minor, int* technical) {
    Call c(k_GRBversion);
    if (major) *major = 14;
    if (minor) *minor = 0;
    if (technical) *technical = 0;
    c.f("result", nullptr).finish();
}

int GRBstartenv(GRBenv* env) {
    Call c(k_GRBstartenv);
    GRBenv* e = c.env("env", env);
    const int code = c.check();
    // The message is kept on the environment, and GRBgeterrormsg prefers it over the last recorded
    // failure.
    if (code != 0 && e != nullptr) e->error = "fake: GRBstartenv returned " + std::to_string(code);
    return c.done(code);
}

int GRBloadenv(GRBenv** envP, const char* logfilename) {
    Call c(k_GRBloadenv);
    c.f("logfilename", logfilename);
    // Without a place to put it, no environment is made and the call fails at once.
    if (!envP) return c.f("envP_was_null", nullptr).f("env", nullptr).done(kNullArgument);
    c.f("envP_was_null", *envP == nullptr);
    *envP = c.s().handles.new_env();  // even when the call fails, like the real library
    const int code = c.check();
    if (code != 0) (*envP)->error = "fake: GRBloadenv returned " + std::to_string(code);
    return c.id("env", *envP).done(code);
}

void GRBfreeenv(GRBenv* env) {
    Call c(k_GRBfreeenv);
    GRBenv* e = c.env("env", env);
    // An environment that belongs to a model is marked bad here, so handles_ok fails and the
    // environment is not freed.
    if (e && e->owner) c.bad();  // a model's own environment goes with its model
    bool ok = c.handles_ok();
    if (ok) c.s().handles.free_env(e);
    c.f("freed", ok).f("result", nullptr).finish();
}

GRBenv* GRBgetenv(GRBmodel* model) {
    Call c(k_GRBgetenv);
    GRBmodel* m = c.model("model", model);
    // The model's environment is read only when the check passes; otherwise the result is null.
    GRBenv* e = c.check() ? nullptr : m->env.get();
    c.id("result", e).finish();
    return e;
}

int GRBnewmodel(GRBenv* env, GRBmodel** modelP, const char* name, int numvars, double* obj,
                double* lb, double* ub, char* vtype, char** varnames) {
    Call c(k_GRBnewmodel);
    GRBenv* e = c.env("env", env);
    c.f("name", name).f("numvars", numvars).arr("obj", obj, numvars).arr("lb", lb, numvars);
    c.arr("ub", ub, numvars).arr("vtype", vtype, numvars, as_int).arr("varnames", varnames, numvars);
    // The check runs before modelP and numvars are tested, so a check failure takes priority over
    // both.
    int code = c.check();
    if (!code && !modelP) code = kNullArgument;
    if (!code && numvars < 0) code = kInvalidArgument;
    // e is dereferenced only when every check passed.
    GRBmodel* m = code ? nullptr : c.s().handles.new_model(*e, numvars);
    // On failure *modelP is set to null, so the caller never sees a stale handle.
    if (modelP) *modelP = m;
    return c.id("model", m).id("model_env", m ? m->env.get() : nullptr).done(code);
}

int GRBfreemodel(GRBmodel* model) {
    Call c(k_GRBfreemodel);
    GRBmodel* m = c.model("model", model);
    int code = c.check();
    // The model is released only when the check passes; a failed call leaves it live.
    if (!code) c.s().handles.free_model(m);
    return c.done(code);
}
