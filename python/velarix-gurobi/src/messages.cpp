#include "messages.h"

#include <variant>

#include "binding/display_text.h"
#include "binding/errors.h"
#include "binding/py_ref.h"
#include "overloaded.h"
#include "quoted_text.h"

namespace velarix {
namespace {

using namespace orbel::gurobi;

const char* name_of(Input input, InputNames names) {
    for (const auto& [known, name] : names) {
        if (known == input) return name;
    }
    return nullptr;
}

// Which Python exception a fault becomes, and its message.
std::pair<PyObject*, std::string> rendering(const Refusal& refusal, const std::string& argument) {
    const std::string prefix = "argument '" + argument + "': ";
    return std::visit(
        Overloaded{
            [&](const OverLimit& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_ValueError, prefix + std::to_string(f.count) +
                                              " exceeds the largest batch the solver accepts (" +
                                              std::to_string(f.limit) + ")"};
            },
            [&](const TooShort& f) -> std::pair<PyObject*, std::string> {
                const std::string needed = refusal.input == Input::RowNames
                                               ? std::to_string(f.needed) + " constraints are added"
                                               : "n is " + std::to_string(f.needed);
                return {PyExc_ValueError, length_mismatch(argument, f.length, needed)};
            },
            [&](const InteriorNul& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_ValueError, prefix + render(f)};
            },
            [&](const UnknownVariable& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_ValueError, prefix + "variable id " + std::to_string(f.id) +
                                              " names no variable of this model (it has " +
                                              std::to_string(f.variables) + ")"};
            },
            [&](const UnsupportedValue&) -> std::pair<PyObject*, std::string> {
                return {PyExc_TypeError, "Unsupported attribute value type"};
            },
            [&](const OutsideInt& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_OverflowError, prefix + std::to_string(f.value) +
                                                 " does not fit the 32-bit integer parameter '" + f.parameter + "'"};
            },
            // The solver's refusals of a parameter stay RuntimeErrors, as every refusal of the solver's is.
            [&](const UnknownParameter& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_RuntimeError, prefix + "unknown parameter '" + f.parameter + "'"};
            },
            [&](const WrongParameterType& f) -> std::pair<PyObject*, std::string> {
                static constexpr const char* types[] = {"an int", "a float", "a str"};
                return {PyExc_RuntimeError, prefix + "wrong type for parameter '" + f.parameter + "' (" +
                                                types[static_cast<int>(f.type)] + ")"};
            },
        },
        refusal.fault);
}

std::string place_text(const Place& place) {
    if (place.unit == nullptr) return "the value";
    std::string out = std::string(place.unit) + " " + std::to_string(place.index);
    if (place.term) out += ", term " + std::to_string(*place.term);
    return out;
}

// Only NaN and the infinities are ever refused.
std::string number_text(double value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "inf" : "-inf";
}

// What a solver error code means, in words.
const char* code_meaning(int code) {
    switch (code) {
        case 10001: return "out of memory";
        case 10002: return "a null argument";
        case 10003: return "an invalid argument";
        case 10004: return "an unknown attribute";
        case 10005: return "data not available";
        case 10006: return "an index out of range";
        case 10007: return "an unknown name";
        case 10008: return "a value out of range";
        case 10009: return "no license";
        case 10010: return "a size limit of the license exceeded";
        case 10012: return "a file that cannot be read";
        case 10013: return "a file that cannot be written";
        case 10014: return "numerical trouble";
        case 10017: return "an optimization in progress";
        case 10024: return "not supported";
        default: return "an error";
    }
}

std::string refusal_text(const SolverRefusal& refusal) {
    std::string out = "the solver refused " + refusal.request;
    if (refusal.row) {
        out += " (row " + std::to_string(*refusal.row) + " of the batch)";
    }
    if (refusal.code != 0) out += ": error " + std::to_string(refusal.code) + ", " + code_meaning(refusal.code);
    if (refusal.row) {
        // What stays behind: the rows before it, with the indices the model's counter says.
        const std::uint64_t added = *refusal.row, first = refusal.first_index;
        if (added == 0) out += "; no row of the batch was added";
        else if (added == 1) out += "; row 0 of the batch was added, with index " + std::to_string(first);
        else
            out += "; rows 0 to " + std::to_string(added - 1) + " of the batch were added, with indices " +
                   std::to_string(first) + " to " + std::to_string(first + added - 1);
    }
    return out;
}

}  // namespace

