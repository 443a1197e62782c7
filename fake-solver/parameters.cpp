/*
 * Finds a parameter by name in a fixed table that gives each parameter a type and a slot in the
 * Params array of that type.
 */
#include "parameters.h"

#include <strings.h>  // strcasecmp

namespace fake {
namespace {

constexpr ParamDef kParams[] = {
    {"OutputFlag", PType::Int, 0},    {"Threads", PType::Int, 1},
    {"Presolve", PType::Int, 2},      {"DualReductions", PType::Int, 3},
    {"MIPFocus", PType::Int, 4},      {"Method", PType::Int, 5},
    {"SolutionLimit", PType::Int, 6}, {"Seed", PType::Int, 7},
    {"TimeLimit", PType::Dbl, 0},     {"MIPGap", PType::Dbl, 1},
    {"FeasibilityTol", PType::Dbl, 2}, {"OptimalityTol", PType::Dbl, 3},
    {"Heuristics", PType::Dbl, 4},    {"LogFile", PType::Str, 0},
    {"ResultFile", PType::Str, 1},
};

}  // namespace

const ParamDef* find_param(const char* name, PType type) {
    if (!name) return nullptr;
    // The first name match decides: a name of another type gives null, so "threads" asked as
    // PType::Dbl is null.
    for (const ParamDef& p : kParams)
        if (strcasecmp(p.name, name) == 0) return p.type == type ? &p : nullptr;
    return nullptr;
}

}  // namespace fake
