// A fake of the Gurobi C library for tests. It exports every entry point that
// solver_contract.h declares, required and optional, records every call as JSON,
// returns error codes a test injects, serves attribute values a test sets, and
// counts environments and models. A test drives it through the fake_* control
// API (control.cpp) and asks it for its list of entry points (entry_table.cpp).
//
// Compiled once; CMakeLists.txt links it as libfakegurobi.so and, once per entry
// point E, as libfakegurobi_without_E.so whose linker version script leaves E out
// of the exports (the code is the same; E just isn't exported).
//
// By concern: entry_table (the entry points' numbers and names), handles
// (environments and models), call_log (one call being served and its JSON
// record), faults (injected codes), attributes and parameters (the values
// served), attribute_table (the attributes the optional entry points know),
// control (the fake_* API); the entry points themselves live in
// entries_*.cpp, grouped as the header groups them. A new entry point goes into
// an entries_*.cpp file of its concern, or a new one.
//
// Conventions:
//  - Handles are heap objects, logged by id: environments 1, 2, 3... and models
//    1, 2, 3... in creation order since the last fake_reset(). A model's own
//    environment (what GRBgetenv returns) takes the next environment id too.
//  - fake_live_envs() and the env created/freed counters count only environments
//    made by GRBloadenv, never a model's own environment.
//  - A call on a handle that is NULL, freed or unknown returns 10002, counts as a
//    bad handle and has no other effect. A freed object's memory is kept for the
//    next kGraveyard frees of its kind, so a stale handle is never mistaken for
//    a new object, and the log still shows its old id.
//  - Handle checks come first, then an injected code, then the call's own checks.
//  - All state is guarded by one mutex.
#pragma once

#include <mutex>

#include "attributes.h"
#include "call_log.h"
#include "faults.h"
#include "handles.h"
#include "solver_contract.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#define FAKE_DECLARE(name, ret, params) FAKE_EXPORT ret name params;
ORBEL_SOLVER_ENTRY_POINTS(FAKE_DECLARE)
ORBEL_SOLVER_OPTIONAL_ENTRY_POINTS(FAKE_DECLARE)
#undef FAKE_DECLARE

namespace fake {

// The error codes the fake returns are the real library's (kNullArgument is
// also what a bad handle gets).
using namespace solver_contract;

struct State {
    std::mutex mu;
    long long calls = 0;
    CallLog log;
    Faults faults;
    AttributeValues attrs;
    Handles handles;
};

// Made on first use and kept while the library stays loaded, so that entry
// points called during process exit still work.
State& state();

}  // namespace fake
