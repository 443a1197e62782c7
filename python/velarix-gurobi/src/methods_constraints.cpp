// Model.add_constraint and Model.add_constraints.
#include "binding/buffer.h"
#include "binding/convert.h"
#include "function_arguments.h"
#include "messages.h"
#include "model_methods.h"

namespace velarix {
namespace {

using namespace orbel::gurobi;

bool value_error(const std::string& message) {
    PyErr_SetString(PyExc_ValueError, message.c_str());
    return false;
}

std::optional<ConstraintSense> sense_of(char32_t character) {
    switch (character) {
        case U'<': return ConstraintSense::LessThan;
        case U'=': return ConstraintSense::EqualTo;
        case U'>': return ConstraintSense::GreaterThan;
        default: return std::nullopt;
    }
}

bool invalid_sense() { return value_error("Invalid sense character"); }

// fs_vars as one 2-D buffer of ids: rows of equal length.
buffer::Read read_id_rows(const Converter& vars, PyObject* fs_vars, AffineBatch& batch) {
    buffer::Shape shape;
    const auto read = buffer::append_ids(vars, fs_vars, 2, batch.vars, shape);
    if (read != buffer::Read::Appended) return read;
    batch.starts.reserve(shape.rows + 1);
    for (std::size_t row = 1; row <= shape.rows; ++row) batch.starts.push_back(row * shape.columns);
    return read;
}

// fs_coeffs as one 2-D buffer of reals, taken only when it fits the rows
// exactly; any mismatch is left to the element path, which names it.
buffer::Read read_real_rows(PyObject* fs_coeffs, AffineBatch& batch) {
    const std::size_t rows = batch.starts.size() - 1;
    buffer::Shape shape;
    const auto read = buffer::append_reals(fs_coeffs, 2, batch.coeffs, shape);
    if (read != buffer::Read::Appended) return read;
    bool fits = shape.rows == rows;
    for (std::size_t row = 0; fits && row < rows; ++row)
        fits = batch.starts[row + 1] - batch.starts[row] == shape.columns;
    if (fits) return read;
    batch.coeffs.clear();
    return buffer::Read::NotApplicable;
}

// fs_vars and fs_coeffs into one flat batch; each inner list is read once.
bool convert_batch(const Converter& vars, PyObject* fs_vars, const Converter& coeffs, PyObject* fs_coeffs,
                   AffineBatch& batch) {
    switch (read_id_rows(vars, fs_vars, batch)) {
        case buffer::Read::Failed: return false;
        case buffer::Read::Appended: break;
        case buffer::Read::NotApplicable:
            batch.starts.reserve(Converter::length_hint(fs_vars) + 1);
            if (!vars.for_each_element(fs_vars, [&](PyObject* row) {
                    if (!vars.id_list(row, batch.vars)) return false;
                    batch.starts.push_back(batch.vars.size());
                    return true;
                }))
                return false;
    }
    const std::size_t rows = batch.starts.size() - 1;
    switch (read_real_rows(fs_coeffs, batch)) {
        case buffer::Read::Failed: return false;
        case buffer::Read::Appended: return true;
        case buffer::Read::NotApplicable: break;
    }
    batch.coeffs.reserve(batch.vars.size());
    std::size_t seen = 0;
    if (!coeffs.for_each_element(fs_coeffs, [&](PyObject* values) {
            const std::size_t row = seen++;
            if (row >= rows) return true;  // the count is refused below, with both lengths
            if (!coeffs.real_list(values, batch.coeffs)) return false;
            const std::size_t expected = batch.starts[row + 1] - batch.starts[row];
            const std::size_t got = batch.coeffs.size() - batch.starts[row];
            if (got == expected) return true;
            return value_error("argument '" + std::string(coeffs.argument()) + "': entry " + std::to_string(row) +
                               " holds " + std::to_string(got) + " coefficients but " + vars.argument() + "[" +
                               std::to_string(row) + "] holds " + std::to_string(expected) + " variables");
        }))
        return false;
    return same_length(coeffs.argument(), seen, vars.argument(), rows);
}

}  // namespace

PyObject* add_constraint(GurobiModel& model, const Arguments<6>& a) {
    AffineFunction function;
    char32_t sense = 0;
    double rhs = 0.0;
    std::optional<std::string> name;
    if (!convert_function(a, function) || !a.converter(3).character(a[3], sense) || !a.converter(4).f64(a[4], rhs) ||
        !a.converter(5).optional(a[5], name, as_text))
        return nullptr;
    const auto kind = sense_of(sense);
    if (!kind) return invalid_sense(), nullptr;

    auto index = model.add_constraint(function, {*kind, rhs}, std::move(name));
    if (!index) return raise_operation_error(index.error(), {{Input::TermVariables, a.name(0)}, {Input::RowNames, a.name(5)}});
    return PyLong_FromUnsignedLongLong(index.value());
}

PyObject* add_constraints(GurobiModel& model, const Arguments<6>& a) {
    AffineBatch functions;
    std::vector<double> constants;
    std::vector<char32_t> senses;
    std::vector<double> rhss;
    std::optional<std::vector<std::string>> names;
    const Converter fs_vars = a.converter(0);
    if (!convert_batch(fs_vars, a[0], a.converter(1), a[1], functions)) return nullptr;
    const std::size_t rows = functions.starts.size() - 1;
    // Each list is checked against the row count as soon as it is read.
    const auto one_per_row = [&](const Converter& list, std::size_t length) {
        return same_length(list.argument(), length, fs_vars.argument(), rows);
    };
    const Converter fs_consts = a.converter(2), senses_list = a.converter(3), rhss_list = a.converter(4);
    if (!fs_consts.real_list(a[2], constants) || !one_per_row(fs_consts, constants.size()) ||
        !senses_list.list(a[3], senses, as_character) || !one_per_row(senses_list, senses.size()) ||
        !rhss_list.real_list(a[4], rhss) || !one_per_row(rhss_list, rhss.size()) ||
        !a.converter(5).optional_list(a[5], names, as_text))
        return nullptr;

    std::vector<ConstraintSet> sets;
    sets.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        const auto kind = sense_of(senses[i]);
        if (!kind) return invalid_sense(), nullptr;
        sets.push_back({*kind, rhss[i]});
    }
    functions.constants = std::move(constants);

    auto indices = model.add_constraints(functions, sets, names);
    if (!indices) {
        return raise_operation_error(indices.error(), {{Input::TermVariables, a.name(0)}, {Input::RowNames, a.name(5)}});
    }
    return int_list(indices.value());
}

}  // namespace velarix
