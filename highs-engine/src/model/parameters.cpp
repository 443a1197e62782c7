// Gurobi's rules for parameter values: every parameter of the generated table
// is known, names match without regard to case, 10007 for an unknown name or a
// call of the wrong kind, 10008 for a value out of range,
// doubles at or beyond 1e100 (and NaN) read as infinity before the range check,
// integers whose maximum is 2000000000 clamped to it, and 10003 for a change,
// after the start, to a parameter that only makes sense before it.
#include "model/parameters.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "error_codes.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kClampedIntMax = 2000000000.0;

// The lookup below needs the table in strcasecmp's order.
consteval bool sorted_without_case() {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 1; i < std::size(kParamTable); ++i) {
        const char *a = kParamTable[i - 1].name, *b = kParamTable[i].name;
        while (*a != '\0' && lower(*a) == lower(*b)) ++a, ++b;
        if (static_cast<unsigned char>(lower(*a)) >= static_cast<unsigned char>(lower(*b))) return false;
    }
    return true;
}
static_assert(sorted_without_case(), "parameter_table.h must be sorted by name without regard to case");

// The table entry of a name, or null.
const ParamDef* lookup(const char* name) {
    if (name == nullptr) return nullptr;
    const ParamDef* end = std::end(kParamTable);
    const ParamDef* it = std::lower_bound(std::begin(kParamTable), end, name, [](const ParamDef& def, const char* key) {
        return strcasecmp(def.name, key) < 0;
    });
    return it != end && strcasecmp(it->name, name) == 0 ? it : nullptr;
}

// The index of a parameter of the wanted type, or -1 (unknown, or another type).
int find(const char* name, ParamType type) {
    const ParamDef* def = lookup(name);
    return def != nullptr && def->type == type ? static_cast<int>(def - std::begin(kParamTable)) : -1;
}

double gurobi_double(double value) {
    if (std::isnan(value) || value >= kGurobiInfinity) return kInf;
    if (value <= -kGurobiInfinity) return -kInf;
    return value;
}

int highs_int(double value) {
    return value >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

}  // namespace

Parameters::Parameters() : values_(std::size(kParamTable)) {
    for (std::size_t i = 0; i < values_.size(); ++i) {
        values_[i].number = kParamTable[i].default_number;
        values_[i].text = kParamTable[i].default_text;
    }
}

bool Parameters::locked(std::size_t index, double number, const char* text) const {
    const Value& value = values_[index];
    return started_ && kParamTable[index].before_start && (value.number != number || value.text != text);
}

int Parameters::get_int(const char* name, int* value) const {
    if (value == nullptr) return kNullArgument;
    int i = find(name, ParamType::Int);
    if (i < 0) return kUnknownParameter;
    *value = static_cast<int>(values_[i].number);
    return kOk;
}

int Parameters::get_dbl(const char* name, double* value) const {
    if (value == nullptr) return kNullArgument;
    int i = find(name, ParamType::Dbl);
    if (i < 0) return kUnknownParameter;
    *value = values_[i].number;
    return kOk;
}

int Parameters::get_str(const char* name, char* value) const {
    if (value == nullptr) return kNullArgument;
    int i = find(name, ParamType::Str);
    if (i < 0) return kUnknownParameter;
    const std::string& text = values_[i].text;
    std::size_t n = std::min(text.size(), kMaxStringLength - 1);
    std::memcpy(value, text.data(), n);
    value[n] = '\0';
    return kOk;
}

int Parameters::set_int(const char* name, int value) {
    int i = find(name, ParamType::Int);
    if (i < 0) return kUnknownParameter;
    const ParamDef& def = kParamTable[i];
    double v = value;
    if (def.max == kClampedIntMax && v > def.max) v = def.max;
    if (locked(i, v, "")) return kInvalidArgument;
    if (v < def.min || v > def.max) return kValueOutOfRange;
    values_[i].number = v;
    return kOk;
}

int Parameters::set_dbl(const char* name, double value) {
    int i = find(name, ParamType::Dbl);
    if (i < 0) return kUnknownParameter;
    const ParamDef& def = kParamTable[i];
    double v = gurobi_double(value);
    if (locked(i, v, "")) return kInvalidArgument;
    if (v < def.min || v > def.max) return kValueOutOfRange;
    values_[i].number = v;
    return kOk;
}

int Parameters::set_str(const char* name, const char* value) {
    int i = find(name, ParamType::Str);
    if (i < 0) return kUnknownParameter;
    if (value == nullptr) return kNullArgument;
    if (locked(i, 0.0, value)) return kInvalidArgument;
    // Any length is kept, as Gurobi keeps a log file path of 512 characters or
    // more; GRBgetstrparam's buffer holds the first kMaxStringLength - 1.
    if (static_cast<std::size_t>(i) == kParamIndex[static_cast<int>(Param::LogFile)] && *value != '\0') {
        // Refused at once when the file cannot be written, as Gurobi does.
        std::FILE* file = std::fopen(value, "a");
        if (file == nullptr) return kFileWrite;
        std::fclose(file);
    }
    values_[i].text = value;
    return kOk;
}

