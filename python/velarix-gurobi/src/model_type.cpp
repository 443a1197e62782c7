// The Model class: built from a slot table, no instance dictionary, no weak
// references. Its methods are built from their declarations (model_methods.h).
#include "binding/access_guard.h"
#include "binding/errors.h"
#include "binding/python.h"
#include "model_methods.h"
#include "model_object.h"
#include "model_type.h"

#include <type_traits>

namespace velarix {
namespace {

// Every method's prologue, in one place: parse the arguments, take the access
// the declaration declares, then run the body on the model; the access is released
// on every path and no C++ exception leaves.
template <const auto& declaration, auto body>
PyObject* call_method(PyObject* self, PyObject* args, PyObject* kwargs) noexcept {
    return boundary([&]() -> PyObject* {
        Arguments<declaration> arguments;
        if (!arguments.parse(model_class_name, args, kwargs)) return nullptr;
        ModelObject& object = model_object(self);
        ScopedAccess access(object.access, declaration.access);
        if (!access) return nullptr;
        // A body that takes the object itself deals with a closed model on its own.
        if constexpr (std::is_invocable_v<decltype(body), PyObject*, decltype(arguments)>) {
            return body(self, arguments);
        } else {
            if (!object.model) return raise_closed();
            return body(*object.model, arguments);
        }
    });
}

// Methods without parameters take the interpreter's METH_NOARGS check, and
// its own message for any argument given.
template <const auto& declaration, auto body>
PyObject* call_method_without_arguments(PyObject* self, PyObject*) noexcept {
    return call_method<declaration, body>(self, nullptr, nullptr);
}

template <const auto& declaration, auto body>
PyMethodDef method_def() {
    const char* doc = method_doc<declaration, model_class_name>();
    if constexpr (declaration.parameters.empty()) {
        return {declaration.name, call_method_without_arguments<declaration, body>, METH_NOARGS, doc};
    } else {
        PyCFunctionWithKeywords function = call_method<declaration, body>;
        return {declaration.name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)),
                METH_VARARGS | METH_KEYWORDS, doc};
    }
}

// In the order the class lists them.
PyMethodDef model_methods[] = {
    method_def<add_variable_declaration, add_variable>(),
    method_def<add_variables_declaration, add_variables>(),
    method_def<add_constraint_declaration, add_constraint>(),
    method_def<add_constraints_declaration, add_constraints>(),
    method_def<set_objective_declaration, set_objective>(),
    method_def<update_declaration, update>(),
    method_def<optimize_declaration, optimize>(),
    method_def<get_var_value_declaration, get_var_value>(),
    method_def<get_objective_value_declaration, get_objective_value>(),
    method_def<set_optimizer_attr_declaration, set_optimizer_attr>(),
    method_def<get_attr_declaration, get_attr>(),
    method_def<get_var_attr_declaration, get_var_attr>(),
    method_def<get_constr_attr_declaration, get_constr_attr>(),
    method_def<compute_iis_declaration, compute_iis>(),
    method_def<write_declaration, write>(),
    {read_declaration.name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(read_model)),
     METH_VARARGS | METH_KEYWORDS | METH_CLASS, method_doc<read_declaration, model_class_name>()},
    method_def<terminate_declaration, terminate>(),
    method_def<close_declaration, close>(),
    method_def<enter_declaration, enter>(),
    method_def<exit_declaration, exit>(),
    method_def<set_var_attr_declaration, set_var_attr>(),
    method_def<set_constr_attr_declaration, set_constr_attr>(),
    method_def<set_coefficients_declaration, set_coefficients>(),
    method_def<remove_variables_declaration, remove_variables>(),
    method_def<remove_constraints_declaration, remove_constraints>(),
    method_def<add_matrix_variables_declaration, add_matrix_variables>(),
    method_def<add_matrix_constraints_declaration, add_matrix_constraints>(),
    method_def<set_matrix_objective_declaration, set_matrix_objective>(),
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot model_slots[] = {
    {Py_tp_doc, const_cast<char*>(class_doc<model_new_declaration, model_class_name>())},
    {Py_tp_new, reinterpret_cast<void*>(construct_model)},
    {Py_tp_dealloc, reinterpret_cast<void*>(destroy_model)},
    {Py_tp_methods, model_methods},
    {0, nullptr},
};

// A dotted name gives the class its __module__ without the interpreter's
// DeprecationWarning for an undotted one (an import error under -W error).
PyType_Spec model_type_description = {
    "velarix_gurobi.Model",
    static_cast<int>(sizeof(ModelObject)),
    0,
    Py_TPFLAGS_DEFAULT,
    model_slots,
};

}  // namespace

PyObject* model_class() {
    static PyObject* type = nullptr;
    if (type == nullptr) {
        PyRef created = PyRef::steal(PyType_FromSpec(&model_type_description));
        if (!created) return nullptr;
        // Renaming sets the type's own name too, so that messages that quote
        // it say plain "Model".
        PyRef plain_name = PyRef::steal(PyUnicode_FromString(model_class_name));
        if (!plain_name || PyObject_SetAttrString(created.get(), "__name__", plain_name.get()) != 0)
            return nullptr;
        type = created.release();
    }
    return type;
}

}  // namespace velarix
