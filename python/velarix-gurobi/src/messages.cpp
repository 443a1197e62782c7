/*
 * Turns the solver wrapper's failure values into Python exceptions. raise_operation_error branches
 * on the OperationError alternative. A Refusal's input is mapped through the method's InputNames
 * to an argument name and rendered by `rendering` into an exception type and message.
 * MissingEntryPoint becomes NotImplementedError, FileError an OSError subclass, and solver codes
 * and refusals a RuntimeError behind the caller's prefix. The refuse_* helpers and same_length set
 * ValueError and return false, so argument readers can return their result directly. The render
 * overloads give text for loader, solver and NUL failures.
 */
#include "messages.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <variant>

#include "binding/display_text.h"
#include "binding/errors.h"
#include "binding/py_ref.h"
#include "model_changes.h"
#include "overloaded.h"
#include "quoted_text.h"
#include "solver_contract.h"

namespace velarix {
namespace {

using namespace orbel::gurobi;

// A linear search; null means the method does not pass that input.
const char* name_of(Input input, InputNames names) {
    for (const auto& [known, name] : names) {
        if (known == input) return name;
    }
    return nullptr;
}

// What an attribute belongs to, and which method reads it.
std::string owner_words(AttributeOwner owner) {
    switch (owner) {
        case AttributeOwner::Model: return "a model attribute: read it with get_attr()";
        case AttributeOwner::Variable: return "a variable attribute: read it with get_var_attr()";
        case AttributeOwner::Constraint: return "a linear constraint attribute: read it with get_constr_attr()";
        case AttributeOwner::Other: break;
    }
    // Reached for Other, and for any owner value the switch does not list.
    return "an attribute of elements that this module does not read";
}

// An OSError of the errno's own subclass (FileNotFoundError, PermissionError, ...), naming the path.
PyObject* raise_file_error(const FileError& failure) {
    // The filesystem encoding is used so the path's bytes decode as Python would decode a path. If
    // decoding fails, its exception is left set.
    PyRef path = PyRef::steal(PyUnicode_DecodeFSDefaultAndSize(failure.path.data(),
                                                               static_cast<Py_ssize_t>(failure.path.size())));
    if (!path) return nullptr;
    PyRef error = PyRef::steal(
        PyObject_CallFunction(PyExc_OSError, "isO", failure.error, std::strerror(failure.error), path.get()));
    if (!error) return nullptr;
    // Raising with the instance's own type keeps that subclass rather than plain OSError.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.get())), error.get());
    return nullptr;
}

// Every element other than Variable is worded "constraint".
const char* element_word(Element element) { return element == Element::Variable ? "variable" : "constraint"; }

// 'Q', or U+0007 for a character that may not print.
std::string character_text(char32_t character) {
    // Printable ASCII, 0x20 to 0x7E, is shown quoted; everything else, including control
    // characters, is shown as a code.
    if (character >= 0x20 && character < 0x7F) return "'" + std::string(1, static_cast<char>(character)) + "'";
    char code[16];
    // At least four hex digits: 7 gives "U+0007". Larger code points take more digits, and the
    // 16-byte buffer holds "U+" plus eight.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    return code;
}

// "C, B, I"
std::string listed(std::string_view letters) {
    std::string out;
    // A separator goes before every letter but the first: "CBI" gives "C, B, I".
    for (char letter : letters) out += (out.empty() ? "" : ", ") + std::string(1, letter);
    return out;
}

std::string unsettable(const UnsettableAttribute& f) {
    const bool variable = f.element == Element::Variable;
    switch (f.why) {
        case UnsettableAttribute::Why::ReadOnly: return quoted(f.name) + " is computed by the solver and cannot be set";
        case UnsettableAttribute::Why::OtherElement:
            // f.element is the element the call targeted, so the name belongs to the other
            // element. A variable call is pointed to set_constr_attr(), a constraint call to
            // set_var_attr().
            return quoted(f.name) + " is a " + element_word(variable ? Element::Constraint : Element::Variable) +
                   " attribute: set it with " + (variable ? "set_constr_attr()" : "set_var_attr()");
        // Unknown and any unlisted reason fall through to listing what can be set.
        case UnsettableAttribute::Why::Unknown: break;
    }
    std::string names;
    // Only attributes of the targeted element are listed, in the order settable_attributes gives
    // them.
    for (const SettableAttribute& attribute : settable_attributes()) {
        if (attribute.element == f.element) names += (names.empty() ? "" : ", ") + std::string(attribute.name);
    }
    return quoted(f.name) + " is not a " + element_word(f.element) + " attribute that can be set; these are: " + names;
}

// Only NaN and the infinities are ever refused.
std::string number_text(double value) {
    // NaN is tested first because NaN > 0 is false and would otherwise print "-inf".
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "inf" : "-inf";
}

// Which Python exception a fault becomes, and its message.
std::pair<PyObject*, std::string> rendering(const Refusal& refusal, const std::string& argument, InputNames names) {
    // Every message but UnsupportedValue's starts with this prefix or with length_mismatch's own.
    const std::string prefix = "argument '" + argument + "': ";
    return std::visit(
        Overloaded{
            [&](const OverLimit& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_ValueError, prefix + std::to_string(f.count) +
                                              " exceeds the largest batch the solver accepts (" +
                                              std::to_string(f.limit) + ")"};
            },
            [&](const TooShort& f) -> std::pair<PyObject*, std::string> {
                // Row names are measured against the constraints being added; every other input is
                // measured against n.
                const std::string needed = refusal.input == Input::RowNames
                                               ? std::to_string(f.needed) + " constraints are added"
                                               : "n is " + std::to_string(f.needed);
                // Example: "argument 'names': holds 3 entries but n is 5".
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
                // This message carries no argument prefix.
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
                // Indexed by the type's underlying value: 0 is an int, 1 a float, 2 a str.
                static constexpr const char* types[] = {"an int", "a float", "a str"};
                return {PyExc_RuntimeError, prefix + "wrong type for parameter '" + f.parameter + "' (" +
                                                types[static_cast<int>(f.type)] + ")"};
            },
            // Reads and files.
            [&](const UnknownConstraint& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_ValueError, prefix + "constraint index " + std::to_string(f.id) +
                                              " names no constraint of this model (it has " +
                                              std::to_string(f.constraints) + ")"};
            },
            [&](const UnknownAttribute& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_ValueError, prefix + "the solver has no attribute named " + quoted(f.name)};
            },
            [&](const WrongOwner& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_ValueError, prefix + quoted(f.name) + " is " + owner_words(f.owner)};
            },
            [&](const NotNumeric& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_TypeError, prefix + quoted(f.name) +
                                             " is not numeric and cannot fill a float64 array; read it without out"};
            },
            [&](const WrongLength& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_ValueError,
                        length_mismatch(argument, f.length, "the read covers " + std::to_string(f.needed))};
            },
            // Changes.
            [&](const RemovedVariable& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_ValueError, prefix + "variable id " + std::to_string(f.id) + " was removed from this model"};
            },
            [&](const RemovedConstraint& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_ValueError,
                        prefix + "constraint index " + std::to_string(f.id) + " was removed from this model"};
            },
            [&](const LengthDiffers& f) -> std::pair<PyObject*, std::string> {
                // Names the other input as the method calls it, or "the ids" when the method does
                // not name it: "argument 'coeffs': holds 2 entries but vars holds 3".
                const char* other = name_of(f.other, names);
                return {PyExc_ValueError,
                        length_mismatch(argument, f.length,
                                        std::string(other ? other : "the ids") + " holds " + std::to_string(f.expected))};
            },
            [&](const NotANumber& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_ValueError,
                        prefix + "entry " + std::to_string(f.position) + " is NaN, which the solver refuses"};
            },
            [&](const NotFinite& f) -> std::pair<PyObject*, std::string> {
                // A matrix's values are its array "data".
                const std::string entry = refusal.input == Input::Matrix ? "data[" + std::to_string(f.position) + "]"
                                                                         : "entry " + std::to_string(f.position);
                return {PyExc_ValueError,
                        prefix + entry + " is " + number_text(f.value) + "; the solver takes finite coefficients only"};
            },
            // The matrix path.
            [&](const BadPointer& f) -> std::pair<PyObject*, std::string> {
                // Example: "indptr[2] is 5", which each reason then extends.
                const std::string entry = std::string(f.array) + "[" + std::to_string(f.position) + "] is " +
                                          std::to_string(f.value);
                switch (f.why) {
                    case BadPointer::Why::FirstNotZero: return {PyExc_ValueError, prefix + entry + "; it must be 0"};
                    case BadPointer::Why::Decreases:
                        // Example: "indptr[3] is 2, below indptr[2] = 4; indptr must not
                        // decrease".
                        return {PyExc_ValueError, prefix + entry + ", below " + f.array + "[" +
                                                      std::to_string(f.position - 1) + "] = " + std::to_string(f.bound) +
                                                      "; " + f.array + " must not decrease"};
                    case BadPointer::Why::LastNotCount: break;
                }
                // LastNotCount and any unlisted reason end here, where f.bound is the number of
                // entries.
                return {PyExc_ValueError, prefix + entry + " but there are " + std::to_string(f.bound) +
                                              " entries; its last entry must be their number"};
            },
            [&](const ArrayLengthDiffers& f) -> std::pair<PyObject*, std::string> {
                // A null array means the whole argument has the wrong length, not one of a
                // matrix's arrays.
                if (f.array == nullptr) return {PyExc_ValueError, length_mismatch(argument, f.length, f.expected)};
                return {PyExc_ValueError, prefix + f.array + " holds " + std::to_string(f.length) + " entries but " +
                                              f.expected};
            },
            [&](const OutsideShape& f) -> std::pair<PyObject*, std::string> {
                // With a position the message names one element; without one it names the array as
                // a whole.
                const std::string entry = f.position ? std::string(f.array) + "[" + std::to_string(*f.position) + "] is "
                                                     : std::string(f.array) + " holds ";
                return {PyExc_ValueError, prefix + entry + std::to_string(f.index) + ", outside shape[" +
                                              std::to_string(f.dimension) + "] = " + std::to_string(f.extent)};
            },
            [&](const ShapeOverVariables& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_ValueError, prefix + "the matrix has " + std::to_string(f.columns) +
                                              " columns but the model has " + std::to_string(f.variables) +
                                              " variables; add the variables first"};
            },
            [&](const SumNotFinite& f) -> std::pair<PyObject*, std::string> {
                // A row's entries for one column are summed, so duplicates can overflow even when
                // each value is finite.
                return {PyExc_ValueError, prefix + "row " + std::to_string(f.row) + ": the entries of column " +
                                              std::to_string(f.column) + " sum to " + number_text(f.sum) +
                                              "; the solver takes finite coefficients only"};
            },
            [&](const InvalidCharacter& f) -> std::pair<PyObject*, std::string> {
                // The accepted letters are listed with commas, as in "not one of C, B, I (in
                // either case)".
                return {PyExc_ValueError, prefix + "entry " + std::to_string(f.position) + " is " +
                                              character_text(f.character) + ", not one of " + listed(f.accepted) +
                                              " (in either case)"};
            },
            [&](const NameTooLong& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_ValueError, prefix + "entry " + std::to_string(f.position) + " is " +
                                              std::to_string(f.length) +
                                              " bytes long; the solver takes names of at most " +
                                              std::to_string(f.limit)};
            },
            [&](const UnsettableAttribute& f) -> std::pair<PyObject*, std::string> {
                return {PyExc_ValueError, prefix + unsettable(f)};
            },
        },
        refusal.fault);
}

