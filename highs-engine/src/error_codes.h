// The solver's error codes and limits, from the contract shared with the
// wrapper and the fake solver, under the names the engine's code uses; and the
// engine's own bound rule.
#ifndef VELARIX_HIGHS_ENGINE_ERROR_CODES_H
#define VELARIX_HIGHS_ENGINE_ERROR_CODES_H

#include "solver_contract.h"

namespace velarix::highs {

// kOk, kInvalidArgument, ..., kMaxNameLength, kGurobiInfinity.
using namespace solver_contract;

// Variable bounds at or beyond this magnitude are stored as infinite.
inline constexpr double kBoundInfinity = 1e20;

}  // namespace velarix::highs

#endif
