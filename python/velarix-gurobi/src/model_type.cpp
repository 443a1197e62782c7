// The Model class: built from a slot table, no instance dictionary, no weak references.
#include "binding/python.h"
#include "model_object.h"
#include "model_type.h"

namespace velarix {
namespace {

template <class Method>
PyCFunction as_cfunction(Method method) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(method));
}

PyMethodDef model_methods[] = {
    {"add_variable", as_cfunction(add_variable), METH_VARARGS | METH_KEYWORDS,
     "add_variable($self, name=None, vtype=None, lb=None, ub=None)\n--\n\n"},
    {"add_variables", as_cfunction(add_variables), METH_VARARGS | METH_KEYWORDS,
     "add_variables($self, n, names=None, vtypes=None, lbs=None, ubs=None)\n--\n\n"},
    {"add_constraint", as_cfunction(add_constraint), METH_VARARGS | METH_KEYWORDS,
     "add_constraint($self, vars, coeffs, constant, sense, rhs, name=None)\n--\n\n"},
    {"add_constraints", as_cfunction(add_constraints), METH_VARARGS | METH_KEYWORDS,
     "add_constraints($self, fs_vars, fs_coeffs, fs_consts, senses, rhss, names=None)\n--\n\n"},
    {"set_objective", as_cfunction(set_objective), METH_VARARGS | METH_KEYWORDS,
     "set_objective($self, vars, coeffs, constant, sense)\n--\n\n"},
    {"update", as_cfunction(update), METH_NOARGS, "update($self)\n--\n\n"},
    {"optimize", as_cfunction(optimize), METH_NOARGS, "optimize($self)\n--\n\n"},
    {"get_var_value", as_cfunction(get_var_value), METH_VARARGS | METH_KEYWORDS,
     "get_var_value($self, var_id)\n--\n\n"},
    {"get_objective_value", as_cfunction(get_objective_value), METH_NOARGS, "get_objective_value($self)\n--\n\n"},
    {"set_optimizer_attr", as_cfunction(set_optimizer_attr), METH_VARARGS | METH_KEYWORDS,
     "set_optimizer_attr($self, attr, value)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot model_slots[] = {
    {Py_tp_doc, const_cast<char*>("Model(name=None, dll_path=None)\n--\n\n")},
    {Py_tp_new, reinterpret_cast<void*>(construct_model)},
    {Py_tp_dealloc, reinterpret_cast<void*>(destroy_model)},
    {Py_tp_methods, model_methods},
    {0, nullptr},
};

// A dotted name gives the class its __module__ without the interpreter's
// DeprecationWarning for an undotted one (an import error under -W error).
PyType_Spec model_spec = {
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
        PyRef created = PyRef::steal(PyType_FromSpec(&model_spec));
        if (!created) return nullptr;
        // Renaming sets the type's own name too, so that messages that quote
        // it say plain "Model".
        PyRef plain_name = PyRef::steal(PyUnicode_FromString("Model"));
        if (!plain_name || PyObject_SetAttrString(created.get(), "__name__", plain_name.get()) != 0)
            return nullptr;
        type = created.release();
    }
    return type;
}

}  // namespace velarix
