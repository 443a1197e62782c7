// What a failed construction says after the fixed text of its step: the
// library's own words, when it has them, and what to do next.
#pragma once

#include <string>

#include "gurobi_env.h"

namespace velarix {

// "\nthe library says: ..." with the library's own words; empty when it has none.
std::string library_says(const orbel::gurobi::EnvFailure& failure);

// The lines that follow the step's message when a library refused to start an
// environment; `engine` tells whether that library is the HiGHS engine. Empty
// when there is nothing to add.
std::string environment_hint(const orbel::gurobi::EnvFailure& failure, bool engine);

// The line that follows the search's message when nothing was found and the
// fallback to the engine could not help: `why` says what stood in its way.
std::string search_hint(const std::string& why);

// The line that follows the search's message when the engine that would stand
// in, because of `why`, is not installed.
std::string engine_missing_hint(const std::string& why);

}  // namespace velarix
