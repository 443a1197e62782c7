/*
 * Builds the message texts for solver errors. with_code joins a description and a return code.
 * shortest_decimal prints a double with the fewest digits that read back to the same value, in
 * scientific form below 1e-4 or from 1e16 up, and in positional form otherwise. render writes each
 * error kind by name, quoting its texts and printing its numbers through shortest_decimal.
 */
#include "solver_error.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "overloaded.h"
#include "quoted_text.h"

namespace orbel::gurobi {

// The code is written in signed decimal by std::to_string, after a ": " separator.
SolverError SolverError::with_code(const char* what, int code) {
    return message(std::string(what) + ": " + std::to_string(code));
}

std::string shortest_decimal(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";

    // Shortest round-trip digits in scientific form: "d.ddde[+-]x".
    char buffer[64];
    // With no precision given, scientific to_chars emits the shortest digits that round-trip, e.g.
    // 0.1 gives "1e-01".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)ec;  // 64 bytes always hold a double
    std::string scientific(buffer, end);
    const auto e_at = scientific.find('e');
    std::string mantissa = scientific.substr(0, e_at);
    // atoi reads the exponent's sign and leading zeros, so "e-05" yields -5.
    const int exponent = std::atoi(scientific.c_str() + e_at + 1);

    std::string sign;
    if (!mantissa.empty() && mantissa.front() == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits.push_back(c);

    const double magnitude = std::fabs(value);
    // Zero is excluded here because it is below 1e-4. Example: 1e16 has digits "1" and exponent
    // 16, giving "1e16".
    if (magnitude != 0.0 && (magnitude >= 1e16 || magnitude < 1e-4)) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        return out + "e" + std::to_string(exponent);
    }
    // -0.0 keeps the "-" that to_chars wrote, giving "-0.0".
    if (magnitude == 0.0) return sign + "0.0";
    // Positional form: the decimal point sits after (exponent + 1) digits.
    const int point = exponent + 1;
    std::string integral, fraction;
    // Example: 0.00123 has digits "123", exponent -3 and point -2, giving "0." + "00" + "123".
    if (point <= 0) {
        integral = "0";
        fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        integral = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        // Example: 12.5 has digits "125" and point 2, splitting into "12" and "5".
        integral = digits.substr(0, static_cast<std::size_t>(point));
        fraction = digits.substr(static_cast<std::size_t>(point));
    }
    // A whole number still gets ".0", so 1500 prints as "1500.0".
    if (fraction.empty()) fraction = "0";
    return sign + integral + "." + fraction;
}

std::string SolverError::render() const {
    return std::visit(
        Overloaded{
            [](const UnsupportedConstraint& e) {
                return "UnsupportedConstraint { func: " + quoted(e.func) + ", set: " + quoted(e.set) + " }";
            },
            [](const AddConstraintNotAllowed&) { return std::string("AddConstraintNotAllowed"); },
            [](const UnsupportedAttribute&) { return std::string("UnsupportedAttribute"); },
            [](const SetAttributeNotAllowed&) { return std::string("SetAttributeNotAllowed"); },
            [](const ScalarFunctionConstantNotZero& e) {
                return "ScalarFunctionConstantNotZero { value: " + shortest_decimal(e.value) + " }";
            },
            [](const Msg& e) { return "Msg(" + quoted(e.text) + ")"; },
        },
        kind);
}

}  // namespace orbel::gurobi
