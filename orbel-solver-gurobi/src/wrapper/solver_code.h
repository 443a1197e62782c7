// A failed solver call as the wrapper reports it: the code, and the library's
// own words for it when it offers them.
#pragma once

#include "gurobi_api.h"
#include "model_types.h"

namespace orbel::gurobi {

// `env` is where the library recorded the error: the model's own environment
// for a call on a model. The words are copied at once, before the next call
// can replace them.
inline SolverCode solver_code_of(const GurobiApi& api, GRBenv* env, int code) {
    SolverCode failure{code, {}};
    if (api.GRBgeterrormsg != nullptr && env != nullptr) {
        if (const char* words = api.GRBgeterrormsg(env); words != nullptr) failure.words = words;
    }
    return failure;
}

}  // namespace orbel::gurobi