std::string place_text(const Place& place) {
    // A place with no unit is the single value; otherwise something like "row 3, term 1".
    if (place.unit == nullptr) return "the value";
    std::string out = std::string(place.unit) + " " + std::to_string(place.index);
    if (place.term) out += ", term " + std::to_string(*place.term);
    return out;
}

std::string refusal_text(const SolverRefusal& refusal) {
    // request is the solver call's description, so the message reads "the solver refused
    // <request>".
    std::string out = "the solver refused " + refusal.request;
    if (refusal.row) {
        out += " (row " + std::to_string(*refusal.row) + " of the batch)";
    }
    // Code 0 adds nothing. A code the contract does not know is called "an error".
    if (refusal.code != 0) {
        const char* meaning = solver_contract::error_meaning(refusal.code);
        out += ": error " + std::to_string(refusal.code) + ", " + (meaning ? meaning : "an error");
    }
    if (refusal.row) {
        // What stays behind: the rows before it, with the indices the model's counter says.
        const std::uint64_t added = *refusal.row, first = refusal.first_index;
        // Worked example: row 3 with first_index 10 gives "rows 0 to 2 of the batch were added,
        // with indices 10 to 12".
        if (added == 0) out += "; no row of the batch was added";
        else if (added == 1) out += "; row 0 of the batch was added, with index " + std::to_string(first);
        else
            out += "; rows 0 to " + std::to_string(added - 1) + " of the batch were added, with indices " +
                   std::to_string(first) + " to " + std::to_string(first + added - 1);
    }
    return out;
}

}  // namespace

