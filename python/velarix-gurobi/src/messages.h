// Every message a user sees about a wrapper error is rendered here, and only
// here: the wrapper reports what it refused or what failed in its own terms,
// and this file gives it the words and the Python exception.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "binding/python.h"
#include "loader_error.h"
#include "model_types.h"

namespace velarix {

// `Msg("...")`: a solver failure as the RuntimeError shows it.
std::string render(const orbel::gurobi::SolverError& error);
// "solver error 10015: <the library's words, else ours for the code>"
std::string render(const orbel::gurobi::SolverCode& failure);
// `DlOpen { source: "..." }`, `DlSymUnknown`, `InteriorZeroElements`, ...
std::string render(const orbel::gurobi::LoaderError& error);
// "interior NUL character at position P in the text of bytes B0, B1, ..."
std::string render(const orbel::gurobi::InteriorNul& nul);

// "argument '<argument>': holds <length> entries but <needed>": every length
// check, the binding's own and the wrapper's, speaks with this one voice.
std::string length_mismatch(std::string_view argument, std::size_t length, std::string_view needed);

// False with that ValueError set when `length` is not `other_length`, the
// length of argument `other`; true otherwise.
bool same_length(const char* argument, std::size_t length, const char* other, std::size_t other_length);

// False with a ValueError of `message`.
bool value_error(const std::string& message);

// Numbers the solver refuses, checked as the arguments are read: NaN
// everywhere, and infinities among constraint coefficients (bounds, right-hand
// sides and objective coefficients may be infinite).
enum class Accepts { AnyButNaN, Finite };

inline bool acceptable(double value, Accepts rule) noexcept {
    return rule == Accepts::Finite ? std::isfinite(value) : !std::isnan(value);
}

// Where a number stands in its argument: "row 3, term 2", "entry 4", "term 0",
// or the whole argument.
struct Place {
    Place() = default;  // the argument itself
    Place(const char* unit, std::size_t index, std::optional<std::size_t> term = std::nullopt)
        : unit(unit), index(index), term(term) {}

    const char* unit = nullptr;  // "row", "entry", "term"; null: the argument itself
    std::size_t index = 0;
    std::optional<std::size_t> term;  // within a row
};

// False with the ValueError "argument '<argument>': row 3, term 2 is NaN"
// (and what the solver takes, for an infinity).
bool refuse_number(const char* argument, const Place& place, double value, Accepts rule);

// True when `value` passes `rule`; else refuse_number.
inline bool check_number(const char* argument, const Place& place, double value, Accepts rule) {
    return acceptable(value, rule) || refuse_number(argument, place, value, rule);
}

// False with the ValueError for a right-hand side bound - constant that is NaN
// although neither is: both infinite, of the same sign as `bound`.
bool refuse_right_hand_side(const char* bounds, const char* constants, const Place& place, double bound);

// False with the ValueError for a variable that `terms` terms of one row
// name, whose coefficients sum to `sum`, which is not finite.
bool refuse_unfit_sum(const char* argument, const Place& place, std::uint64_t id, std::size_t terms, double sum);

// False with the ValueError for a character outside `accepted` ("'<', '=' and '>'").
bool refuse_character(const char* argument, const Place& place, char32_t character, const char* accepted);

// The Python argument that carries each wrapper input, for the method at hand.
using InputNames = std::initializer_list<std::pair<orbel::gurobi::Input, const char*>>;

// What a failed read or file operation was doing, before its message:
// "cannot read attribute \"X\": ", "cannot write '<path>': ".
std::string reading(const std::string& attribute);
std::string file_context(const char* verb, const std::string& path);

// Sets the Python exception for a refused input (named through `names`), a
// failed solver call (`prefix` before its rendering), a missing entry point
// (NotImplementedError) or a path the file system refused (OSError of the
// errno's own kind). Returns null.
PyObject* raise_operation_error(const orbel::gurobi::OperationError& error, InputNames names,
                                std::string_view prefix = {});

// Sets the RuntimeError for a failed update or optimisation: `prefix` and the
// error's rendering. Returns null.
PyObject* raise_solver_error(const orbel::gurobi::SolverError& error, std::string_view prefix = {});

}  // namespace velarix
