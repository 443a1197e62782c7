// Gurobi libraries that refused to start an environment for want of a license,
// remembered for the rest of the process. A Model() without dll_path still
// searches afresh every time; what it skips is loading the same library file
// and asking it again, which costs far more than the fallback it leads to.
#pragma once

#include <optional>
#include <string>

#include "gurobi_env.h"

namespace velarix {

// The refusal recorded for the library at `path`, when the file is still the
// one that refused (same path as found, same file, size and modification
// time) and the license setting GRB_LICENSE_FILE is still what it was.
std::optional<orbel::gurobi::EnvFailure> remembered_refusal(const std::string& path);

void remember_refusal(const std::string& path, const orbel::gurobi::EnvFailure& refusal);

}  // namespace velarix
