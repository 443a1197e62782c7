// The matrix path: the rows of a sparse matrix in one GRBaddconstrs call, and
// the objective's parts without a call per term.
#include <cmath>
#include <string>

#include "gurobi_model.h"

namespace orbel::gurobi {
namespace {

// Example: a 3-entry senses list against 2 rows expects "the matrix has 2 rows", and one row gives
// the singular.
ArrayLengthDiffers not_one_per_row(std::size_t length, std::size_t rows) {
    return {nullptr, length, "the matrix has " + std::to_string(rows) + (rows == 1 ? " row" : " rows")};
}

// The position of the first NaN, so {1, NaN, NaN} gives NotANumber{1}.
std::optional<Fault> first_nan(const std::vector<double>& values) {
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (std::isnan(values[k])) return NotANumber{k};
    }
    return std::nullopt;
}

}  // namespace

Outcome<IndexRange, OperationError> GurobiModel::add_constraint_matrix(SparseMatrix matrix, SenseValues senses,
                                                                       BoundValues rhs,
                                                                       std::optional<std::vector<std::string>> names) {
    // The bound passed is the count of issued ids, as the matrix's columns are ids rather than
    // solver indices.
    auto gathered = compressed_rows(std::move(matrix), variables_.issued());
    if (!gathered) return refuse(Input::Matrix, std::move(gathered).error());
    MatrixRows& rows = gathered.value();
    const std::size_t count = rows.size();

    std::vector<char> row_senses;
    if (auto* each = std::get_if<std::vector<char>>(&senses)) {
        if (each->size() != count) return refuse(Input::Senses, not_one_per_row(each->size(), count));
        row_senses = std::move(*each);
    } else {
        // A single sense is repeated for every row.
        row_senses.assign(count, std::get<char>(senses));
    }
    // Only a per-row list can mismatch; a single value is spread to count entries by bound_array.
    if (auto* each = std::get_if<std::vector<double>>(&rhs); each && each->size() != count)
        return refuse(Input::RightHandSides, not_one_per_row(each->size(), count));
    std::vector<double> bounds = bound_array(std::move(rhs), count, 0.0);
    if (auto fault = first_nan(bounds)) return refuse(Input::RightHandSides, std::move(*fault));
    std::vector<char*> name_pointers;
    if (names) {
        if (names->size() != count) return refuse(Input::RowNames, not_one_per_row(names->size(), count));
        name_pointers.reserve(count);
        for (std::string& name : *names) {
            if (auto nul = refuse_interior_nul(name)) return refuse(Input::RowNames, std::move(*nul));
            // The pointers point into names, whose strings stay in place until the solver call
            // below.
            name_pointers.push_back(name.data());
        }
    }
    // The matrix holds ids; once anything was removed they differ from the solver's columns.
    if (!variables_.identity()) {
        // Every input check above runs first, so a removed or unknown id refuses the whole matrix
        // before the solver sees it.
        const std::vector<std::uint64_t> ids(rows.columns.begin(), rows.columns.end());
        auto columns = variable_indices(ids, Input::Matrix);
        if (!columns) return fail(std::move(columns).error());
        rows.columns = std::move(columns).value();
    }

    const std::uint64_t base = constraints_.issued();
    // An empty matrix reports the next id with count 0 and makes no solver call.
    if (count == 0) return IndexRange{base, 0};
    // Reserved before the call so that add, after the solver has taken the rows, cannot fail to
    // allocate.
    constraints_.reserve_additions(count);
    const int code = api_->GRBaddconstrs(model_, static_cast<int>(count), static_cast<int>(rows.values.size()),
                                         rows.starts.data(), rows.columns.data(), rows.values.data(),
                                         row_senses.data(), bounds.data(), names ? name_pointers.data() : nullptr);
    // The call adds all of its rows or none: no index is used up by a refusal.
    if (code != 0) return fail(OperationError(SolverRefusal::whole("the rows", code)));
    // The new rows take ids base to base + count - 1: base 4 and 3 rows give 4, 5 and 6.
    constraints_.add(count);
    return IndexRange{base, count};
}

// Applies the coefficients, then the constant, then the sense, each only when given. A later
// refusal or failure returns with the earlier parts already in the solver.
Outcome<Done, OperationError> GurobiModel::set_objective_parts(std::optional<std::vector<double>> coefficients,
                                                               const std::optional<std::vector<std::uint64_t>>& ids,
                                                               std::optional<double> constant,
                                                               std::optional<bool> maximise) {
    const auto failed = [](const char* attribute, int code) {
        return fail(OperationError(SolverRefusal::whole("the objective's " + std::string(attribute), code)));
    };
    if (coefficients) {
        // With explicit ids, each coefficient pairs with the id at its position.
        if (ids && coefficients->size() != ids->size())
            return refuse(Input::ObjectiveCoefficients,
                          LengthDiffers{coefficients->size(), ids->size(), Input::VariableIds});
        auto selection = bulk_selection(Element::Variable, ids);
        if (!selection) return fail(std::move(selection).error());
        const std::size_t count = selection.value().count;
        // Also covers the case without ids, where the selection's count sets the length.
        if (coefficients->size() != count) {
            return refuse(Input::ObjectiveCoefficients,
                          ArrayLengthDiffers{nullptr, coefficients->size(),
                                             "the model has " + std::to_string(count) + " variables"});
        }
        if (auto fault = first_nan(*coefficients)) return refuse(Input::ObjectiveCoefficients, std::move(*fault));
        auto& indices = selection.value().indices;
        // Checked before any call, so a missing entry point changes nothing.
        if (indices && api_->GRBsetdblattrlist == nullptr)
            return fail(OperationError(MissingEntryPoint{"GRBsetdblattrlist"}));
        if (count != 0) {
            // Without indices the coefficients go to columns 0 to count - 1 in one array call.
            const int code = indices ? api_->GRBsetdblattrlist(model_, "Obj", static_cast<int>(count), indices->data(),
                                                               coefficients->data())
                                     : api_->GRBsetdblattrarray(model_, "Obj", 0, static_cast<int>(count),
                                                                coefficients->data());
            if (code != 0) return failed("Obj", code);
        }
    }
    if (constant) {
        // A NaN constant is reported at position 0 of the objective coefficients input.
        if (std::isnan(*constant)) return refuse(Input::ObjectiveCoefficients, NotANumber{0});
        if (int code = api_->GRBsetdblattr(model_, "ObjCon", *constant); code != 0) return failed("ObjCon", code);
    }
    if (maximise) {
        // The solver's sense codes: -1 maximises, 1 minimises.
        if (int code = api_->GRBsetintattr(model_, "ModelSense", *maximise ? -1 : 1); code != 0)
            return failed("ModelSense", code);
    }
    return Done{};
}

}  // namespace orbel::gurobi
