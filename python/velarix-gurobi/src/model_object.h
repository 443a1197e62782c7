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
    std::optional<orbel::gurobi::GurobiModel> model;  // empty once closed
};

inline ModelObject& model_object(PyObject* self) { return *reinterpret_cast<ModelObject*>(self); }

// What every call on a closed Model raises, close() alone excepted. Returns null.
inline PyObject* raise_closed() {
    PyErr_SetString(PyExc_RuntimeError, "this Model is closed: close() has freed its solver model");
    return nullptr;
}

// Construction and destruction of a Model (the type's new and dealloc slots).
PyObject* construct_model(PyTypeObject* type, PyObject* args, PyObject* kwargs);
void destroy_model(PyObject* self);

}  // namespace velarix
