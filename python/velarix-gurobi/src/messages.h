// Every message a user sees about a wrapper error is rendered here, and only
// here: the wrapper reports what it refused or what failed in its own terms,
// and this file gives it the words and the Python exception.
#pragma once

#include <cstddef>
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

}  // namespace velarix
