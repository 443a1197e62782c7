// Adding linear constraints: one GRBaddconstr call per row, the function's
// constant moved to the right-hand side.
#include <charconv>

#include "gurobi_model.h"

namespace orbel::gurobi {
namespace {

char sense_character(ConstraintSense sense) {
    switch (sense) {
        case ConstraintSense::GreaterThan: return '>';
        case ConstraintSense::LessThan: return '<';
        case ConstraintSense::EqualTo: return '=';
    }
    return '=';
}

// "c<index>" written into a reused buffer: no allocation per row.
const char* default_name(std::uint64_t index, char (&buffer)[24]) {
    buffer[0] = 'c';
    auto end = std::to_chars(buffer + 1, buffer + sizeof buffer - 1, index).ptr;
    *end = '\0';
    return buffer;
}

}  // namespace

Outcome<std::vector<std::uint64_t>, OperationError> GurobiModel::add_rows(
    const AffineBatch& functions, const std::vector<ConstraintSet>& sets,
    const std::optional<std::vector<std::string>>& names) {
    const std::size_t count = functions.size();
    if (sets.size() != count) return refuse(Input::ConstraintSets, TooShort{sets.size(), count});
    if (names) {
        if (names->size() < count) return refuse(Input::RowNames, TooShort{names->size(), count});
        for (const std::string& name : *names) {
            if (auto nul = refuse_interior_nul(name)) return refuse(Input::RowNames, std::move(*nul));
        }
    }
    if (auto refused = check_var_ids(functions.vars)) return fail(OperationError(std::move(*refused)));

    // Every id was checked against the column count, which fits a C int.
    std::vector<int> columns(functions.vars.size());
    for (std::size_t k = 0; k < columns.size(); ++k) columns[k] = static_cast<int>(functions.vars[k]);

    const std::uint64_t base = constraints_;
    std::vector<std::uint64_t> indices;
    indices.reserve(count);
    char name_buffer[24];
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t begin = functions.starts[i];
        const std::size_t terms = functions.starts[i + 1] - begin;
        const ConstraintSet& set = sets[i];
        const double constant = functions.constants[i];
        const double rhs = constant == 0.0 ? set.bound : set.bound - constant;
        const char* name = names ? (*names)[i].c_str() : default_name(base + i, name_buffer);
        const int code = api_->GRBaddconstr(model_, static_cast<int>(terms), columns.data() + begin,
                                            const_cast<double*>(functions.coeffs.data() + begin),
                                            sense_character(set.sense), rhs, name);
        if (code != 0) {
            // Rows already passed stay in the solver and keep their indices.
            constraints_ = base + i;
            return fail(OperationError(SolverError::with_code("Failed to add constraint", code)));
        }
        indices.push_back(base + i);
    }
    constraints_ = base + count;
    return indices;
}

Outcome<std::vector<std::uint64_t>, OperationError> GurobiModel::add_constraints(
    const AffineBatch& functions, const std::vector<ConstraintSet>& sets,
    const std::optional<std::vector<std::string>>& names) {
    return add_rows(functions, sets, names);
}

Outcome<std::uint64_t, OperationError> GurobiModel::add_constraint(const AffineFunction& function,
                                                                   ConstraintSet set,
                                                                   std::optional<std::string> name) {
    AffineBatch batch;
    batch.vars.reserve(function.terms.size());
    batch.coeffs.reserve(function.terms.size());
    for (const Term& term : function.terms) {
        batch.vars.push_back(term.var);
        batch.coeffs.push_back(term.coeff);
    }
    batch.end_function(function.constant);
    std::optional<std::vector<std::string>> names;
    if (name) names = std::vector<std::string>{std::move(*name)};
    auto indices = add_rows(batch, {set}, names);
    if (!indices) return fail(std::move(indices).error());
    return indices.value().front();
}

}  // namespace orbel::gurobi
