// From the ids the module hands out to the solver's current indices. An id
// names the same variable or constraint for the life of the model; the
// solver's index of it is what a call passes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model_types.h"
#include "outcome.h"

namespace orbel::gurobi {

class GurobiModel;

enum class IdKind { Variable, Constraint };

// The solver index of each id, in order, or the refusal (Input::Ids) of the
// first id that names nothing of this model.
Outcome<std::vector<int>, OperationError> solver_indices(const GurobiModel& model, IdKind kind,
                                                         std::span<const std::uint64_t> ids);

// How many variables or constraints the model has: a read of all of them
// covers solver indices 0 to this count, in the order of their ids.
std::uint64_t live_count(const GurobiModel& model, IdKind kind);

}  // namespace orbel::gurobi
