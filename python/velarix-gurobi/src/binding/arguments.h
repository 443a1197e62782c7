// Matching a call's positional and keyword arguments to a method's parameters,
// with the interpreter's own wording for every mismatch.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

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

// The parameters of one call of the method that `declaration` declares, reached
// by name: a["sense"], a.converter("sense"). The name is looked up at compile
// time, so a name the declaration lacks does not compile. A null or None value
// is "not given".
template <const auto& declaration>
class Arguments {
    static constexpr std::size_t count = declaration.parameters.size();

public:
    // A parameter of this declaration, found by name at compile time.
    class Parameter {
    public:
        consteval Parameter(const char* name) : index_(index_of(name)) {}
        std::size_t index() const noexcept { return index_; }

    private:
        static consteval std::size_t index_of(std::string_view name) {
            for (std::size_t i = 0; i < count; ++i)
                if (name == declaration.parameters[i]) return i;
            throw "the method's declaration has no parameter of this name";
        }
        std::size_t index_;
    };

    bool parse(const char* owner, PyObject* args, PyObject* kwargs) {
        return parse_arguments({owner, declaration.name, declaration.parameters, declaration.required}, args, kwargs,
                               values_);
    }
    PyObject* operator[](Parameter p) const noexcept { return values_[p.index()]; }
    const char* name(Parameter p) const noexcept { return declaration.parameters[p.index()]; }
    // Conversions of parameter `p`, whose errors carry its name.
    Converter converter(Parameter p) const noexcept { return Converter(name(p)); }

private:
    std::array<PyObject*, count> values_{};
};

}  // namespace velarix
