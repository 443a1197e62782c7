// Model.set_var_attr, set_constr_attr, set_coefficients, remove_variables and
// remove_constraints.
#include "binding/convert.h"
#include "messages.h"
#include "model_methods.h"

namespace velarix {
namespace {

using namespace orbel::gurobi;

// Picks which wrapper input the "ids" argument stands for, so a refused id is reported as a
// variable id or a constraint id depending on the element kind.
Input ids_input(Element kind) { return kind == Element::Variable ? Input::VariableIds : Input::ConstraintIds; }

// The values of one attribute, converted by its kind: floats, one-character strs or strs.
bool change_values(const Converter& converter, PyObject* object, ValueKind kind, AttributeValues& out) {
    // The attribute's kind decides the element type that `out` is set to hold, so the model gets
    // values of the type the attribute takes; Text breaks out to the str list read below the
    // switch.
    switch (kind) {
        case ValueKind::Real: return converter.real_list(object, out.emplace<std::vector<double>>());
        case ValueKind::Character: return converter.character_list(object, out.emplace<std::vector<char32_t>>());
        case ValueKind::Text: break;
    }
    return converter.list(object, out.emplace<std::vector<std::string>>(), as_text);
}

// set_var_attr and set_constr_attr: (name, ids, values). The name is looked
// up as soon as it is read, so that its values are read by its kind.
template <const auto& declaration>
PyObject* set_attribute(GurobiModel& model, const Arguments<declaration>& a, Element kind) {
    // Maps each wrapper input to the Python argument name the caller used, so any refusal from the
    // lookup or the model names the argument as the user wrote it.
    const InputNames names = {{Input::AttributeName, a.name("name")},
                              {ids_input(kind), a.name("ids")},
                              {Input::AttributeValues, a.name("values")}};
    std::string name;
    // The name must be read and resolved before the values, since its kind chooses how the values
    // are converted; an unknown or unsettable name is raised before ids or values are touched.
    if (!a.converter("name").text(a["name"], name)) return nullptr;
    auto attribute = settable_attribute(kind, name);
    if (!attribute) return raise_operation_error(attribute.error(), names);
    std::vector<std::uint64_t> ids;
    AttributeValues values;
    // A false from a converter means it has already set the Python exception, so only nullptr is
    // returned.
    if (!a.converter("ids").id_list(a["ids"], ids) ||
        !change_values(a.converter("values"), a["values"], attribute.value()->kind, values))
        return nullptr;

    auto done = model.set_attribute(*attribute.value(), ids, std::move(values));
    // A model failure is prefixed with the attribute, e.g. "cannot set Obj: " for a name of "Obj",
    // before the rendered error.
    if (!done) return raise_operation_error(done.error(), names, "cannot set " + name + ": ");
    Py_RETURN_NONE;
}

// remove_variables and remove_constraints: (ids).
template <const auto& declaration>
PyObject* remove(GurobiModel& model, const Arguments<declaration>& a, Element kind) {
    std::vector<std::uint64_t> ids;
    if (!a.converter("ids").id_list(a["ids"], ids)) return nullptr;
    auto done = kind == Element::Variable ? model.remove_variables(ids) : model.remove_constraints(ids);
    // Only the ids argument can be named here, since it is the sole input.
    if (!done) return raise_operation_error(done.error(), {{ids_input(kind), a.name("ids")}});
    Py_RETURN_NONE;
}

}  // namespace

PyObject* set_var_attr(GurobiModel& model, const Arguments<set_var_attr_declaration>& a) {
    return set_attribute(model, a, Element::Variable);
}

PyObject* set_constr_attr(GurobiModel& model, const Arguments<set_constr_attr_declaration>& a) {
    return set_attribute(model, a, Element::Constraint);
}

PyObject* set_coefficients(GurobiModel& model, const Arguments<set_coefficients_declaration>& a) {
    std::vector<std::uint64_t> constraint_ids, variable_ids;
    std::vector<double> values;
    // Reading stops at the first argument that fails to convert, with that converter's exception
    // set.
    if (!a.converter("constr_ids").id_list(a["constr_ids"], constraint_ids) ||
        !a.converter("var_ids").id_list(a["var_ids"], variable_ids) ||
        !a.converter("values").real_list(a["values"], values))
        return nullptr;
    auto done = model.set_coefficients(constraint_ids, variable_ids, std::move(values));
    if (!done) {
        // Any refusal from the model is reported against these three Python argument names.
        return raise_operation_error(done.error(), {{Input::ConstraintIds, a.name("constr_ids")},
                                                    {Input::VariableIds, a.name("var_ids")},
                                                    {Input::Coefficients, a.name("values")}});
    }
    Py_RETURN_NONE;
}

PyObject* remove_variables(GurobiModel& model, const Arguments<remove_variables_declaration>& a) {
    return remove(model, a, Element::Variable);
}

PyObject* remove_constraints(GurobiModel& model, const Arguments<remove_constraints_declaration>& a) {
    return remove(model, a, Element::Constraint);
}

}  // namespace velarix
