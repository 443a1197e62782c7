// The registry of live environments and models behind the C handles. Every
// handle is checked against it before use, so a NULL, freed or foreign handle
// gets 10002 rather than a crash; the lock is held only for the lookup, so
// separate environments and models work from separate threads at once.
#ifndef VELARIX_HIGHS_ENGINE_HANDLES_H
#define VELARIX_HIGHS_ENGINE_HANDLES_H

#include <memory>

#include "entry_points/guarded.h"
#include "model/environment.h"
#include "error_codes.h"
#include "model/model.h"

namespace velarix::highs {

// The environment behind `env` (one of GRBloadenv's or GRBemptyenv's, or a
// model's own), or null for any other handle.
GRBenv* live_env(const GRBenv* env);

// The model behind `model`, or null for any other handle.
Model* live_model(const GRBmodel* model);

// A new environment, registered.
GRBenv* new_env();

// Frees an environment of GRBloadenv's or GRBemptyenv's; any other handle,
// a model's own environment included, is left alone.
void free_env(GRBenv* env);

// Registers a model built in full and returns its handle: both the model and
// its own environment, or neither (a model that cannot be registered is freed).
GRBmodel* register_model(std::unique_ptr<GRBmodel> model);

// 0, or 10002 for a handle that is no live model, or 10017 for a model inside
// its own solve's callback, while HiGHS runs on it.
int free_model(GRBmodel* model);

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

}  // namespace velarix::highs

#endif
