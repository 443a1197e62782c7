// Model.add_constraint and Model.add_constraints.
#include <algorithm>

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

// The solver's character for a sense, or 0 for none.
char sense_character(char32_t character) {
    return character == U'<' || character == U'=' || character == U'>' ? static_cast<char>(character) : '\0';
}

// Terms in all rows of a list or tuple of lists or tuples, else 0: the
// columns and coefficients are then reserved once, at their exact size.
std::size_t term_count_hint(PyObject* fs_vars) {
    if (!PyList_CheckExact(fs_vars) && !PyTuple_CheckExact(fs_vars)) return 0;
    std::size_t terms = 0;
    const Py_ssize_t rows = PySequence_Size(fs_vars);
    for (Py_ssize_t row = 0; row < rows; ++row) {
        PyObject* entry = PyList_CheckExact(fs_vars) ? PyList_GetItem(fs_vars, row) : PyTuple_GetItem(fs_vars, row);
        terms += Converter::length_hint(entry);
    }
    return terms;
}

// One row of fs_vars appended as columns: a buffer whole, else element by element.
bool read_row_columns(const Converter& vars, PyObject* row, RowBatch& batch) {
    if (!PyList_CheckExact(row) && !PyTuple_CheckExact(row)) {
        buffer::Shape shape;
        switch (buffer::append_columns(vars, row, 1, batch.column_count, batch.columns, batch.unknown, shape)) {
            case buffer::Read::Appended: return true;
            case buffer::Read::Failed: return false;
            case buffer::Read::NotApplicable: break;
        }
    }
    return vars.for_each_element(row, [&](PyObject* element) {
        std::uint64_t id = 0;
        if (!vars.u64(element, id)) return false;
        batch.columns.push_back(batch.column(id));
        return true;
    });
}

// fs_vars as one 2-D buffer of ids (rows of equal length), else row by row.
bool read_columns(const Converter& vars, PyObject* fs_vars, RowBatch& batch) {
    buffer::Shape shape;
    switch (buffer::append_columns(vars, fs_vars, 2, batch.column_count, batch.columns, batch.unknown, shape)) {
        case buffer::Read::Failed: return false;
        case buffer::Read::Appended:
            batch.starts.reserve(shape.rows + 1);
            for (std::size_t row = 1; row <= shape.rows; ++row) batch.starts.push_back(row * shape.columns);
            return true;
        case buffer::Read::NotApplicable: break;
    }
    batch.starts.reserve(Converter::length_hint(fs_vars) + 1);
    batch.columns.reserve(term_count_hint(fs_vars));
    return vars.for_each_element(fs_vars, [&](PyObject* row) {
        if (!read_row_columns(vars, row, batch)) return false;
        batch.end_row();
        return true;
    });
}

