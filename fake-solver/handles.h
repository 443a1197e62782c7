// The objects behind the handles, and the registry of live and freed ones.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "parameters.h"
#include "solver_contract.h"

struct _GRBenv {
    long long id = 0;
    GRBmodel* owner = nullptr;  // the model this is the own environment of; null for GRBloadenv ones
    fake::Params params;
    std::string error;  // why GRBloadenv or GRBstartenv failed on it, for GRBgeterrormsg
};

struct _GRBmodel {
    long long id = 0;
    std::unique_ptr<GRBenv> env;  // the model's own environment, what GRBgetenv returns
    long long cols = 0, rows = 0;
    long long cols_deleted = 0, rows_deleted = 0;  // by GRBdelvars / GRBdelconstrs, until the next update
};

namespace fake {

constexpr std::size_t kGraveyard = 4096;  // freed objects kept per kind

struct Handles {
    std::unordered_map<const GRBenv*, std::unique_ptr<GRBenv>> envs;        // live GRBloadenv envs
    std::unordered_map<const GRBmodel*, std::unique_ptr<GRBmodel>> models;  // live models
    std::unordered_map<const GRBenv*, GRBmodel*> model_envs;                // live models' own envs
    std::deque<std::unique_ptr<GRBenv>> dead_envs;                          // the graveyard
    std::deque<std::unique_ptr<GRBmodel>> dead_models;
    std::unordered_map<const void*, long long> dead_ids;
    long long next_env = 1, next_model = 1;
    long long envs_created = 0, models_created = 0, envs_freed = 0, models_freed = 0, bad_handles = 0;

    // Null when the handle is not live.
    GRBenv* live_env(const GRBenv* e);
    GRBmodel* live_model(const GRBmodel* m);
    // The old id of a freed handle still in the graveyard, or 0.
    long long dead_id(const void* h) const;

    GRBenv* new_env();
    // The model's own environment starts as a copy of the parameters of `from`.
    GRBmodel* new_model(const GRBenv& from, int numvars);
    void free_env(GRBenv* e);
    void free_model(GRBmodel* m);

    // Resets ids, counters and every live environment's parameters; live and
    // freed objects stay.
    void reset();
};

}  // namespace fake
