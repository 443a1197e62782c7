// Nothing is ever removed yet, so an id is its own solver index.
#include "model_ids.h"

#include "gurobi_model.h"

namespace orbel::gurobi {

Outcome<std::vector<int>, OperationError> solver_indices(const GurobiModel& model, IdKind kind,
                                                         std::span<const std::uint64_t> ids) {
    const std::uint64_t count = live_count(model, kind);
    std::vector<int> indices;
    indices.reserve(ids.size());
    for (const std::uint64_t id : ids) {
        if (id >= count) {
            if (kind == IdKind::Variable) return refuse(Input::Ids, UnknownVariable{id, count});
            return refuse(Input::Ids, UnknownConstraint{id, count});
        }
        indices.push_back(static_cast<int>(id));
    }
    return indices;
}

std::uint64_t live_count(const GurobiModel& model, IdKind kind) {
    return kind == IdKind::Variable ? model.variable_count() : model.constraint_count();
}

}  // namespace orbel::gurobi
