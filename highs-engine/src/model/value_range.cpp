#include "model/value_range.h"

#include <charconv>
#include <system_error>

namespace velarix::highs {
namespace {

// The shortest text that reads back as the same double, so that a value just
// beyond the limit never reads as the limit itself.
std::string shortest(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

std::string out_of_range_message(const std::string& what, double value, double limit) {
    return what + " " + shortest(value) + " is out of the range the HiGHS engine solves: its magnitude must be at most " +
           shortest(limit);
}

std::string coefficient_name(std::size_t col, std::size_t row) {
    return "Coefficient of variable " + std::to_string(col) + " in constraint " + std::to_string(row);
}

}  // namespace velarix::highs
