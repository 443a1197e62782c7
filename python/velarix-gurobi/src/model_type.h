#pragma once

#include "binding/py_ref.h"
#include "binding/python.h"

namespace velarix {

// The Model class object, created on first need and kept for the process.
// Borrowed reference; null with an exception set when it cannot be made.
PyObject* model_class();

}  // namespace velarix
