// Model.add_variable and Model.add_variables.
#include "binding/convert.h"
#include "messages.h"
#include "model_methods.h"

namespace velarix {
namespace {

using namespace orbel::gurobi;

// An optional list of bounds, as the wrapper takes it.
bool bound_list(const Converter& converter, PyObject* object, std::optional<BoundValues>& out) {
    if (object == nullptr || object == Py_None) return true;
    return converter.real_list(object, std::get<std::vector<double>>(out.emplace(std::vector<double>{})));
}

// An optional list of variable types, one character each.
bool type_list(const Converter& converter, PyObject* object, std::optional<std::vector<char32_t>>& out) {
    if (object == nullptr || object == Py_None) return true;
    return converter.character_list(object, out.emplace());
}

}  // namespace

PyObject* add_variable(GurobiModel& model, const Arguments<add_variable_declaration>& a) {
    std::optional<std::string> name;
    std::optional<char32_t> vtype;
    std::optional<double> lb, ub;
    if (!a.converter("name").optional(a["name"], name, as_text) || !a.converter("vtype").optional(a["vtype"], vtype, as_character) ||
        !a.converter("lb").optional(a["lb"], lb, as_f64) || !a.converter("ub").optional(a["ub"], ub, as_f64))
        return nullptr;

    auto id = model.add_variable(std::move(name), vtype, lb, ub);
    if (!id) return raise_operation_error(id.error(), {{Input::VariableNames, a.name("name")}});
    return PyLong_FromUnsignedLongLong(id.value());
}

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
    if (name_list) names = std::move(*name_list);
    auto ids = model.add_variables(n, std::move(names), std::move(vtypes), std::move(lbs), std::move(ubs));
    if (!ids) {
        return raise_operation_error(ids.error(), {{Input::Count, a.name("n")},
                                                   {Input::VariableNames, a.name("names")},
                                                   {Input::VariableTypes, a.name("vtypes")},
                                                   {Input::LowerBounds, a.name("lbs")},
                                                   {Input::UpperBounds, a.name("ubs")}});
    }
    return index_list(ids.value().first, ids.value().count);
}

}  // namespace velarix
