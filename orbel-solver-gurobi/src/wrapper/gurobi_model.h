// Owning handle of a solver model, and every operation on it.
//
// Operations that take arguments check all of them before the first solver
// call, so a refused call leaves the model, its counters and the solver
// untouched; a refusal names the input at fault and the fault.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "attribute_values.h"
#include "gurobi_api.h"
#include "gurobi_env.h"
#include "model_changes.h"
#include "model_ids.h"
#include "model_types.h"
#include "nul_text.h"
#include "outcome.h"
#include "solver_error.h"
#include "sparse_matrix.h"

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

    // Ids handed out so far (removed ones included): the next id of each kind.
    std::uint64_t variable_count() const noexcept { return variables_.issued(); }
    std::uint64_t constraint_count() const noexcept { return constraints_.issued(); }

    // Variables (one solver call per batch), with their objective
    // coefficients where `objective` is given.
    Outcome<IndexRange, OperationError> add_variables(
        std::uint64_t n, std::optional<VariableNames> names, std::optional<std::vector<char32_t>> vtypes,
        std::optional<BoundValues> lbs, std::optional<BoundValues> ubs,
        std::optional<BoundValues> objective = std::nullopt);
    Outcome<VarId, OperationError> add_variable(std::optional<std::string> name, std::optional<char32_t> vtype,
                                                std::optional<double> lb, std::optional<double> ub);

    // Linear constraints (one solver call per row).
    Outcome<IndexRange, OperationError> add_constraints(const RowBatch& rows,
                                                        const std::optional<std::vector<std::string>>& names);
    Outcome<std::uint64_t, OperationError> add_constraint(const AffineFunction& function, ConstraintSet set,
                                                          std::optional<std::string> name);

    // The matrix path (model_matrix.cpp): a whole batch in one solver call.
    // Rows of a sparse matrix, one sense and right-hand side per row (or one
    // for all), named by the solver itself when `names` is absent. The
    // batch call adds every row or none: a refused one leaves the model and
    // its counter as they were.
    Outcome<IndexRange, OperationError> add_constraint_matrix(SparseMatrix matrix, SenseValues senses,
                                                              BoundValues rhs,
                                                              std::optional<std::vector<std::string>> names);
    // Sets the parts of the objective given and leaves the others: the
    // coefficients of `ids` (of every variable in id order when absent), the
    // constant, the direction.
    Outcome<Done, OperationError> set_objective_parts(std::optional<std::vector<double>> coefficients,
                                                      const std::optional<std::vector<std::uint64_t>>& ids,
                                                      std::optional<double> constant, std::optional<bool> maximise);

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
    // The objective value of the current solution; nothing without one, also
    // where the solver reads an infinity for a solve that found no solution
    // (stopped by a limit or an interrupt).
    std::optional<double> objective_value() const;

    // Stable ids (model_ids.cpp): the solver's current index of each id, in
    // order. An id never handed out or since removed is refused as `input`.
    Outcome<std::vector<int>, OperationError> variable_indices(std::span<const std::uint64_t> ids,
                                                               Input input) const;
    Outcome<std::vector<int>, OperationError> constraint_indices(std::span<const std::uint64_t> ids,
                                                                 Input input) const;

    // Changes (model_changes.cpp). Each checks every value first and makes
    // one solver call; the solver applies it at its next update, as it does
    // every change. A refused or failed change leaves the model as it was.
    // One value per id; the attribute comes from settable_attribute().
    Outcome<Done, OperationError> set_attribute(const SettableAttribute& attribute, std::span<const std::uint64_t> ids,
                                                AttributeValues values);
    // Coefficient k of row constraint_ids[k] and column variable_ids[k]; a zero removes it.
    Outcome<Done, OperationError> set_coefficients(std::span<const std::uint64_t> constraint_ids,
                                                   std::span<const std::uint64_t> variable_ids,
                                                   std::vector<double> values);
    // Their ids are refused from now on; others keep naming what they named.
    Outcome<Done, OperationError> remove_variables(std::span<const std::uint64_t> ids) {
        return remove(Element::Variable, ids);
    }
    Outcome<Done, OperationError> remove_constraints(std::span<const std::uint64_t> ids) {
        return remove(Element::Constraint, ids);
    }

    // Reading results and attributes, the infeasible subsystem, model files.
    // Each needs an optional entry point; a library without it gets
    // MissingEntryPoint and nothing else happens.
    //
    // Reads the model file at `path` (its kind from the extension) into a new
    // model in `env`, named `name` when given, whose ids then number what the
    // file holds. The holder of the environment is released before
    // returning, as by create().
    static Outcome<GurobiModel, OperationError> read(std::shared_ptr<GurobiEnv> env, const std::string& path,
                                                     const std::optional<std::string>& name);
    // The type of attribute `name` and what it belongs to; names match as the solver matches them.
    Outcome<AttributeInfo, OperationError> attribute_info(const std::string& name) const;
    // A model attribute's value, or nothing when the solver has none now.
    Outcome<std::optional<AttributeScalar>, OperationError> model_attribute(const std::string& name) const;
    // A variable or constraint attribute of the elements with these ids (all
    // of them when absent), in one solver call.
    Outcome<ElementValues, OperationError> element_attribute(
        Element kind, const std::string& name, const std::optional<std::vector<std::uint64_t>>& ids) const;
    // The same for a numeric attribute, as doubles; when `length` is given,
    // the read must cover exactly that many elements.
    Outcome<std::vector<double>, OperationError> element_reals(Element kind, const std::string& name,
                                                              const std::optional<std::vector<std::uint64_t>>& ids,
                                                              std::optional<std::size_t> length) const;
    Outcome<Done, OperationError> compute_iis();
    // Writes the model (or, for a solution file, its solution) to `path`,
    // the kind from the extension. Written beside it under a temporary name
    // and moved into place, so that a failure leaves no partial file.
    Outcome<Done, OperationError> write(const std::string& path) const;

private:
    GurobiModel(SharedApi api, GRBmodel* model) noexcept : api_(std::move(api)), model_(model) {}


    Outcome<Done, OperationError> remove(Element element, std::span<const std::uint64_t> ids);
    // The solver has applied its pending changes: removed ids' places close up.
    void update_applied();

    // What a bulk read of `ids` (every live id when absent) covers.
    Outcome<BulkSelection, OperationError> bulk_selection(Element kind,
                                                          const std::optional<std::vector<std::uint64_t>>& ids) const;
    // Attribute `name`, refused unless it belongs to `kind`.
    Outcome<AttributeInfo, OperationError> element_attribute_info(Element kind, const std::string& name) const;
    // One bulk read, by range or by list as `selection` says.
    Outcome<ElementValues, OperationError> read_elements(AttributeType type, const std::string& name,
                                                         BulkSelection& selection) const;
    // Whether `objective`, an ObjVal the solver gave, stands for no solution:
    // an infinity while the solver counts no solution.
    bool solution_missing(double objective) const;
    // A failed call's code with the library's words for it.
    SolverCode solver_code(int code) const;

    SharedApi api_;
    GRBmodel* model_;
    IdMap variables_;
    IdMap constraints_;
};

}  // namespace orbel::gurobi