bool value_error(const std::string& message) {
    PyErr_SetString(PyExc_ValueError, message.c_str());
    return false;
}

bool refuse_number(const char* argument, const Place& place, double value, Accepts rule) {
    std::string message = "argument '" + std::string(argument) + "': " + place_text(place) + " is " + number_text(value);
    if (!std::isnan(value) && rule == Accepts::Finite) message += "; the solver takes finite coefficients only";
    return value_error(message);
}

bool refuse_right_hand_side(const char* bounds, const char* constants, const Place& place, double bound) {
    const std::string where = place.unit == nullptr ? "" : place_text(place) + " of ";
    return value_error("argument '" + std::string(bounds) + "': " + place_text(place) + " is " + number_text(bound) +
                       " and so is " + where + "'" + constants + "': the right-hand side " + bounds + " - " +
                       constants + " is NaN");
}

bool refuse_character(const char* argument, const Place& place, char32_t character, const char* accepted) {
    PyRef text = PyRef::steal(PyUnicode_FromOrdinal(static_cast<int>(character)));
    PyRef shown = PyRef::steal(text ? PyObject_Repr(text.get()) : nullptr);
    if (!shown) return false;
    return value_error("argument '" + std::string(argument) + "': " + place_text(place) + " is " +
                       display_text(shown.get(), "?") + "; accepted are " + accepted);
}

std::string render(const SolverError& error) { return "Msg(" + quoted(error.message) + ")"; }

std::string render(const LoaderError& error) {
    switch (error.kind) {
        case LoaderError::Kind::InteriorZeroElements: return "InteriorZeroElements";
        case LoaderError::Kind::DlOpen: return "DlOpen { source: " + quoted(error.source) + " }";
        case LoaderError::Kind::DlOpenUnknown: return "DlOpenUnknown";
        case LoaderError::Kind::DlSym: return "DlSym { source: " + quoted(error.source) + " }";
        case LoaderError::Kind::DlSymUnknown: return "DlSymUnknown";
    }
    return {};
}

std::string render(const InteriorNul& nul) {
    std::string out = "interior NUL character at position " + std::to_string(nul.position) + " in the text of bytes ";
    for (std::size_t i = 0; i < nul.bytes.size(); ++i) {
        if (i != 0) out += ", ";
        out += std::to_string(static_cast<unsigned char>(nul.bytes[i]));
    }
    return out;
}

std::string length_mismatch(std::string_view argument, std::size_t length, std::string_view needed) {
    return "argument '" + std::string(argument) + "': holds " + std::to_string(length) + " entries but " +
           std::string(needed);
}

bool same_length(const char* argument, std::size_t length, const char* other, std::size_t other_length) {
    if (length == other_length) return true;
    const std::string message = length_mismatch(argument, length, std::string(other) + " holds " + std::to_string(other_length));
    PyErr_SetString(PyExc_ValueError, message.c_str());
    return false;
}

PyObject* raise_operation_error(const OperationError& error, InputNames names) {
    if (const auto* refusal = std::get_if<Refusal>(&error)) {
        const char* argument = name_of(refusal->input, names);
        // A refusal of an input the method does not pass is a fault of ours, not the caller's.
        if (argument == nullptr) return raise_internal_failure("a refusal of an input the method does not name");
        const auto [type, message] = rendering(*refusal, argument);
        PyErr_SetString(type, message.c_str());
        return nullptr;
    }
    PyErr_SetString(PyExc_RuntimeError, refusal_text(std::get<SolverRefusal>(error)).c_str());
    return nullptr;
}

PyObject* raise_solver_error(const SolverError& error, std::string_view prefix) {
    const std::string message = std::string(prefix) + render(error);
    PyErr_SetString(PyExc_RuntimeError, message.c_str());
    return nullptr;
}

}  // namespace velarix
