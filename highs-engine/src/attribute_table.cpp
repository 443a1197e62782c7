/*
 * Lists the attributes with name, id, value type, scope (model, variable or constraint) and
 * whether a set may change them. find_attribute looks a name up in it. Element reads and sets go
 * through element_attribute, which turns the lookup's null into an error code.
 */
#include "attribute_table.h"

#include <strings.h>

namespace velarix::highs {
namespace {

using enum Attr;
// One-letter aliases keep each table row short.
constexpr AttrType C = AttrType::Char, I = AttrType::Int, D = AttrType::Dbl, S = AttrType::Str;
constexpr AttrScope M = AttrScope::Model, V = AttrScope::Var, R = AttrScope::Constr;

// The last field is settable; set_each rejects an attribute marked false with kInvalidArgument.
constexpr AttrDef kAttributes[] = {
    {"Status", Status, I, M, false},         {"NumVars", NumVars, I, M, false},
    {"NumConstrs", NumConstrs, I, M, false}, {"NumNZs", NumNZs, I, M, false},
    {"SolCount", SolCount, I, M, false},     {"IsMIP", IsMIP, I, M, false},
    {"ModelSense", ModelSense, I, M, true},  {"NumIntVars", NumIntVars, I, M, false},
    {"NumBinVars", NumBinVars, I, M, false}, {"ObjVal", ObjVal, D, M, false},
    {"ObjBound", ObjBound, D, M, false},     {"MIPGap", MIPGap, D, M, false},
    {"Runtime", Runtime, D, M, false},       {"ObjCon", ObjCon, D, M, true},
    {"IterCount", IterCount, D, M, false},   {"BarIterCount", BarIterCount, I, M, false},
    {"NodeCount", NodeCount, D, M, false},   {"ModelName", ModelName, S, M, true},
    {"X", X, D, V, false},                   {"RC", RC, D, V, false},
    {"LB", LB, D, V, true},                  {"UB", UB, D, V, true},
    {"Obj", Obj, D, V, true},                {"Start", Start, D, V, true},
    {"VType", VType, C, V, true},            {"VarName", VarName, S, V, true},
    {"IISLB", IISLB, I, V, false},           {"IISUB", IISUB, I, V, false},
    {"Pi", Pi, D, R, false},                 {"Slack", Slack, D, R, false},
    {"RHS", RHS, D, R, true},                {"Sense", Sense, C, R, true},
    {"ConstrName", ConstrName, S, R, true},  {"IISConstr", IISConstr, I, R, false},
};

}  // namespace

const AttrDef* find_attribute(const char* name) {
    if (name == nullptr) return nullptr;
    // Names match without regard to case, first match winning; a null or unknown name gives null.
    for (const AttrDef& a : kAttributes)
        if (strcasecmp(a.name, name) == 0) return &a;
    return nullptr;
}

}  // namespace velarix::highs
