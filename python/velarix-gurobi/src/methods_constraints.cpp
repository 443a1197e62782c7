// Model.add_constraint, Model.add_constraints and Model.set_objective.
#include "binding/arguments.h"
#include "binding/buffer.h"
#include "binding/convert.h"
#include "binding/errors.h"
#include "model_object.h"

namespace velarix {
namespace {

using namespace orbel::gurobi;

bool value_error(const std::string& message) {
    PyErr_SetString(PyExc_ValueError, message.c_str());
    return false;
}

bool same_length(const char* argument, std::size_t length, const char* other, std::size_t other_length) {
    if (length == other_length) return true;
    return value_error("argument '" + std::string(argument) + "': holds " + std::to_string(length) +
                       " entries but " + other + " holds " + std::to_string(other_length));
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

// `vars` and `coeffs` of one function, paired term by term.
bool convert_function(PyObject* vars, PyObject* coeffs, PyObject* constant, AffineFunction& out) {
    std::vector<VarId> ids;
    std::vector<double> values;
    if (!Converter("vars").id_list(vars, ids) || !Converter("coeffs").real_list(coeffs, values) ||
        !Converter("constant").f64(constant, out.constant))
        return false;
    if (!same_length("coeffs", values.size(), "vars", ids.size())) return false;
    out.terms.reserve(ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k) out.terms.push_back({ids[k], values[k]});
    return true;
}

std::string row_length_error(std::size_t row, std::size_t got, std::size_t expected) {
    return "argument 'fs_coeffs': entry " + std::to_string(row) + " holds " + std::to_string(got) +
           " coefficients but fs_vars[" + std::to_string(row) + "] holds " + std::to_string(expected) + " variables";
}

// fs_vars as one 2-D buffer of ids: `rows` rows of equal length.
buffer::Read read_id_rows(PyObject* fs_vars, AffineBatch& batch) {
    buffer::Shape shape;
    const auto read = buffer::append_ids(Converter("fs_vars"), fs_vars, 2, batch.vars, shape);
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
bool convert_batch(PyObject* fs_vars, PyObject* fs_coeffs, AffineBatch& batch) {
    const Converter vars("fs_vars");
    switch (read_id_rows(fs_vars, batch)) {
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
    const Converter coeffs("fs_coeffs");
    if (!coeffs.for_each_element(fs_coeffs, [&](PyObject* values) {
            const std::size_t row = seen++;
            if (row >= rows) return true;  // the count is refused below, with both lengths
            if (!coeffs.real_list(values, batch.coeffs)) return false;
            const std::size_t expected = batch.starts[row + 1] - batch.starts[row];
            const std::size_t got = batch.coeffs.size() - batch.starts[row];
            return got == expected || value_error(row_length_error(row, got, expected));
        }))
        return false;
    return same_length("fs_coeffs", seen, "fs_vars", rows);
}

}  // namespace

PyObject* add_constraint(PyObject* self, PyObject* args, PyObject* kwargs) {
    return boundary([&]() -> PyObject* {
        Arguments<6> a;
        if (!a.parse("Model.add_constraint()", {"vars", "coeffs", "constant", "sense", "rhs", "name"}, 5, args,
                     kwargs))
            return nullptr;
        ModelObject& object = model_object(self);
        ExclusiveAccess access(object.access);
        if (!access) return nullptr;

        AffineFunction function;
        char32_t sense = 0;
        double rhs = 0.0;
        std::optional<std::string> name;
        if (!convert_function(a[0], a[1], a[2], function) || !Converter("sense").character(a[3], sense) ||
            !Converter("rhs").f64(a[4], rhs) || !Converter("name").optional(a[5], name, as_text))
            return nullptr;
        const auto kind = sense_of(sense);
        if (!kind) return invalid_sense(), nullptr;

        auto index = object.model->add_constraint(function, {*kind, rhs}, std::move(name));
        if (!index) return raise_operation_error(index.error());
        return PyLong_FromUnsignedLongLong(index.value());
    });
}

PyObject* add_constraints(PyObject* self, PyObject* args, PyObject* kwargs) {
    return boundary([&]() -> PyObject* {
        Arguments<6> a;
        if (!a.parse("Model.add_constraints()", {"fs_vars", "fs_coeffs", "fs_consts", "senses", "rhss", "names"}, 5,
                     args, kwargs))
            return nullptr;
        ModelObject& object = model_object(self);
        ExclusiveAccess access(object.access);
        if (!access) return nullptr;

        AffineBatch functions;
        std::vector<double> constants;
        std::vector<char32_t> senses;
        std::vector<double> rhss;
        std::optional<std::vector<std::string>> names;
        if (!convert_batch(a[0], a[1], functions)) return nullptr;
        const std::size_t rows = functions.starts.size() - 1;
        if (!Converter("fs_consts").real_list(a[2], constants) ||
            !same_length("fs_consts", constants.size(), "fs_vars", rows) ||
            !Converter("senses").list(a[3], senses, as_character) ||
            !same_length("senses", senses.size(), "fs_vars", rows) || !Converter("rhss").real_list(a[4], rhss) ||
            !same_length("rhss", rhss.size(), "fs_vars", rows) ||
            !Converter("names").optional_list(a[5], names, as_text))
            return nullptr;

        std::vector<ConstraintSet> sets;
        sets.reserve(rows);
        for (std::size_t i = 0; i < rows; ++i) {
            const auto kind = sense_of(senses[i]);
            if (!kind) return invalid_sense(), nullptr;
            sets.push_back({*kind, rhss[i]});
        }
        functions.constants = std::move(constants);

        auto indices = object.model->add_constraints(functions, sets, names);
        if (!indices) return raise_operation_error(indices.error());
        return int_list(indices.value());
    });
}

PyObject* set_objective(PyObject* self, PyObject* args, PyObject* kwargs) {
    return boundary([&]() -> PyObject* {
        Arguments<4> a;
        if (!a.parse("Model.set_objective()", {"vars", "coeffs", "constant", "sense"}, 4, args, kwargs))
            return nullptr;
        ModelObject& object = model_object(self);
        ExclusiveAccess access(object.access);
        if (!access) return nullptr;

        AffineFunction function;
        std::int32_t sense = 0;
        if (!convert_function(a[0], a[1], a[2], function) || !Converter("sense").i32(a[3], sense)) return nullptr;

        // Only 1 maximises; every other value minimises.
        auto done = object.model->set_objective(function, sense == 1);
        if (!done) return raise_operation_error(done.error());
        Py_RETURN_NONE;
    });
}

}  // namespace velarix