int parameter_type(const char* name) {
    const ParamDef* def = lookup(name);
    if (def == nullptr) return -1;
    switch (def->type) {
        case ParamType::Int: return 1;
        case ParamType::Dbl: return 2;
        case ParamType::Str: return 3;
    }
    return -1;
}

int Parameters::set_from_text(const char* name, const char* value) {
    const ParamDef* def = lookup(name);
    if (def == nullptr) return kUnknownParameter;
    if (value == nullptr) return kNullArgument;
    if (def->type == ParamType::Str) return set_str(name, value);
    char* end = nullptr;
    errno = 0;
    double parsed = std::strtod(value, &end);
    while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
    if (end == value || *end != '\0') return kInvalidArgument;
    if (def->type == ParamType::Dbl) return set_dbl(name, parsed);
    if (parsed != std::floor(parsed)) return kInvalidArgument;
    if (parsed > INT_MAX) return def->max == kClampedIntMax ? set_int(name, INT_MAX) : kValueOutOfRange;
    if (parsed < INT_MIN) return kValueOutOfRange;
    return set_int(name, static_cast<int>(parsed));
}

void Parameters::apply(const HighsApi& api, void* highs, bool is_mip) const {
    auto num = [&](Param p) { return number(p); };
    // Output first, so that nothing below can print when output is off.
    api.Highs_setBoolOptionValue(highs, "output_flag", num(Param::OutputFlag) != 0.0);
    api.Highs_setBoolOptionValue(highs, "log_to_console", num(Param::LogToConsole) != 0.0);
    api.Highs_setStringOptionValue(highs, "log_file", text(Param::LogFile).c_str());

    api.Highs_setDoubleOptionValue(highs, "time_limit", num(Param::TimeLimit));
    api.Highs_setDoubleOptionValue(highs, "mip_rel_gap", num(Param::MIPGap));
    api.Highs_setDoubleOptionValue(highs, "mip_abs_gap", num(Param::MIPGapAbs));
    api.Highs_setIntOptionValue(highs, "random_seed", highs_int(num(Param::Seed)));
    const double presolve = num(Param::Presolve);
    api.Highs_setStringOptionValue(highs, "presolve", presolve < 0 ? "choose" : presolve == 0 ? "off" : "on");
    // Gurobi settles an unbounded MIP as unbounded even with dual reductions on.
    api.Highs_setBoolOptionValue(highs, "allow_unbounded_or_infeasible",
                                 !is_mip && num(Param::DualReductions) != 0.0);
    api.Highs_setDoubleOptionValue(highs, "primal_feasibility_tolerance", num(Param::FeasibilityTol));
    api.Highs_setDoubleOptionValue(highs, "dual_feasibility_tolerance", num(Param::OptimalityTol));
    // HiGHS holds a MIP's rows and bounds, not only its integrality, to this one
    // tolerance: the tighter of Gurobi's two, so that its points fit FeasibilityTol.
    api.Highs_setDoubleOptionValue(highs, "mip_feasibility_tolerance",
                                   std::min(num(Param::IntFeasTol), num(Param::FeasibilityTol)));
    // HiGHS counts the root as a node, Gurobi does not: NodeLimit 0 still solves the root.
    api.Highs_setIntOptionValue(highs, "mip_max_nodes", highs_int(num(Param::NodeLimit) + 1.0));
    api.Highs_setIntOptionValue(highs, "mip_max_improving_sols", highs_int(num(Param::SolutionLimit)));
    api.Highs_setIntOptionValue(highs, "simplex_iteration_limit", highs_int(num(Param::IterationLimit)));
    api.Highs_setDoubleOptionValue(highs, "mip_heuristic_effort", num(Param::Heuristics));
    api.Highs_setStringOptionValue(highs, "run_crossover", num(Param::Crossover) == 0.0 ? "off" : "on");
    // HiGHS's least interior-point tolerance is 1e-12; Gurobi's BarConvTol goes down to 0.
    api.Highs_setDoubleOptionValue(highs, "ipm_optimality_tolerance", std::max(num(Param::BarConvTol), 1e-12));
    api.Highs_setIntOptionValue(highs, "ipm_iteration_limit", highs_int(num(Param::BarIterLimit)));
    api.Highs_setIntOptionValue(highs, "simplex_scale_strategy", num(Param::ScaleFlag) == 0.0 ? 0 : 1);

    // The LP algorithm; HiGHS's MIP solver picks its own.
    const char* solver = "choose";
    int simplex_strategy = 1;  // dual
    switch (static_cast<int>(num(Param::Method))) {
        case 0: solver = "simplex"; simplex_strategy = 4; break;  // primal
        case 1: solver = "simplex"; break;
        case 2: solver = "ipm"; break;
        case 6: solver = "pdlp"; break;
        default: break;
    }
    api.Highs_setStringOptionValue(highs, "solver", is_mip ? "choose" : solver);
    api.Highs_setIntOptionValue(highs, "simplex_strategy", simplex_strategy);
}

}  // namespace velarix::highs
