// Values that cross the wrapper's model operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "solver_error.h"

namespace orbel::gurobi {

// Identifier of a variable: numbered from 0 per model in creation order, and
// also the solver's column index of that variable.
using VarId = std::uint64_t;

// A caller's argument the wrapper refuses before anything reaches the solver:
// a bad value, a value of a kind the operation cannot use, or a number out of
// the solver's range.
struct InvalidArgument {
    enum class Kind { Value, Type, Overflow };
    std::string message;
    Kind kind = Kind::Value;
};

// Failure of a model operation: refused arguments (the model is unchanged) or
// a solver call that returned an error code.
using OperationError = std::variant<InvalidArgument, SolverError>;

// Names for a batch of variables: a prefix ("p" names variable i "p_i") or one per variable.
struct NamePrefix {
    std::string prefix;
};
using VariableNames = std::variant<NamePrefix, std::vector<std::string>>;

// Bounds for a batch of variables: one value for all, or one per variable.
using BoundValues = std::variant<double, std::vector<double>>;

struct Term {
    VarId var;
    double coeff;
};

struct AffineFunction {
    std::vector<Term> terms;
    double constant = 0.0;
};

// Many affine functions in three flat arrays: function i owns the terms
// [starts[i], starts[i + 1]). Saves one allocation per function in large batches.
struct AffineBatch {
    std::vector<VarId> vars;
    std::vector<double> coeffs;
    std::vector<std::size_t> starts{0};
    std::vector<double> constants;

    std::size_t size() const noexcept { return constants.size(); }
    // Closes the function whose terms were appended since the last call.
    void end_function(double constant) {
        starts.push_back(vars.size());
        constants.push_back(constant);
    }
};

enum class ConstraintSense { GreaterThan, LessThan, EqualTo };

struct ConstraintSet {
    ConstraintSense sense;
    double bound;
};

struct Silent {};
struct TimeLimit {};
struct RawParameter {
    std::string name;
};
using OptimizerAttribute = std::variant<Silent, TimeLimit, RawParameter>;

struct Text {
    std::string value;
};
using AttributeValue = std::variant<Text, std::int64_t, double, bool>;

enum class TerminationStatus { Other = 0, Optimal = 1, Infeasible = 2, Unbounded = 3, Suboptimal = 4 };

}  // namespace orbel::gurobi
