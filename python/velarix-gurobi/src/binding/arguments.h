// Matching a call's positional and keyword arguments to a method's parameters,
// with the interpreter's own wording for every mismatch.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "convert.h"
#include "method_declaration.h"
#include "python.h"

namespace velarix {

struct Signature {
    const char* owner;                     // "Model"
    const char* function;                  // "add_variables", quoted as "Model.add_variables()"
    std::span<const char* const> names;    // parameters in order
    std::size_t required;                  // the leading `required` have no default
};

// Fills `values` (one per parameter) with borrowed references, null for an
// omitted optional parameter. False with a TypeError set on a mismatch.
bool parse_arguments(const Signature& signature, PyObject* args, PyObject* kwargs, std::span<PyObject*> values);

// The parameters of one call, by position; a null or None value is "not given".
template <std::size_t N>
class Arguments {
public:
    explicit Arguments(const MethodDeclaration<N>& declaration) noexcept : declaration_(declaration) {}

    bool parse(const char* owner, PyObject* args, PyObject* kwargs) {
        return parse_arguments({owner, declaration_.name, declaration_.parameters, declaration_.required}, args, kwargs, values_);
    }
    PyObject* operator[](std::size_t i) const noexcept { return values_[i]; }
    const char* name(std::size_t i) const noexcept { return declaration_.parameters[i]; }
    // Conversions of parameter `i`, whose errors carry its name.
    Converter converter(std::size_t i) const noexcept { return Converter(name(i)); }

private:
    const MethodDeclaration<N>& declaration_;
    std::array<PyObject*, N> values_{};
};

}  // namespace velarix
