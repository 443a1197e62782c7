#include "errors.h"

#include <unistd.h>


#include "process_output.h"
#include "py_ref.h"

namespace velarix {
namespace {

// Created on first use and kept for the life of the process.
PyObject* fatal_exception_class() {
    static PyObject* cls = nullptr;
    if (cls == nullptr) {
        cls = PyErr_NewExceptionWithDoc(
            "velarix_gurobi.InternalFailure",
            "An internal failure of velarix_gurobi. Derives from BaseException: it is not\n"
            "meant to be handled like an ordinary error.",
            PyExc_BaseException, nullptr);
    }
    return cls;
}

}  // namespace

PyObject* raise_internal_failure(std::string_view message, std::source_location where) {
    std::string_view file = where.file_name();
    file.remove_prefix(file.find_last_of('/') == std::string_view::npos ? 0 : file.find_last_of('/') + 1);
    write_to_descriptor(STDERR_FILENO, "velarix_gurobi: internal failure at " + std::string(file) + ":" +
                    std::to_string(where.line()) + ": " + std::string(message) + "\n");
    PyObject* cls = fatal_exception_class();
    if (cls == nullptr) return nullptr;  // its creation already set an exception
    PyRef text = PyRef::steal(PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
    if (!text) {
        // Not UTF-8 (a path's bytes, say): keep what can be shown.
        PyErr_Clear();
        text = PyRef::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
        if (!text) return nullptr;
    }
    PyErr_SetObject(cls, text.get());
    return nullptr;
}

}  // namespace velarix
