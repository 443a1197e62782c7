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

PyObject* add_variable(GurobiModel& model, const Arguments<4>& a) {
    std::optional<std::string> name;
    std::optional<char32_t> vtype;
    std::optional<double> lb, ub;
    if (!a.converter(0).optional(a[0], name, as_text) || !a.converter(1).optional(a[1], vtype, as_character) ||
        !a.converter(2).optional(a[2], lb, as_f64) || !a.converter(3).optional(a[3], ub, as_f64))
        return nullptr;

    auto id = model.add_variable(std::move(name), vtype, lb, ub);
    if (!id) return raise_operation_error(id.error(), {{Input::VariableNames, a.name(0)}});
    return PyLong_FromUnsignedLongLong(id.value());
}

PyObject* add_variables(GurobiModel& model, const Arguments<5>& a) {
    std::uint64_t n = 0;
    std::optional<std::vector<std::string>> name_list;
    std::optional<std::vector<char32_t>> vtypes;
    std::optional<BoundValues> lbs, ubs;
    if (!a.converter(0).u64(a[0], n) || !a.converter(1).optional_list(a[1], name_list, as_text) ||
        !type_list(a.converter(2), a[2], vtypes) || !bound_list(a.converter(3), a[3], lbs) ||
        !bound_list(a.converter(4), a[4], ubs))
        return nullptr;

    std::optional<VariableNames> names;
    if (name_list) names = std::move(*name_list);
    auto ids = model.add_variables(n, std::move(names), std::move(vtypes), std::move(lbs), std::move(ubs));
    if (!ids) {
        return raise_operation_error(ids.error(), {{Input::Count, a.name(0)},
                                                   {Input::VariableNames, a.name(1)},
                                                   {Input::VariableTypes, a.name(2)},
                                                   {Input::LowerBounds, a.name(3)},
                                                   {Input::UpperBounds, a.name(4)}});
    }
    return index_list(ids.value().first, ids.value().count);
}

}  // namespace velarix