// fs_coeffs as one 2-D buffer of reals, taken only when it fits the rows
// exactly; any mismatch is left to the element path, which names it.
buffer::Read read_real_rows(PyObject* fs_coeffs, RowBatch& batch) {
    const std::size_t rows = batch.size();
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

// fs_vars and fs_coeffs into the batch's columns and coefficients; each inner
// list is read once.
bool convert_terms(const Converter& vars, PyObject* fs_vars, const Converter& coeffs, PyObject* fs_coeffs,
                   RowBatch& batch) {
    if (!read_columns(vars, fs_vars, batch)) return false;
    const std::size_t rows = batch.size();
    switch (read_real_rows(fs_coeffs, batch)) {
        case buffer::Read::Failed: return false;
        case buffer::Read::Appended: return true;
        case buffer::Read::NotApplicable: break;
    }
    batch.coeffs.reserve(batch.columns.size());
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

// senses as solver characters, 0 where a character is none.
bool convert_senses(const Converter& senses, PyObject* object, std::vector<char>& out) {
    std::vector<char32_t> code_points;
    switch (buffer::append_code_points(object, code_points)) {
        case buffer::Read::Failed: return false;
        case buffer::Read::Appended:
            out.reserve(code_points.size());
            for (char32_t code_point : code_points) out.push_back(sense_character(code_point));
            return true;
        case buffer::Read::NotApplicable: break;
    }
    out.reserve(Converter::length_hint(object));
    CharacterMemo memo;
    return senses.for_each_element(object, [&](PyObject* element) {
        char32_t character = 0;
        if (!memo.read(senses, element, character)) return false;
        out.push_back(sense_character(character));
        return true;
    });
}

// rhss read into the right-hand sides, which hold the functions' constants
// so far: each becomes bound - constant. `seen` counts every entry read.
bool fold_bounds(const Converter& rhss, PyObject* object, std::vector<double>& rhs, std::size_t& seen) {
    const auto fold = [&](double bound) {
        if (seen < rhs.size()) {
            const double constant = rhs[seen];
            rhs[seen] = constant == 0.0 ? bound : bound - constant;
        }
        ++seen;
    };
    if (!PyList_CheckExact(object) && !PyTuple_CheckExact(object)) {
        std::vector<double> bounds;
        buffer::Shape shape;
        switch (buffer::append_reals(object, 1, bounds, shape)) {
            case buffer::Read::Failed: return false;
            case buffer::Read::Appended:
                for (double bound : bounds) fold(bound);
                return true;
            case buffer::Read::NotApplicable: break;
        }
    }
    return rhss.for_each_element(object, [&](PyObject* element) {
        double bound = 0.0;
        if (!rhss.f64(element, bound)) return false;
        fold(bound);
        return true;
    });
}

}  // namespace

PyObject* add_constraint(GurobiModel& model, const Arguments<add_constraint_declaration>& a) {
    AffineFunction function;
    char32_t sense = 0;
    double rhs = 0.0;
    std::optional<std::string> name;
    if (!convert_function(a, function) || !a.converter("sense").character(a["sense"], sense) || !a.converter("rhs").f64(a["rhs"], rhs) ||
        !a.converter("name").optional(a["name"], name, as_text))
        return nullptr;
    const auto kind = sense_of(sense);
    if (!kind) return invalid_sense(), nullptr;

    auto index = model.add_constraint(function, {*kind, rhs}, std::move(name));
    if (!index) return raise_operation_error(index.error(), {{Input::TermVariables, a.name("vars")}, {Input::RowNames, a.name("name")}});
    return PyLong_FromUnsignedLongLong(index.value());
}

PyObject* add_constraints(GurobiModel& model, const Arguments<add_constraints_declaration>& a) {
    RowBatch batch(model.variable_count());
    std::optional<std::vector<std::string>> names;
    const Converter fs_vars = a.converter("fs_vars");
    if (!convert_terms(fs_vars, a["fs_vars"], a.converter("fs_coeffs"), a["fs_coeffs"], batch)) return nullptr;
    const std::size_t rows = batch.size();
    // Each list is checked against the row count as soon as it is read.
    const auto one_per_row = [&](const Converter& list, std::size_t length) {
        return same_length(list.argument(), length, fs_vars.argument(), rows);
    };
    const Converter fs_consts = a.converter("fs_consts"), senses_list = a.converter("senses"), rhss_list = a.converter("rhss");
    std::size_t bounds = 0;
    if (!fs_consts.real_list(a["fs_consts"], batch.rhs) || !one_per_row(fs_consts, batch.rhs.size()) ||
        !convert_senses(senses_list, a["senses"], batch.senses) || !one_per_row(senses_list, batch.senses.size()) ||
        !fold_bounds(rhss_list, a["rhss"], batch.rhs, bounds) || !one_per_row(rhss_list, bounds) ||
        !a.converter("names").optional_list(a["names"], names, as_text))
        return nullptr;
    if (std::find(batch.senses.begin(), batch.senses.end(), '\0') != batch.senses.end()) return invalid_sense(), nullptr;

    auto indices = model.add_constraints(batch, names);
    if (!indices) {
        return raise_operation_error(indices.error(), {{Input::TermVariables, a.name("fs_vars")}, {Input::RowNames, a.name("names")}});
    }
    return index_list(indices.value().first, indices.value().count);
}

}  // namespace velarix