// Returns false so that bool readers can end with return value_error(...).
bool value_error(const std::string& message) {
    PyErr_SetString(PyExc_ValueError, message.c_str());
    return false;
}

bool refuse_number(const char* argument, const Place& place, double value, Accepts rule) {
    std::string message = "argument '" + std::string(argument) + "': " + place_text(place) + " is " + number_text(value);
    // The note on finite coefficients is added only for an infinity under Accepts::Finite; NaN
    // gets no extra note.
    if (!std::isnan(value) && rule == Accepts::Finite) message += "; the solver takes finite coefficients only";
    return value_error(message);
}

bool refuse_right_hand_side(const char* bounds, const char* constants, const Place& place, double bound) {
    // Example: "argument 'ub': entry 2 is inf and so is entry 2 of 'c': the right-hand side ub - c
    // is NaN". With no place, only the argument name is repeated.
    const std::string where = place.unit == nullptr ? "" : place_text(place) + " of ";
    return value_error("argument '" + std::string(bounds) + "': " + place_text(place) + " is " + number_text(bound) +
                       " and so is " + where + "'" + constants + "': the right-hand side " + bounds + " - " +
                       constants + " is NaN");
}

bool refuse_unfit_sum(const char* argument, const Place& place, std::uint64_t id, std::size_t terms, double sum) {
    // Reports duplicate ids whose summed coefficients stop being finite, prefixed by the place
    // when there is one.
    const std::string where = place.unit == nullptr ? "" : place_text(place) + ": ";
    return value_error("argument '" + std::string(argument) + "': " + where + "variable " + std::to_string(id) +
                       " is named by " + std::to_string(terms) + " terms, whose coefficients sum to " +
                       number_text(sum) + "; the solver takes finite coefficients only");
}

