// Model.set_var_attr, set_constr_attr, set_coefficients, remove_variables and
// remove_constraints.
#include "binding/convert.h"
#include "messages.h"
#include "model_methods.h"

namespace velarix {
namespace {

using namespace orbel::gurobi;

Input ids_input(IdKind kind) { return kind == IdKind::Variable ? Input::VariableIds : Input::ConstraintIds; }

// The values of one attribute, converted by its kind: floats, one-character strs or strs.
bool change_values(const Converter& converter, PyObject* object, ValueKind kind, ChangeValues& out) {
    switch (kind) {
        case ValueKind::Real: return converter.real_list(object, out.emplace<std::vector<double>>());
        case ValueKind::Character: return converter.character_list(object, out.emplace<std::vector<char32_t>>());
        case ValueKind::Text: break;
    }
    return converter.list(object, out.emplace<std::vector<std::string>>(), as_text);
}

// set_var_attr and set_constr_attr: (name, ids, values). The name is looked
// up as soon as it is read, so that its values are read by its kind.
PyObject* set_attribute(GurobiModel& model, const Arguments<3>& a, IdKind kind) {
    const InputNames names = {{Input::AttributeName, a.name(0)}, {ids_input(kind), a.name(1)},
                              {Input::AttributeValues, a.name(2)}};
    std::string name;
    if (!a.converter(0).text(a[0], name)) return nullptr;
    auto attribute = settable_attribute(kind, name);
    if (!attribute) return raise_operation_error(attribute.error(), names);
    std::vector<std::uint64_t> ids;
    ChangeValues values;
    if (!a.converter(1).id_list(a[1], ids) || !change_values(a.converter(2), a[2], attribute.value()->value, values))
        return nullptr;

    auto done = model.set_attribute(*attribute.value(), ids, std::move(values));
    if (!done) return raise_operation_error(done.error(), names, "cannot set " + name + ": ");
    Py_RETURN_NONE;
}

PyObject* remove(GurobiModel& model, const Arguments<1>& a, IdKind kind) {
    std::vector<std::uint64_t> ids;
    if (!a.converter(0).id_list(a[0], ids)) return nullptr;
    auto done = model.remove(kind, ids);
    if (!done) return raise_operation_error(done.error(), {{ids_input(kind), a.name(0)}});
    Py_RETURN_NONE;
}

}  // namespace

PyObject* set_var_attr(GurobiModel& model, const Arguments<3>& a) { return set_attribute(model, a, IdKind::Variable); }

PyObject* set_constr_attr(GurobiModel& model, const Arguments<3>& a) {
    return set_attribute(model, a, IdKind::Constraint);
}

PyObject* set_coefficients(GurobiModel& model, const Arguments<3>& a) {
    std::vector<std::uint64_t> constraint_ids, variable_ids;
    std::vector<double> values;
    if (!a.converter(0).id_list(a[0], constraint_ids) || !a.converter(1).id_list(a[1], variable_ids) ||
        !a.converter(2).real_list(a[2], values))
        return nullptr;
    auto done = model.set_coefficients(constraint_ids, variable_ids, std::move(values));
    if (!done) {
        return raise_operation_error(done.error(), {{Input::ConstraintIds, a.name(0)},
                                                    {Input::VariableIds, a.name(1)},
                                                    {Input::Coefficients, a.name(2)}});
    }
    Py_RETURN_NONE;
}

PyObject* remove_variables(GurobiModel& model, const Arguments<1>& a) { return remove(model, a, IdKind::Variable); }

PyObject* remove_constraints(GurobiModel& model, const Arguments<1>& a) {
    return remove(model, a, IdKind::Constraint);
}

}  // namespace velarix
