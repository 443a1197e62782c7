// Model.add_constraint and Model.add_constraints.
#include <algorithm>
#include <cmath>
#include <variant>

#include "binding/buffer.h"
#include "binding/convert.h"
#include "binding/py_ref.h"
#include "function_arguments.h"
#include "letters.h"
#include "matrix_arguments.h"
#include "messages.h"
#include "model_methods.h"
#include "repeated_terms.h"

namespace velarix {
namespace {

using namespace orbel::gurobi;

constexpr const char* accepted_senses = "'<', '=' and '>'";

// Coefficients of a row: finite, as the solver takes them.
bool finite_coefficient(const Converter& coeffs, std::size_t row, std::size_t term, double value) {
    return check_number(coeffs.argument(), {"row", row, term}, value, Accepts::Finite);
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
buffer::Read read_real_rows(const Converter& coeffs, PyObject* fs_coeffs, RowBatch& batch) {
    const std::size_t rows = batch.size();
    buffer::Shape shape;
    const auto read = buffer::append_reals(fs_coeffs, 2, batch.coeffs, shape);
    if (read != buffer::Read::Appended) return read;
    bool fits = shape.rows == rows;
    for (std::size_t row = 0; fits && row < rows; ++row)
        fits = batch.starts[row + 1] - batch.starts[row] == shape.columns;
    if (!fits) {
        batch.coeffs.clear();
        return buffer::Read::NotApplicable;
    }
    for (std::size_t i = 0; i < batch.coeffs.size(); ++i) {
        if (!finite_coefficient(coeffs, i / shape.columns, i % shape.columns, batch.coeffs[i])) return buffer::Read::Failed;
    }
    return read;
}

// fs_vars and fs_coeffs into the batch's columns and coefficients; each inner
// list is read once.
bool convert_terms(const Converter& vars, PyObject* fs_vars, const Converter& coeffs, PyObject* fs_coeffs,
                   RowBatch& batch) {
    if (!read_columns(vars, fs_vars, batch)) return false;
    const std::size_t rows = batch.size();
    switch (read_real_rows(coeffs, fs_coeffs, batch)) {
        case buffer::Read::Failed: return false;
        case buffer::Read::Appended: return true;
        case buffer::Read::NotApplicable: break;
    }
    batch.coeffs.reserve(batch.columns.size());
    std::size_t seen = 0;
    if (!coeffs.for_each_element(fs_coeffs, [&](PyObject* values) {
            const std::size_t row = seen++;
            if (row >= rows) return true;  // the count is refused below, with both lengths
            const auto check = [&](std::size_t term, double value) {
                return finite_coefficient(coeffs, row, term, value);
            };
            if (!coeffs.real_list(values, batch.coeffs, check)) return false;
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

// The first sense outside '<', '=' and '>', and its row, kept while the
// arguments are read and refused once all of them are.
struct BadSense {
    std::size_t row = 0;
    char32_t character = 0;
};

// senses as solver characters; the first one that is none goes to `bad`.
bool convert_senses(const Converter& senses, PyObject* object, std::vector<char>& out, std::optional<BadSense>& bad) {
    const auto add = [&](char32_t character) {
        const auto sense = constraint_sense(character);
        if (!sense && !bad) bad = BadSense{out.size(), character};
        out.push_back(sense ? static_cast<char>(*sense) : '\0');
    };
    std::vector<char32_t> code_points;
    switch (buffer::append_code_points(object, code_points)) {
        case buffer::Read::Failed: return false;
        case buffer::Read::Appended:
            out.reserve(code_points.size());
            for (char32_t code_point : code_points) add(code_point);
            return true;
        case buffer::Read::NotApplicable: break;
    }
    out.reserve(Converter::length_hint(object));
    CharacterMemo memo;
    return senses.for_each_element(object, [&](PyObject* element) {
        char32_t character = 0;
        if (!memo.read(senses, element, character)) return false;
        add(character);
        return true;
    });
}

// rhss read into the right-hand sides, which hold the functions' constants
// so far: each becomes right_hand_side(bound, constant). `seen` counts every
// entry read.
bool fold_bounds(const Converter& rhss, const Converter& fs_consts, PyObject* object, std::vector<double>& rhs,
                 std::size_t& seen) {
    const auto fold = [&](double bound) {
        const Place place{"row", seen};
        if (!check_number(rhss.argument(), place, bound, Accepts::AnyButNaN)) return false;
        if (seen < rhs.size()) {
            rhs[seen] = right_hand_side(bound, rhs[seen]);
            if (std::isnan(rhs[seen])) return refuse_right_hand_side(rhss.argument(), fs_consts.argument(), place, bound);
        }
        ++seen;
        return true;
    };
    if (!PyList_CheckExact(object) && !PyTuple_CheckExact(object)) {
        std::vector<double> bounds;
        buffer::Shape shape;
        switch (buffer::append_reals(object, 1, bounds, shape)) {
            case buffer::Read::Failed: return false;
            case buffer::Read::Appended:
                for (double bound : bounds) {
                    if (!fold(bound)) return false;
                }
                return true;
            case buffer::Read::NotApplicable: break;
        }
    }
    return rhss.for_each_element(object, [&](PyObject* element) {
        double bound = 0.0;
        return rhss.f64(element, bound) && fold(bound);
    });
}

// Repeated variables of every row merged (repeated_terms.h), the rows closed
// up; false with the ValueError naming the row where a sum is not finite.
bool merge_repeated(const Converter& coeffs, RowBatch& batch) {
    TermMerger merger;
    std::size_t out = 0;
    const std::size_t rows = batch.size();
    for (std::size_t row = 0; row < rows; ++row) {
        const std::size_t begin = batch.starts[row], end = batch.starts[row + 1];
        const auto merged = merger.merge(batch.columns.data() + begin, batch.coeffs.data() + begin, end - begin);
        if (const auto* unfit = std::get_if<UnfitSum>(&merged))
            return refuse_unfit_sum(coeffs.argument(), {"row", row}, unfit->id, unfit->terms, unfit->sum);
        const std::size_t length = std::get<std::size_t>(merged);
        if (out != begin) {
            std::copy_n(batch.columns.begin() + begin, length, batch.columns.begin() + out);
            std::copy_n(batch.coeffs.begin() + begin, length, batch.coeffs.begin() + out);
        }
        batch.starts[row] = out;
        out += length;
    }
    batch.starts[rows] = out;
    batch.columns.resize(out);
    batch.coeffs.resize(out);
    return true;
}

// The terms of one function merged as merge_repeated merges a row's.
bool merge_repeated(const Converter& coeffs, AffineFunction& function) {
    std::vector<std::uint64_t> ids;
    std::vector<double> values;
    ids.reserve(function.terms.size());
    values.reserve(function.terms.size());
    for (const Term& term : function.terms) {
        ids.push_back(term.var);
        values.push_back(term.coeff);
    }
    TermMerger merger;
    const auto merged = merger.merge(ids.data(), values.data(), ids.size());
    if (const auto* unfit = std::get_if<UnfitSum>(&merged))
        return refuse_unfit_sum(coeffs.argument(), {}, unfit->id, unfit->terms, unfit->sum);
    const std::size_t length = std::get<std::size_t>(merged);
    function.terms.resize(length);
    for (std::size_t k = 0; k < length; ++k) function.terms[k] = {ids[k], values[k]};
    return true;
}

}  // namespace

PyObject* add_constraint(GurobiModel& model, const Arguments<add_constraint_declaration>& a) {
    AffineFunction function;
    char32_t sense = 0;
    double rhs = 0.0;
    std::optional<std::string> name;
    const Converter rhs_argument = a.converter("rhs");
    if (!convert_function(a, Accepts::Finite, function) || !a.converter("sense").character(a["sense"], sense) ||
        !rhs_argument.f64(a["rhs"], rhs) || !check_number(rhs_argument.argument(), {}, rhs, Accepts::AnyButNaN) ||
        !a.converter("name").optional(a["name"], name, as_text))
        return nullptr;
    const auto kind = constraint_sense(sense);
    if (!kind) return value_error("Invalid sense character"), nullptr;
    if (std::isnan(right_hand_side(rhs, function.constant))) {
        return refuse_right_hand_side(rhs_argument.argument(), a.name("constant"), {}, rhs), nullptr;
    }
    // Ids that name no variable are left for the wrapper to refuse, by name.
    const std::uint64_t columns = model.variable_count();
    const bool known = std::all_of(function.terms.begin(), function.terms.end(),
                                   [&](const Term& term) { return term.var < columns; });
    if (known && !merge_repeated(a.converter("coeffs"), function)) return nullptr;

    // The result exists before the solver is called: a call that fails for
    // memory fails before the row is added, never after.
    PyRef result = PyRef::steal(PyLong_FromUnsignedLongLong(model.constraint_count()));
    if (!result) return nullptr;
    auto index = model.add_constraint(function, {*kind, rhs}, std::move(name));
    if (!index) return raise_operation_error(index.error(), {{Input::TermVariables, a.name("vars")}, {Input::RowNames, a.name("name")}});
    return result.release();
}

PyObject* add_constraints(GurobiModel& model, const Arguments<add_constraints_declaration>& a) {
    RowBatch batch(model.variable_count());
    std::optional<std::vector<std::string>> names;
    std::optional<BadSense> bad_sense;
    const Converter fs_vars = a.converter("fs_vars");
    if (!convert_terms(fs_vars, a["fs_vars"], a.converter("fs_coeffs"), a["fs_coeffs"], batch)) return nullptr;
    const std::size_t rows = batch.size();
    // Each list is checked against the row count as soon as it is read.
    const auto one_per_row = [&](const Converter& list, std::size_t length) {
        return same_length(list.argument(), length, fs_vars.argument(), rows);
    };
    const Converter fs_consts = a.converter("fs_consts"), senses = a.converter("senses"), rhss = a.converter("rhss");
    const auto constant = [&](std::size_t row, double value) {
        return check_number(fs_consts.argument(), {"row", row}, value, Accepts::AnyButNaN);
    };
    std::size_t bounds = 0;
    if (!fs_consts.real_list(a["fs_consts"], batch.rhs, constant) || !one_per_row(fs_consts, batch.rhs.size()) ||
        !convert_senses(senses, a["senses"], batch.senses, bad_sense) || !one_per_row(senses, batch.senses.size()) ||
        !fold_bounds(rhss, fs_consts, a["rhss"], batch.rhs, bounds) || !one_per_row(rhss, bounds) ||
        !a.converter("names").optional_list(a["names"], names, as_text))
        return nullptr;
    if (bad_sense) {
        return refuse_character(senses.argument(), {"row", bad_sense->row}, bad_sense->character, accepted_senses),
               nullptr;
    }
    // A batch with an unknown id is refused by the wrapper, naming it.
    if (!batch.unknown && !merge_repeated(a.converter("fs_coeffs"), batch)) return nullptr;

    // The list of indices exists before the first row reaches the solver, as in add_constraint.
    PyRef result = PyRef::steal(index_list(model.constraint_count(), batch.size()));
    if (!result) return nullptr;
    auto indices = model.add_constraints(batch, names);
    if (!indices) {
        return raise_operation_error(indices.error(), {{Input::TermVariables, a.name("fs_vars")}, {Input::RowNames, a.name("names")}});
    }
    return result.release();
}

}  // namespace velarix

namespace velarix {

PyObject* add_matrix_constraints(GurobiModel& model, const Arguments<add_matrix_constraints_declaration>& a) {
    SparseMatrix matrix;
    SenseValues senses;
    BoundValues rhs;
    std::optional<std::vector<std::string>> names;
    std::optional<BadSense> bad_sense;
    const Converter sense_argument = a.converter("senses");
    if (!read_sparse_matrix(a.name("A"), a["A"], matrix)) return nullptr;
    if (PyUnicode_Check(a["senses"])) {
        char32_t character = 0;
        if (!sense_argument.character(a["senses"], character)) return nullptr;
        const auto sense = constraint_sense(character);
        if (!sense) return refuse_character(sense_argument.argument(), {}, character, accepted_senses), nullptr;
        senses = static_cast<char>(*sense);
    } else if (!convert_senses(sense_argument, a["senses"], senses.emplace<std::vector<char>>(), bad_sense)) {
        return nullptr;
    }
    if (bad_sense) {
        return refuse_character(sense_argument.argument(), {"row", bad_sense->row}, bad_sense->character,
                                accepted_senses),
               nullptr;
    }
    if (!one_or_each(a.converter("rhss"), a["rhss"], rhs, Accepts::AnyButNaN) ||
        !a.converter("names").optional_list(a["names"], names, as_text))
        return nullptr;

    auto indices = model.add_constraint_matrix(std::move(matrix), std::move(senses), std::move(rhs), std::move(names));
    if (!indices) {
        return raise_operation_error(indices.error(), {{Input::Matrix, a.name("A")},
                                                       {Input::Senses, a.name("senses")},
                                                       {Input::RightHandSides, a.name("rhss")},
                                                       {Input::RowNames, a.name("names")}});
    }
    return index_range(indices.value().first, indices.value().count);
}

}  // namespace velarix
