// Update, optimisation and the two result readers.
#include <cmath>
#include <limits>

#include "gurobi_model.h"

namespace orbel::gurobi {
namespace {

// Solver status codes that have a kind of their own; every other code is Other.
TerminationStatus termination_status(int status) {
    switch (status) {
        case 2: return TerminationStatus::Optimal;
        case 3: return TerminationStatus::Infeasible;
        case 5: return TerminationStatus::Unbounded;
        case 13: return TerminationStatus::Suboptimal;
        default: return TerminationStatus::Other;
    }
}

}  // namespace

Outcome<Done, SolverError> GurobiModel::update() {
    if (int code = api_->GRBupdatemodel(model_); code != 0)
        return fail(SolverError::with_code("Failed to update model", code));
    update_applied();
    return Done{};
}

Outcome<TerminationStatus, SolverError> GurobiModel::optimize() {
    if (int code = api_->GRBoptimize(model_); code != 0) {
        // The solver updates before it solves, so a failed solve may or may
        // not have applied pending removals: an update settles which.
        if ((variables_.removals_pending() || constraints_.removals_pending()) && api_->GRBupdatemodel(model_) == 0)
            update_applied();
        return fail(SolverError::with_code("Gurobi optimization failed", code));
    }
    update_applied();
    int status = 0;
    if (api_->GRBgetintattr(model_, "Status", &status) != 0) return fail(SolverError{"Failed to get status"});
    return termination_status(status);
}

void GurobiModel::terminate() const noexcept {
    // Two loads and the library's call: nothing here allocates or locks.
    if (const auto entry = api_->GRBterminate) entry(model_);
}

std::optional<double> GurobiModel::variable_value(VarId id) const {
    // An id past the last variable would otherwise be cut to some other column.
    const IdLookup column = variables_.find(id);
    if (!std::holds_alternative<int>(column)) return std::nullopt;
    double value = 0.0;
    if (api_->GRBgetdblattrelement(model_, "X", std::get<int>(column), &value) != 0) return std::nullopt;
    return value;
}

bool GurobiModel::solution_missing(double objective) const {
    // A finite objective value is a solution's; only an infinity needs asking.
    if (std::isfinite(objective)) return false;
    int count = 0;
    return api_->GRBgetintattr(model_, "SolCount", &count) == 0 && count == 0;
}

std::optional<double> GurobiModel::objective_value() const {
    double value = 0.0;
    if (api_->GRBgetdblattr(model_, "ObjVal", &value) != 0 || solution_missing(value)) return std::nullopt;
    return value;
}

}  // namespace orbel::gurobi
