// Adding linear constraints: one GRBaddconstr call per row, straight from the
// batch's own arrays.
#include "gurobi_model.h"
#include "numbered_name.h"

namespace orbel::gurobi {

Outcome<IndexRange, OperationError> GurobiModel::add_constraints(const RowBatch& rows,
                                                                 const std::optional<std::vector<std::string>>& names) {
    const std::size_t count = rows.size();
    if (names) {
        if (names->size() < count) return refuse(Input::RowNames, TooShort{names->size(), count});
        for (const std::string& name : *names) {
            if (auto nul = refuse_interior_nul(name)) return refuse(Input::RowNames, std::move(*nul));
        }
        // Refused here, not by the solver at that row after the rows before it were added.
        for (std::size_t i = 0; i < count; ++i) {
            if ((*names)[i].size() > solver_contract::kMaxNameLength)
                return refuse(Input::RowNames, NameTooLong{i, (*names)[i].size(), solver_contract::kMaxNameLength});
        }
    }
    if (rows.unknown) return refuse(Input::TermVariables, UnknownVariable{*rows.unknown, rows.column_count});
    // A batch read while the model had more columns than now would hand the
    // solver columns it lacks; read against fewer, it only refused more.
    const std::uint64_t issued = variables_.issued();
    if (rows.column_count > issued) {
        for (int column : rows.columns) {
            if (static_cast<std::uint64_t>(column) >= issued)
                return refuse(Input::TermVariables, UnknownVariable{static_cast<VarId>(column), issued});
        }
    }
    // The batch holds ids; once anything was removed they differ from the solver's columns.
    std::vector<int> translated;
    if (!variables_.identity()) {
        const std::vector<std::uint64_t> ids(rows.columns.begin(), rows.columns.end());
        auto columns = variable_indices(ids, Input::TermVariables);
        if (!columns) return fail(std::move(columns).error());
        translated = std::move(columns).value();
    }
    const int* columns = translated.empty() ? rows.columns.data() : translated.data();

    const std::uint64_t base = constraints_.issued();
    constraints_.reserve_additions(count);
    // "c<index>" for rows without a name, in one reused buffer.
    NumberedName default_name("c", base);
    for (std::size_t i = 0; i < count; ++i, default_name.next()) {
        const std::size_t begin = rows.starts[i];
        const char* name = names ? (*names)[i].c_str() : default_name.c_str();
        const int code = api_->GRBaddconstr(model_, static_cast<int>(rows.starts[i + 1] - begin),
                                            const_cast<int*>(columns + begin),
                                            const_cast<double*>(rows.coeffs.data() + begin), rows.senses[i],
                                            rows.rhs[i], name);
        if (code != 0) {
            // Rows already passed stay in the solver and keep their indices.
            constraints_.add(i);
            return fail(OperationError(SolverRefusal{"a row", code, i, base}));
        }
    }
    constraints_.add(count);
    return IndexRange{base, count};
}

Outcome<std::uint64_t, OperationError> GurobiModel::add_constraint(const AffineFunction& function,
                                                                   ConstraintSet set,
                                                                   std::optional<std::string> name) {
    RowBatch row(variables_.issued());
    row.columns.reserve(function.terms.size());
    row.coeffs.reserve(function.terms.size());
    for (const Term& term : function.terms) {
        row.columns.push_back(row.column(term.var));
        row.coeffs.push_back(term.coeff);
    }
    row.end_row();
    row.senses.push_back(static_cast<char>(set.sense));
    row.rhs.push_back(right_hand_side(set.bound, function.constant));
    std::optional<std::vector<std::string>> names;
    if (name) names = std::vector<std::string>{std::move(*name)};
    auto index = add_constraints(row, names);
    if (!index) {
        OperationError error = std::move(index).error();
        // One constraint is no batch: the solver refused the constraint itself.
        if (auto* refused = std::get_if<SolverRefusal>(&error)) *refused = SolverRefusal::whole("the constraint", refused->code);
        return fail(std::move(error));
    }
    return index.value().first;
}

}  // namespace orbel::gurobi
