// The wrapper's error value for a solver call that failed on a built model.
#pragma once

#include <string>

namespace orbel::gurobi {

struct SolverError {
    std::string message;

    // "<what>: <code>", the code in signed decimal.
    static SolverError with_code(const std::string& what, int code) {
        return {what + ": " + std::to_string(code)};
    }
};

}  // namespace orbel::gurobi
