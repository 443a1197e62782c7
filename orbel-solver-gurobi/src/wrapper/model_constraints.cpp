// Adding linear constraints: one GRBaddconstr call per row, straight from the
// batch's own arrays.
#include "gurobi_model.h"
#include "numbered_name.h"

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

bool is_sense(char sense) { return sense == '<' || sense == '>' || sense == '='; }

}  // namespace

Outcome<IndexRange, OperationError> GurobiModel::add_constraints(const RowBatch& rows,
                                                                 const std::optional<std::vector<std::string>>& names) {
    const std::size_t count = rows.size();
    // A batch whose arrays disagree would have the solver read past one of them.
    if (rows.coeffs.size() != rows.columns.size() || rows.starts.back() != rows.columns.size())
        return refuse(Input::TermVariables, TooShort{rows.coeffs.size(), rows.columns.size()});
    if (rows.senses.size() != count) return refuse(Input::ConstraintSets, TooShort{rows.senses.size(), count});
    if (rows.rhs.size() != count) return refuse(Input::ConstraintSets, TooShort{rows.rhs.size(), count});
    if (names) {
        if (names->size() < count) return refuse(Input::RowNames, TooShort{names->size(), count});
        for (const std::string& name : *names) {
            if (auto nul = refuse_interior_nul(name)) return refuse(Input::RowNames, std::move(*nul));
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
        auto columns = solver_indices(*this, IdKind::Variable, ids, Input::TermVariables);
        if (!columns) return fail(std::move(columns).error());
        translated = std::move(columns).value();
    }
    const int* columns = translated.empty() ? rows.columns.data() : translated.data();
    // Callers name a wrong sense in their own terms first; this keeps any
    // other character from reaching the solver.
    for (char sense : rows.senses) {
        if (!is_sense(sense)) return refuse(Input::ConstraintSets, UnsupportedValue{});
    }

    const std::uint64_t base = constraints_.issued();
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
            return fail(OperationError(SolverError::with_code("Failed to add constraint", code)));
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
    row.senses.push_back(sense_character(set.sense));
    row.rhs.push_back(function.constant == 0.0 ? set.bound : set.bound - function.constant);
    std::optional<std::vector<std::string>> names;
    if (name) names = std::vector<std::string>{std::move(*name)};
    auto index = add_constraints(row, names);
    if (!index) return fail(std::move(index).error());
    return index.value().first;
}

}  // namespace orbel::gurobi
