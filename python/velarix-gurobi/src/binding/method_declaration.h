// What a callable exposes to Python, declared once: its name, parameters,
// how many of them are required, the access it takes to its object, and its
// documentation. Argument parsing, the access guard, the text signature and
// the docstring are all derived from one MethodDeclaration.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace velarix {

// The access a method takes to its object before it converts anything.
enum class Access {
    None,       // there is no object yet (construction)
    Exclusive,  // the method changes the object
    Shared,     // the method only reads it
};

template <std::size_t N>
struct MethodDeclaration {
    const char* name;                       // as Python calls it: "add_variables"
    std::array<const char*, N> parameters;  // positional-or-keyword, in order
    std::size_t required;                   // the leading `required` have no default; the rest default to None
    Access access;
    const char* doc;                        // the docstring, after the signature
};

// One declaration per parameter count; a declaration of no parameters is written without a list.
template <std::size_t N>
constexpr MethodDeclaration<N> method(const char* name, const char* const (&parameters)[N], std::size_t required,
                               Access access, const char* doc) {
    MethodDeclaration<N> declaration{name, {}, required, access, doc};
    for (std::size_t i = 0; i < N; ++i) declaration.parameters[i] = parameters[i];
    return declaration;
}
constexpr MethodDeclaration<0> method(const char* name, Access access, const char* doc) {
    return {name, {}, 0, access, doc};
}

namespace detail {

// Writes "<title>(<$self, >p1, p2=None)\n--\n\n<doc>": the interpreter takes
// what stands before "\n--\n\n" as __text_signature__ and the rest as __doc__.
// `Out` either counts or stores, so that the length and the text come from
// the same steps.
template <std::size_t N, class Out>
constexpr void render_doc(const MethodDeclaration<N>& declaration, std::string_view title, bool bound, Out& out) {
    out.put(title);
    out.put("(");
    if (bound) out.put(N > 0 ? "$self, " : "$self");
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) out.put(", ");
        out.put(declaration.parameters[i]);
        if (i >= declaration.required) out.put("=None");
    }
    out.put(")\n--\n\n");
    out.put(declaration.doc);
}

struct CountingOut {
    std::size_t size = 0;
    constexpr void put(std::string_view text) { size += text.size(); }
};

template <std::size_t Size>
struct StoringOut {
    std::array<char, Size + 1> text{};  // NUL-terminated
    std::size_t size = 0;
    constexpr void put(std::string_view piece) {
        for (char c : piece) text[size++] = c;
    }
};

// Methods are titled by their own name, the class by its owner's name.
template <const auto& declaration, const auto& owner, bool bound>
constexpr std::string_view doc_title() {
    return bound ? std::string_view(declaration.name) : std::string_view(owner);
}

template <const auto& declaration, const auto& owner, bool bound>
constexpr std::size_t doc_size() {
    CountingOut out;
    render_doc(declaration, doc_title<declaration, owner, bound>(), bound, out);
    return out.size;
}

template <const auto& declaration, const auto& owner, bool bound>
inline constexpr auto doc_storage = [] {
    StoringOut<doc_size<declaration, owner, bound>()> out;
    render_doc(declaration, doc_title<declaration, owner, bound>(), bound, out);
    return out.text;
}();

}  // namespace detail

// The docstring of a method of class `owner`, its text signature first.
template <const auto& declaration, const auto& owner>
constexpr const char* method_doc() {
    return detail::doc_storage<declaration, owner, true>.data();
}

// The docstring of class `owner`, from its constructor's declaration: the signature
// is the class's name with the constructor's parameters.
template <const auto& declaration, const auto& owner>
constexpr const char* class_doc() {
    return detail::doc_storage<declaration, owner, false>.data();
}

}  // namespace velarix
