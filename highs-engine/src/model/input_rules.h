// How Gurobi takes the values of a model's rows and columns, shared by the
// calls that add them and the attributes that change them.
#ifndef VELARIX_HIGHS_ENGINE_INPUT_RULES_H
#define VELARIX_HIGHS_ENGINE_INPUT_RULES_H

#include <cstring>
#include <limits>

#include "error_codes.h"

namespace velarix::highs {

// Gurobi's value for "no value" (GRB_UNDEFINED), as in an unset MIP start.
inline constexpr double kUndefined = 1e101;

inline bool name_too_long(const char* name) {
    return name != nullptr && strnlen(name, kMaxNameLength + 1) > kMaxNameLength;
}

// The type letter as stored (upper case), or '\0' for a letter Gurobi does not know.
inline char type_letter(char t) {
    const char upper = t >= 'a' && t <= 'z' ? static_cast<char>(t - 'a' + 'A') : t;
    return upper != '\0' && std::strchr(kVariableTypes, upper) != nullptr ? upper : '\0';
}

inline bool is_sense(char sense) { return sense != '\0' && std::strchr(kSenses, sense) != nullptr; }

// A right-hand side at or beyond Gurobi's infinity is infinite.
inline double gurobi_rhs(double rhs) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return rhs >= kGurobiInfinity ? inf : rhs <= -kGurobiInfinity ? -inf : rhs;
}

// Row bounds for a sense and right-hand side; false for an unknown sense.
inline bool row_bounds(char sense, double rhs, double& lower, double& upper) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    switch (sense) {
        case '<': lower = -inf; upper = rhs; return true;
        case '>': lower = rhs; upper = inf; return true;
        case '=': lower = rhs; upper = rhs; return true;
        default: return false;
    }
}

// The bounds HiGHS gets for a row. A bound of +inf below or -inf above is a row
// no point satisfies: HiGHS gets a free row in its place (returns true) and the
// solve reports infeasible.
inline bool highs_row_bounds(char sense, double rhs, double& lower, double& upper) {
    row_bounds(sense, rhs, lower, upper);
    if (lower == std::numeric_limits<double>::infinity() || upper == -std::numeric_limits<double>::infinity()) {
        lower = -std::numeric_limits<double>::infinity();
        upper = std::numeric_limits<double>::infinity();
        return true;
    }
    return false;
}

}  // namespace velarix::highs

#endif
