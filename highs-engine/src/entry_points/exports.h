// Every entry point the contract lists (solver_contract.h), declared with the
// C calling convention and default visibility: these, and nothing else of the
// engine, are exported. Every one but GRBversion and GRBterminate, which cannot
// throw, runs its body through guarded (on_model and on_env do it for those
// that take a handle), so that no C++ exception reaches a C caller.
#ifndef VELARIX_HIGHS_ENGINE_EXPORTS_H
#define VELARIX_HIGHS_ENGINE_EXPORTS_H

#include "solver_contract.h"

#define VELARIX_ENGINE_DECLARE(name, ret, params) extern "C" __attribute__((visibility("default"))) ret name params;
ORBEL_SOLVER_ALL_ENTRY_POINTS(VELARIX_ENGINE_DECLARE)
#undef VELARIX_ENGINE_DECLARE

#endif
