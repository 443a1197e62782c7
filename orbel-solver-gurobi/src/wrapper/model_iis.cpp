// The irreducible infeasible subsystem: computed by the solver, then read
// through the IIS attributes of the variables and constraints.
#include "gurobi_model.h"

namespace orbel::gurobi {

Outcome<Done, OperationError> GurobiModel::compute_iis() {
    if (api_->GRBcomputeIIS == nullptr) return fail(OperationError(MissingEntryPoint{"GRBcomputeIIS"}));
    if (auto applied = apply_pending_removals(); !applied) return fail(std::move(applied).error());
    if (const int code = api_->GRBcomputeIIS(model_); code != 0) return fail(OperationError(solver_code(code)));
    return Done{};
}

}  // namespace orbel::gurobi
