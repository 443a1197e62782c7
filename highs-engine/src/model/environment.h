// What the opaque solver handles are: an environment holds parameters; a model
// holds its own copy of its environment and the engine's model.
#ifndef VELARIX_HIGHS_ENGINE_ENVIRONMENT_H
#define VELARIX_HIGHS_ENGINE_ENVIRONMENT_H

#include <string>

#include "model/parameters.h"

struct _GRBenv {
    velarix::highs::Parameters params;  // knows whether the environment has started
    // Why the environment could not start, for GRBgeterrormsg.
    std::string error_message;
};

#endif
