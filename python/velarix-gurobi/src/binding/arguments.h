// Matching a call's positional and keyword arguments to a method's parameters,
// with the interpreter's own wording for every mismatch.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "python.h"

namespace velarix {

struct Signature {
    const char* function;                  // "Model.add_variables()"
    std::span<const char* const> names;    // parameters in order
    std::size_t required;                  // the leading `required` have no default
};

// Fills `values` (one per parameter) with borrowed references, null for an
// omitted optional parameter. False with a TypeError set on a mismatch.
bool parse_arguments(const Signature& signature, PyObject* args, PyObject* kwargs, std::span<PyObject*> values);

// The parameters of one call, by position; a null or None value is "not given".
template <std::size_t N>
struct Arguments {
    std::array<PyObject*, N> values{};

    bool parse(const char* function, const std::array<const char*, N>& names, std::size_t required, PyObject* args,
               PyObject* kwargs) {
        return parse_arguments({function, names, required}, args, kwargs, values);
    }
    PyObject* operator[](std::size_t i) const noexcept { return values[i]; }
};

}  // namespace velarix
