// Gurobi's parameters: the table of names, types, ranges and defaults, a set of
// values, and how the values become HiGHS options.
#ifndef VELARIX_HIGHS_ENGINE_PARAMETERS_H
#define VELARIX_HIGHS_ENGINE_PARAMETERS_H

#include <array>
#include <string>

#include "highs_library.h"

namespace velarix::highs {

enum class ParamType { Int, Dbl, Str };

// In table order (see parameters.cpp).
enum class Param {
    TimeLimit, MIPGap, MIPGapAbs, Threads, Seed, Presolve, Method, DualReductions, FeasibilityTol,
    OptimalityTol, IntFeasTol, NodeLimit, SolutionLimit, IterationLimit, OutputFlag, LogToConsole,
    LogFile, MIPFocus, Heuristics, Cuts, Crossover, ObjScale, ScaleFlag, NumericFocus, Count
};

class Parameters {
public:
    Parameters();

    // Each returns 0 or a Gurobi error code; a failed set changes nothing.
    int get_int(const char* name, int* value) const;
    int get_dbl(const char* name, double* value) const;
    int get_str(const char* name, char* value) const;  // value holds kMaxStringLength bytes
    int set_int(const char* name, int value);
    int set_dbl(const char* name, double value);
    int set_str(const char* name, const char* value);
    int set_from_text(const char* name, const char* value);

    double number(Param p) const { return values_[static_cast<int>(p)].number; }
    const std::string& text(Param p) const { return values_[static_cast<int>(p)].text; }

    // Sets the HiGHS options these values map to on one HiGHS instance.
    void apply(const HighsApi& api, void* highs, bool is_mip) const;

private:
    struct Value {
        double number = 0.0;
        std::string text;
    };
    std::array<Value, static_cast<int>(Param::Count)> values_;
};

}  // namespace velarix::highs

#endif
