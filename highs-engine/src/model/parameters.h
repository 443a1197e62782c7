// Gurobi's parameters: a set of values for the whole table (parameter_table.h),
// Gurobi's rules for changing them, and how the values become HiGHS options.
#ifndef VELARIX_HIGHS_ENGINE_PARAMETERS_H
#define VELARIX_HIGHS_ENGINE_PARAMETERS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "highs/highs_library.h"
#include "model/parameter_table.h"

namespace velarix::highs {

// The parameters the engine reads; every other one is stored and has no effect.
#define VELARIX_ENGINE_PARAMETERS(X)                                                                         \
    X(TimeLimit) X(MIPGap) X(MIPGapAbs) X(Seed) X(Presolve) X(Method) X(DualReductions) X(FeasibilityTol)   \
    X(OptimalityTol) X(IntFeasTol) X(NodeLimit) X(SolutionLimit) X(IterationLimit) X(OutputFlag)          \
    X(LogToConsole) X(LogFile) X(Heuristics) X(Crossover) X(ScaleFlag) X(Cutoff) X(BestObjStop)           \
    X(BestBdStop) X(BarConvTol) X(BarIterLimit) X(LazyConstraints) X(Threads)

enum class Param {
#define VELARIX_PARAM_ENUM(name) name,
    VELARIX_ENGINE_PARAMETERS(VELARIX_PARAM_ENUM)
#undef VELARIX_PARAM_ENUM
};

// A parameter's place in the table, found while compiling.
consteval std::size_t table_index(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kParamTable); ++i)
        if (name == kParamTable[i].name) return i;
    throw "no such parameter in parameter_table.h";
}

inline constexpr std::size_t kParamIndex[] = {
#define VELARIX_PARAM_INDEX(name) table_index(#name),
    VELARIX_ENGINE_PARAMETERS(VELARIX_PARAM_INDEX)
#undef VELARIX_PARAM_INDEX
};

// GRBgetparamtype's answer: 1 integer, 2 double, 3 string, -1 for an unknown name.
int parameter_type(const char* name);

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

    // After this, parameters that only make sense before the environment
    // starts (ComputeServer, TokenServer, ...) refuse any change with 10003.
    void start() { started_ = true; }
    bool started() const { return started_; }

    double number(Param p) const { return values_[kParamIndex[static_cast<int>(p)]].number; }
    const std::string& text(Param p) const { return values_[kParamIndex[static_cast<int>(p)]].text; }

    // Sets the HiGHS options these values map to on one HiGHS instance.
    void apply(const HighsApi& api, void* highs, bool is_mip) const;

private:
    struct Value {
        double number = 0.0;
        std::string text;
    };
    // True when this value would change a parameter that refuses changes
    // after the start (Gurobi checks this before the range).
    bool locked(std::size_t index, double number, const char* text) const;

    std::vector<Value> values_;  // one per table entry
    bool started_ = false;
};

}  // namespace velarix::highs

#endif
