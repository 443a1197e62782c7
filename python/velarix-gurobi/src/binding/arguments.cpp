/*
 * Matches a call's positional tuple and keyword dict to the parameter names of a Signature,
 * filling one borrowed slot per parameter and raising TypeError in the interpreter's own wording
 * on a mismatch. The order is fixed: the positional count is checked first, then positions fill
 * the leading slots, then keywords fill slots by name, refusing unknown names and slots already
 * taken, and last any required slot still empty is reported.
 */
#include "arguments.h"

#include <string>

#include "display_text.h"

namespace velarix {
namespace {

bool type_error(const std::string& message) {
    PyErr_SetString(PyExc_TypeError, message.c_str());
    return false;
}

// Joins names the way the interpreter does: two give 'a' and 'b', three give 'a', 'b', and 'c' (at
// i = 1 the separator is ", ", and at i = 2 it is ", and ").
std::string quoted_list(const std::string* names, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += count == 2 ? " and " : (i + 1 == count ? ", and " : ", ");
        out += "'" + names[i] + "'";
    }
    return out;
}

}  // namespace

bool parse_arguments(const Signature& signature, PyObject* args, PyObject* kwargs, std::span<PyObject*> values) {
    const std::string function = std::string(signature.owner) + "." + signature.function + "()";
    const std::size_t count = signature.names.size();
    const Py_ssize_t given = args != nullptr ? PyTuple_Size(args) : 0;
    // PyTuple_Size gives -1 with an exception set, and returning false leaves that exception as
    // the call's error.
    if (given < 0) return false;
    const auto positional = static_cast<std::size_t>(given);

    if (positional > count) {
        const std::string verb = positional == 1 ? " was given" : " were given";
        // With no optional parameters the message reads "takes 2 positional arguments but 3 were
        // given". Otherwise it names the range, as in "takes from 1 to 3".
        if (signature.required == count) {
            return type_error(function + " takes " + std::to_string(count) + " positional arguments but " +
                              std::to_string(positional) + verb);
        }
        return type_error(function + " takes from " + std::to_string(signature.required) + " to " +
                          std::to_string(count) + " positional arguments but " + std::to_string(positional) + verb);
    }
    // Every slot is cleared first so that null means "not given". `values` must hold at least
    // `count` entries.
    for (std::size_t i = 0; i < count; ++i) values[i] = nullptr;
    for (std::size_t i = 0; i < positional; ++i) values[i] = PyTuple_GetItem(args, static_cast<Py_ssize_t>(i));

    if (kwargs != nullptr) {
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        Py_ssize_t position = 0;
        while (PyDict_Next(kwargs, &position, &key, &value)) {
            std::size_t match = count;
            // A key that is not a string never matches. It falls through to the unexpected-keyword
            // error and is shown through display_text, with "?" when it cannot be shown.
            if (PyUnicode_Check(key)) {
                for (std::size_t i = 0; i < count; ++i) {
                    if (PyUnicode_CompareWithASCIIString(key, signature.names[i]) == 0) {
                        match = i;
                        break;
                    }
                }
            }
            if (match == count) {
                return type_error(function + " got an unexpected keyword argument '" +
                                  display_text(key, "?") + "'");
            }
            // Dict keys are unique, so a filled slot here comes from a positional argument naming
            // the same parameter.
            if (values[match] != nullptr) {
                return type_error(function + " got multiple values for argument '" + signature.names[match] + "'");
            }
            values[match] = value;
        }
    }

    // Only the first eight missing names are gathered, so both the count and the list in the
    // message stop at eight.
    std::string missing[8];
    std::size_t missing_count = 0;
    for (std::size_t i = 0; i < signature.required; ++i) {
        if (values[i] == nullptr && missing_count < std::size(missing)) missing[missing_count++] = signature.names[i];
    }
    if (missing_count > 0) {
        return type_error(function + " missing " + std::to_string(missing_count) + " required positional " +
                          (missing_count == 1 ? "argument" : "arguments") + ": " +
                          quoted_list(missing, missing_count));
    }
    return true;
}

}  // namespace velarix
