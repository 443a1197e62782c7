/*
 * Turns a Python str into UTF-8 text for messages, falling back to the given text rather than
 * leaving an exception set.
 */
#include "display_text.h"

#include "py_ref.h"

namespace velarix {

std::string display_text(PyObject* object, const char* fallback) {
    if (object == nullptr || !PyUnicode_Check(object)) return fallback;
    // backslashreplace writes a lone surrogate as escaped text instead of failing.
    PyRef bytes = PyRef::steal(PyUnicode_AsEncodedString(object, "utf-8", "backslashreplace"));
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (!bytes || PyBytes_AsStringAndSize(bytes.get(), &data, &size) != 0) {
        PyErr_Clear();
        return fallback;
    }
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace velarix
