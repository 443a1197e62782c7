// Parameters of an environment, by name and type (parameters.cpp).
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "call.h"

using namespace fake;

namespace {

template <class T>
int get_param(Call& c, GRBenv* e, const char* paramname, PType type, T* valueP) {
    // The definition is found by name and type together; when no definition matches that pair, the
    // call fails with kUnknownParameter.
    int code = c.check();
    const ParamDef* p = find_param(paramname, type);
    if (!code && !p) code = kUnknownParameter;
    if (!code && !valueP) code = kNullArgument;
    if (!code) {
        // slot indexes the environment's per-type arrays. e is read only after every check passed.
        if constexpr (std::is_same_v<T, int>) *valueP = e->params.ints[p->slot];
        else *valueP = e->params.dbls[p->slot];
    }
    return c.done_value(code, valueP);
}

template <class T>
int set_param(Call& c, GRBenv* e, const char* paramname, PType type, const T& value) {
    // The definition is looked up even after a failure, but it is used only when code is still 0.
    int code = c.check();
    const ParamDef* p = find_param(paramname, type);
    if (!code && !p) code = kUnknownParameter;
    if constexpr (std::is_same_v<T, const char*>) {
        if (!code && !value) code = kNullArgument;
        // The text is copied into the environment's string store, so the caller's buffer may be
        // released after the call.
        if (!code) e->params.strs[p->slot] = value;
    } else if constexpr (std::is_same_v<T, int>) {
        if (!code) e->params.ints[p->slot] = value;
    } else {
        if (!code) e->params.dbls[p->slot] = value;
    }
    return c.done(code);
}

}  // namespace

int GRBgetdblparam(GRBenv* env, const char* paramname, double* valueP) {
    Call c(k_GRBgetdblparam);
    GRBenv* e = c.env("env", env);
    c.f("paramname", paramname).preset(valueP);
    // The caller's pointer is recorded first, then the shared getter fills it and finishes the
    // call.
    return get_param(c, e, paramname, PType::Dbl, valueP);
}

int GRBgetintparam(GRBenv* env, const char* paramname, int* valueP) {
    Call c(k_GRBgetintparam);
    GRBenv* e = c.env("env", env);
    c.f("paramname", paramname).preset(valueP);
    return get_param(c, e, paramname, PType::Int, valueP);
}

// Copies the value into valueP, which must hold GRB_MAX_STRLEN (512) bytes.
int GRBgetstrparam(GRBenv* env, const char* paramname, char* valueP) {
    Call c(k_GRBgetstrparam);
    GRBenv* e = c.env("env", env);
    c.f("paramname", paramname);
    int code = c.check();
    const ParamDef* p = find_param(paramname, PType::Str);
    if (!code && !p) code = kUnknownParameter;
    if (!code && !valueP) code = kNullArgument;
    // value aliases the caller's buffer, so done_value receives the copied text in the same
    // pointer-to-value form the other getters pass.
    const char* value = valueP;
    if (!code) {
        const std::string& v = e->params.strs[p->slot];
        // The copy is cut to leave room for the terminator. With the 512-byte limit noted above, a
        // 600-character value copies 511 bytes, then a NUL.
        std::size_t n = std::min(v.size(), kMaxStrLen - 1);
        std::memcpy(valueP, v.data(), n);
        valueP[n] = '\0';
    }
    return c.done_value(code, &value);
}

int GRBsetdblparam(GRBenv* env, const char* paramname, double value) {
    Call c(k_GRBsetdblparam);
    GRBenv* e = c.env("env", env);
    c.f("paramname", paramname).f("value", value);
    return set_param(c, e, paramname, PType::Dbl, value);
}

int GRBsetintparam(GRBenv* env, const char* paramname, int value) {
    Call c(k_GRBsetintparam);
    GRBenv* e = c.env("env", env);
    c.f("paramname", paramname).f("value", value);
    return set_param(c, e, paramname, PType::Int, value);
}

int GRBsetstrparam(GRBenv* env, const char* paramname, const char* value) {
    Call c(k_GRBsetstrparam);
    GRBenv* e = c.env("env", env);
    c.f("paramname", paramname).f("value", value);
    // A null value for a known name is refused with kNullArgument before anything is stored.
    return set_param(c, e, paramname, PType::Str, value);
}

// Recorded only: stores nothing and accepts any name.
int GRBsetparam(GRBenv* env, const char* paramname, const char* value) {
    Call c(k_GRBsetparam);
    // The environment is only recorded; no parameter table is touched.
    c.env("env", env);
    c.f("paramname", paramname).f("value", value);
    return c.done(c.check());
}