bool refuse_character(const char* argument, const Place& place, char32_t character, const char* accepted) {
    // The character is shown through Python's repr. If building either object fails, false is
    // returned with Python's exception set.
    PyRef text = PyRef::steal(PyUnicode_FromOrdinal(static_cast<int>(character)));
    PyRef shown = PyRef::steal(text ? PyObject_Repr(text.get()) : nullptr);
    if (!shown) return false;
    // display_text falls back to "?" when the repr cannot be shown.
    return value_error("argument '" + std::string(argument) + "': " + place_text(place) + " is " +
                       display_text(shown.get(), "?") + "; accepted are " + accepted);
}

std::string render(const SolverError& error) { return "Msg(" + quoted(error.message) + ")"; }

std::string render(const SolverCode& failure) {
    // The library's own words; the contract's meaning of the code when it has none.
    const char* meaning = solver_contract::error_meaning(failure.code);
    // Precedence: the library's words, then the contract's meaning, then nothing, which leaves
    // just "solver error N".
    const std::string words = !failure.words.empty() ? failure.words : meaning ? meaning : "";
    std::string message = "solver error " + std::to_string(failure.code);
    if (!words.empty()) message += ": " + words;
    return message;
}


// Names the loader's failure kind, with the source text quoted for DlOpen and DlSym. A kind
// outside the enumerators gives an empty string.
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
    // The bytes are listed as unsigned decimals: the text "a", NUL, "b" is shown as "97, 0, 98".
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

// Sets a ValueError and returns false on a mismatch: "argument 'coeffs': holds 2 entries but vars
// holds 3".
bool same_length(const char* argument, std::size_t length, const char* other, std::size_t other_length) {
    if (length == other_length) return true;
    const std::string message = length_mismatch(argument, length, std::string(other) + " holds " + std::to_string(other_length));
    PyErr_SetString(PyExc_ValueError, message.c_str());
    return false;
}

// Both prefixes end in ": " so the failure's own text can follow directly.
std::string reading(const std::string& attribute) { return "cannot read attribute " + quoted(attribute) + ": "; }

std::string file_context(const char* verb, const std::string& path) {
    return std::string("cannot ") + verb + " " + quoted(path) + ": ";
}

PyObject* raise_operation_error(const OperationError& error, InputNames names, std::string_view prefix) {
    if (const auto* refusal = std::get_if<Refusal>(&error)) {
        // The input is looked up in the names the method passes, so messages use the method's own
        // argument names.
        const char* argument = name_of(refusal->input, names);
        // A refusal of an input the method does not pass is a fault of ours, not the caller's.
        if (argument == nullptr) return raise_internal_failure("a refusal of an input the method does not name");
        // rendering chooses the exception type per fault: ValueError for most, TypeError,
        // OverflowError or RuntimeError for some.
        const auto [type, message] = rendering(*refusal, argument, names);
        PyErr_SetString(type, message.c_str());
        return nullptr;
    }
    if (const auto* missing = std::get_if<MissingEntryPoint>(&error)) {
        const std::string message = std::string("the solver library has no entry point ") + missing->name +
                                    ", which this method needs; use a library that exports it";
        PyErr_SetString(PyExc_NotImplementedError, message.c_str());
        return nullptr;
    }
    // raise_file_error returns null in every case, with some exception set.
    if (const auto* file = std::get_if<FileError>(&error)) return raise_file_error(*file);
    // The prefix is used only for the RuntimeError below; refusals, missing entry points and file
    // errors ignore it.
    std::string message(prefix);
    if (const auto* code = std::get_if<SolverCode>(&error)) message += render(*code);
    else message += refusal_text(std::get<SolverRefusal>(error));
    PyErr_SetString(PyExc_RuntimeError, message.c_str());
    return nullptr;
}

// Always returns null with a RuntimeError set, so callers can return its result directly.
PyObject* raise_solver_error(const SolverError& error, std::string_view prefix) {
    const std::string message = std::string(prefix) + render(error);
    PyErr_SetString(PyExc_RuntimeError, message.c_str());
    return nullptr;
}

}  // namespace velarix
