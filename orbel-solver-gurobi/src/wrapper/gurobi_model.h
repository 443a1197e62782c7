// Owning handle of a solver model, and every operation on it.
//
// Operations that take arguments check all of them before the first solver
// call, so a refused call leaves the model, its counters and the solver
// untouched; a refusal names the input at fault and the fault.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gurobi_api.h"
#include "gurobi_env.h"
#include "model_types.h"
#include "nul_text.h"
#include "outcome.h"
#include "solver_error.h"

namespace orbel::gurobi {

// Why a model could not be created: the solver's refusal as text, or a name
// that cannot cross as a NUL-terminated text.
using ModelCreationError = std::variant<std::string, InteriorNul>;

class GurobiModel {
public:
    // Creates an empty model named `name` (or "model") in `env`. The holder of
    // the environment is released before returning, on every path; when it was
    // the last one the environment is freed right after the model exists.
    static Outcome<GurobiModel, ModelCreationError> create(std::shared_ptr<GurobiEnv> env,
                                                           std::optional<std::string> name);

    GurobiModel(GurobiModel&& other) noexcept;
    GurobiModel& operator=(GurobiModel&& other) noexcept;
    GurobiModel(const GurobiModel&) = delete;
    GurobiModel& operator=(const GurobiModel&) = delete;
    // Frees the solver model, then releases the library share.
    ~GurobiModel();

    std::uint64_t variable_count() const noexcept { return variables_; }
    std::uint64_t constraint_count() const noexcept { return constraints_; }

    // Variables (one solver call per batch).
    Outcome<IndexRange, OperationError> add_variables(
        std::uint64_t n, std::optional<VariableNames> names, std::optional<std::vector<char32_t>> vtypes,
        std::optional<BoundValues> lbs, std::optional<BoundValues> ubs);
    Outcome<VarId, OperationError> add_variable(std::optional<std::string> name, std::optional<char32_t> vtype,
                                                std::optional<double> lb, std::optional<double> ub);

    // Linear constraints (one solver call per row).
    Outcome<IndexRange, OperationError> add_constraints(const RowBatch& rows,
                                                        const std::optional<std::vector<std::string>>& names);
    Outcome<std::uint64_t, OperationError> add_constraint(const AffineFunction& function, ConstraintSet set,
                                                          std::optional<std::string> name);

    // Replaces the whole objective: coefficients, constant and direction.
    Outcome<Done, OperationError> set_objective(const AffineFunction& function, bool maximise);

    Outcome<Done, OperationError> set_optimizer_attribute(const OptimizerAttribute& key,
                                                          const AttributeValue& value);
    Outcome<Done, SolverError> update();
    Outcome<TerminationStatus, SolverError> optimize();
    // Whether the library can stop a running optimize() on request.
    bool can_terminate() const noexcept { return api_->GRBterminate != nullptr; }
    // Asks a running optimize() to stop soon; it then ends with the solver's
    // interrupted status. Async-signal-safe and callable from any thread; does
    // nothing when the library cannot terminate.
    void terminate() const noexcept;
    std::optional<double> variable_value(VarId id) const;
    std::optional<double> objective_value() const;

private:
    GurobiModel(SharedApi api, GRBmodel* model) noexcept : api_(std::move(api)), model_(model) {}


    // Refuses ids that name no variable of this model, so every id that reaches
    // the solver is one of its columns and fits a C int.
    std::optional<Refusal> check_var_ids(const std::vector<VarId>& ids) const;

    SharedApi api_;
    GRBmodel* model_;
    std::uint64_t variables_ = 0;
    std::uint64_t constraints_ = 0;
};

}  // namespace orbel::gurobi
