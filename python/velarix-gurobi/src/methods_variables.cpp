// Model.add_variable, Model.add_variables and Model.add_matrix_variables.
#include <limits>

#include "binding/convert.h"
#include "binding/py_ref.h"
#include "letters.h"
#include "matrix_arguments.h"
#include "messages.h"
#include "model_methods.h"

namespace velarix {
namespace {

using namespace orbel::gurobi;

// The add path's rule for type letters (letters.h).
bool check_type(const Converter& converter, const Place& place, char32_t type) {
    // Accepted letters are those added_type_known knows; any other goes to refuse_character with
    // its place and the list of accepted letters for the message.
    return added_type_known(type) || refuse_character(converter.argument(), place, type, "'C', 'B', 'I', 'S' and 'N'");
}

// Infinite bounds pass, so lb=-inf leaves a variable free below; only NaN is refused.
bool check_bound(const Converter& converter, const Place& place, double bound) {
    return check_number(converter.argument(), place, bound, Accepts::AnyButNaN);
}

// An optional list of bounds, as the wrapper takes it.
bool bound_list(const Converter& converter, PyObject* object, std::optional<BoundValues>& out) {
    // Absent or None leaves out empty, meaning the default bounds; otherwise out is set to the
    // list alternative and each entry is checked with its index.
    if (object == nullptr || object == Py_None) return true;
    return converter.real_list(object, std::get<std::vector<double>>(out.emplace(std::vector<double>{})),
                               [&](std::size_t entry, double bound) { return check_bound(converter, {"entry", entry}, bound); });
}

// An optional list of variable types, one character each.
bool type_list(const Converter& converter, PyObject* object, std::optional<std::vector<char32_t>>& out) {
    if (object != nullptr && object != Py_None) {
        // Tries to read the whole object as code points in one step; NotApplicable means this
        // reader does not take the object, and out is reset so the item-by-item path below starts
        // from empty rather than from the list just emplaced.
        switch (buffer::append_code_points(object, out.emplace())) {
            case buffer::Read::Appended:
                for (std::size_t entry = 0; entry < out->size(); ++entry) {
                    if (!check_type(converter, {"entry", entry}, (*out)[entry])) return false;
                }
                return true;
            case buffer::Read::Failed: return false;
            case buffer::Read::NotApplicable: out.reset(); break;
        }
    }
    // memo and entry live across the reader's calls and entry advances once per element, so a bad
    // type at the fifth element is reported as entry 4.
    CharacterMemo memo;
    std::size_t entry = 0;
    return converter.optional_list(object, out, [&](const Converter& c, PyObject* o, char32_t& v) {
        return memo.read(c, o, v) && check_type(c, {"entry", entry++}, v);
    });
}

}  // namespace

PyObject* add_variable(GurobiModel& model, const Arguments<add_variable_declaration>& a) {
    std::optional<std::string> name;
    std::optional<char32_t> vtype;
    std::optional<double> lb, ub;
    const Converter vtype_argument = a.converter("vtype"), lb_argument = a.converter("lb"), ub_argument = a.converter("ub");
    // Every argument is converted and checked before the model is touched, so a bad bound never
    // leaves a half-added variable.
    if (!a.converter("name").optional(a["name"], name, as_text) ||
        !vtype_argument.optional(a["vtype"], vtype, as_character) || (vtype && !check_type(vtype_argument, {}, *vtype)) ||
        !lb_argument.optional(a["lb"], lb, as_f64) || (lb && !check_bound(lb_argument, {}, *lb)) ||
        !ub_argument.optional(a["ub"], ub, as_f64) || (ub && !check_bound(ub_argument, {}, *ub)))
        return nullptr;

    // The result exists before the solver is called: a call that fails for
    // memory fails before the variable is added, never after.
    PyRef result = PyRef::steal(PyLong_FromUnsignedLongLong(model.variable_count()));
    // The id is the variable count before the call: on a model of 5 variables the new one is 5.
    if (!result) return nullptr;
    auto id = model.add_variable(std::move(name), vtype, lb, ub);
    // On failure the prepared id is released by its PyRef, and the refusal is reported under the
    // name argument.
    if (!id) return raise_operation_error(id.error(), {{Input::VariableNames, a.name("name")}});
    return result.release();
}

// n is read as an unsigned 64-bit integer, so a negative n fails here, before any list is read.
PyObject* add_variables(GurobiModel& model, const Arguments<add_variables_declaration>& a) {
    std::uint64_t n = 0;
    std::optional<std::vector<std::string>> name_list;
    std::optional<std::vector<char32_t>> vtypes;
    std::optional<BoundValues> lbs, ubs;
    if (!a.converter("n").u64(a["n"], n) || !a.converter("names").optional_list(a["names"], name_list, as_text) ||
        !type_list(a.converter("vtypes"), a["vtypes"], vtypes) || !bound_list(a.converter("lbs"), a["lbs"], lbs) ||
        !bound_list(a.converter("ubs"), a["ubs"], ubs))
        return nullptr;

    std::optional<VariableNames> names;
    // The plain name list becomes the VariableNames form the model takes; left empty, the model
    // gives its default names.
    if (name_list) names = std::move(*name_list);
    // The list of ids exists before the solver is called, as in add_variable.
    // A count past the solver's limit is left for the wrapper to refuse.
    PyRef result;
    // The id list is built only for n up to the largest int, so no list of billions of entries is
    // allocated; for n = 3 on a model of 5 variables the ids are 5, 6 and 7.
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
        result = PyRef::steal(index_list(model.variable_count(), n));
        if (!result) return nullptr;
    }
    auto ids = model.add_variables(n, std::move(names), std::move(vtypes), std::move(lbs), std::move(ubs));
    if (!ids) {
        return raise_operation_error(ids.error(), {{Input::Count, a.name("n")},
                                                   {Input::VariableNames, a.name("names")},
                                                   {Input::VariableTypes, a.name("vtypes")},
                                                   {Input::LowerBounds, a.name("lbs")},
                                                   {Input::UpperBounds, a.name("ubs")}});
    }
    return result.release();
}

}  // namespace velarix

