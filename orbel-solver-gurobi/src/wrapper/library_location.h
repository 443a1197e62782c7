// Where the solver library is: the one home of that policy, which is solver
// knowledge and nobody else's. In order: a file named by
// VELARIX_GUROBI_LIBRARY, the `lib` folder under GUROBI_HOME, a fixed install
// path, or the library that a pip-installed gurobipy carries (the caller
// supplies the folders to look in). A path the caller gives outright skips
// all of it. Searched afresh at every construction; nothing is cached.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"

namespace orbel::gurobi {

struct LibrarySource {
    enum class Kind { GurobiHome, FilePath };
    // Which step of the search found it.
    enum class Origin { LibraryVariable, GurobiHome, FixedPath, GurobipyPackage };
    Kind kind;
    std::string text;  // the GUROBI_HOME value as read, or the library file's path
    Origin origin;
};

// How `origin` came to the library, in words: "found under GUROBI_HOME", ...
std::string_view found_where(LibrarySource::Origin origin);

// The environment variable that names a solver library file to load, checked
// before GUROBI_HOME.
inline constexpr char library_variable[] = "VELARIX_GUROBI_LIBRARY";

// VELARIX_GUROBI_LIBRARY when set and not empty, else GUROBI_HOME when set
// (even empty), else the first fixed install path that exists, else a gurobipy package's library found under one of
// `package_roots` (the interpreter's import path; only its absolute folders), else an error text.
Outcome<LibrarySource, std::string> locate_library(const std::vector<std::string>& package_roots);

// Set and not empty, this environment variable keeps Model() from falling back
// to the HiGHS engine when the search finds no Gurobi library that starts.
inline constexpr char no_fallback_variable[] = "VELARIX_GUROBI_NO_FALLBACK";
bool fallback_allowed();

// The HiGHS engine's library as the module's package installs it, beside the
// module's own file in `module_directory`; nothing when it is not there.
std::optional<std::string> engine_library_in(const std::string& module_directory);

// The library file's path, or an error text naming GUROBI_HOME's value.
Outcome<std::string, std::string> resolve_library_path(const LibrarySource& source);

// A solver library's file name: holds "gurobi" and a digit, ends with "so",
// and is not the "_light" edition. Case-sensitive.
bool is_library_file_name(std::string_view name);

}  // namespace orbel::gurobi
