// The wrapper's error value for operations on a built model.
#pragma once

#include <string>
#include <variant>

namespace orbel::gurobi {

struct SolverError {
    struct UnsupportedConstraint {
        const char* func;
        const char* set;
    };
    struct AddConstraintNotAllowed {};
    struct UnsupportedAttribute {};
    struct SetAttributeNotAllowed {};
    struct ScalarFunctionConstantNotZero {
        double value;
    };
    struct Msg {
        std::string text;
    };

    std::variant<UnsupportedConstraint, AddConstraintNotAllowed, UnsupportedAttribute,
                 SetAttributeNotAllowed, ScalarFunctionConstantNotZero, Msg>
        kind;

    static SolverError message(std::string text) { return {Msg{std::move(text)}}; }
    // "<what>: <code>", the code in signed decimal.
    static SolverError with_code(const char* what, int code);

    // One line: `Msg("...")`, `ScalarFunctionConstantNotZero { value: 1e-5 }`, ...
    std::string render() const;
};

// The shortest decimal text that reads back to the same double; whole numbers
// keep one decimal place, and very large or small magnitudes use exponent form.
std::string shortest_decimal(double value);

}  // namespace orbel::gurobi
