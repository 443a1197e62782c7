// Which solver library a Model runs on: the caller's dll_path, or what the
// search finds, with the HiGHS engine as the fallback when the search finds no
// Gurobi library that starts.
#pragma once

#include <memory>
#include <optional>
#include <source_location>
#include <string>

#include "binding/errors.h"
#include "binding/python.h"
#include "gurobi_env.h"

namespace velarix {

// The message of a failed construction step: the step's error behind a fixed phrase.
inline std::string step_message(const std::string& rendering) {
    return "construction step returned an error where a result was expected: " + rendering;
}

inline PyObject* step_failed(const std::string& rendering,
                             std::source_location where = std::source_location::current()) {
    return raise_internal_failure(step_message(rendering), where);
}

// A started environment on the chosen library; null with the fatal exception
// set when there is none. Without `dll_path` it writes the search notice first
// and, when the HiGHS engine stands in for a Gurobi that did not serve, one
// line on standard error saying why (silenced by VELARIX_GUROBI_QUIET).
std::shared_ptr<orbel::gurobi::GurobiEnv> start_environment(const std::optional<std::string>& dll_path);

}  // namespace velarix