namespace velarix {
namespace {

// An array given for each of n variables must hold exactly n.
bool one_per_variable(const char* argument, std::size_t length, std::uint64_t n) {
    // A mismatch goes to value_error with a message naming the argument, its length and n; unlike
    // add_variables, a longer list is refused too.
    return length == n || value_error(length_mismatch(argument, length, "n is " + std::to_string(n)));
}

bool values_per_variable(const Converter& converter, PyObject* object, std::uint64_t n,
                         std::optional<BoundValues>& out) {
    if (object == nullptr || object == Py_None) return true;
    // one_or_each leaves either one value for every variable or a list; only the list is
    // length-checked, so objs=0.5 sets 0.5 on each of the n variables.
    if (!one_or_each(converter, object, out.emplace(), Accepts::AnyButNaN)) return false;
    const auto* each = std::get_if<std::vector<double>>(&*out);
    return each == nullptr || one_per_variable(converter.argument(), each->size(), n);
}

}  // namespace

PyObject* add_matrix_variables(GurobiModel& model, const Arguments<add_matrix_variables_declaration>& a) {
    std::uint64_t n = 0;
    std::optional<BoundValues> objs, lbs, ubs;
    std::optional<std::vector<char32_t>> vtypes;
    std::optional<std::vector<std::string>> name_list;
    const Converter vtype_argument = a.converter("vtypes"), names_argument = a.converter("names");
    if (!a.converter("n").u64(a["n"], n) || !values_per_variable(a.converter("objs"), a["objs"], n, objs) ||
        !values_per_variable(a.converter("lbs"), a["lbs"], n, lbs) ||
        !values_per_variable(a.converter("ubs"), a["ubs"], n, ubs))
        return nullptr;
    // A str is one type for all: checked once, then copied n times, so n = 3 with "B" gives three
    // 'B' entries.
    if (a["vtypes"] != nullptr && PyUnicode_Check(a["vtypes"])) {
        char32_t type = 0;
        if (!vtype_argument.character(a["vtypes"], type) || !check_type(vtype_argument, {}, type)) return nullptr;
        // At most what add_variables takes: a larger n is refused below, before this is built.
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) vtypes.emplace(n, type);
    } else if (!type_list(vtype_argument, a["vtypes"], vtypes) ||
               (vtypes && !one_per_variable(vtype_argument.argument(), vtypes->size(), n))) {
        return nullptr;
    }
    // Names must match n exactly here, where add_variables uses the first n of a longer list.
    if (!names_argument.optional_list(a["names"], name_list, as_text) ||
        (name_list && !one_per_variable(names_argument.argument(), name_list->size(), n)))
        return nullptr;

    // Without names the model gets SolverNames rather than an empty optional, so the solver names
    // the variables itself instead of the x<id> default that add_variables gives.
    std::optional<VariableNames> names = SolverNames{};
    if (name_list) names = std::move(*name_list);
    auto ids = model.add_variables(n, std::move(names), std::move(vtypes), std::move(lbs), std::move(ubs), std::move(objs));
    if (!ids) {
        return raise_operation_error(ids.error(), {{Input::Count, a.name("n")},
                                                   {Input::VariableNames, a.name("names")},
                                                   {Input::VariableTypes, a.name("vtypes")},
                                                   {Input::LowerBounds, a.name("lbs")},
                                                   {Input::UpperBounds, a.name("ubs")},
                                                   {Input::ObjectiveCoefficients, a.name("objs")}});
    }
    // The ids come back as a range from the first new id over the count the model reports, with no
    // Python object per id.
    return index_range(ids.value().first, ids.value().count);
}

}  // namespace velarix
