// The instance layout of Model: one solver model and its access state.
#pragma once

#include <optional>

#include "binding/access_guard.h"
#include "binding/python.h"
#include "gurobi_model.h"

namespace velarix {

struct ModelObject {
    PyObject_HEAD
    AccessState access;
    std::optional<orbel::gurobi::GurobiModel> model;
};

inline ModelObject& model_object(PyObject* self) { return *reinterpret_cast<ModelObject*>(self); }

// The methods, each with the interpreter's calling convention.
PyObject* add_variable(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* add_variables(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* add_constraint(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* add_constraints(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* set_objective(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* update(PyObject* self, PyObject* unused);
PyObject* optimize(PyObject* self, PyObject* unused);
PyObject* get_var_value(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* get_objective_value(PyObject* self, PyObject* unused);
PyObject* set_optimizer_attr(PyObject* self, PyObject* args, PyObject* kwargs);

// Construction and destruction of a Model (the type's new and dealloc slots).
PyObject* construct_model(PyTypeObject* type, PyObject* args, PyObject* kwargs);
void destroy_model(PyObject* self);

}  // namespace velarix
