/*
 * Wires the callback entry points: the two setters resolve a model handle through on_model, while
 * the GRBcb calls carry only cbdata, so they run under guarded and pass it as is to
 * CallbackSession's static functions, which do all the work.
 */
#include "entry_points/exports.h"
#include "entry_points/handles.h"

using namespace velarix::highs;

// Callbacks. The cb entry points take the cbdata of the callback call running
// on the caller's thread and nothing else.
int GRBsetcallbackfunc(GRBmodel* model, int (*cb)(GRBmodel*, void*, int, void*), void* usrdata) {
    // The model handle itself is stored beside cb and usrdata, matching the GRBmodel* that cb's
    // signature takes as its first argument.
    return on_model(model, [&](Model& m) { return m.set_callback(model, cb, usrdata); });
}
int GRBsetlogcallbackfunc(GRBmodel* model, int (*cb)(char*, void*), void* logdata) {
    return on_model(model, [&](Model& m) { return m.set_log_callback(cb, logdata); });
}
// There is no handle lookup here: whether cbdata belongs to a running callback is left to
// CallbackSession.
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

