// The range of finite values the engine hands HiGHS. Beyond it HiGHS 1.16.1
// overflows in its own arithmetic (activities, norms, bound tightening) and
// was measured to crash or hang (tools/large_values.py); such values are
// refused with 10003 and a message naming the value and the limit, so that
// nothing HiGHS cannot solve ever reaches it. Gurobi's own infinities stay as
// they are: bounds from 1e20 and right-hand sides and costs from 1e100 are
// infinite, not refused.
#ifndef VELARIX_HIGHS_ENGINE_VALUE_RANGE_H
#define VELARIX_HIGHS_ENGINE_VALUE_RANGE_H

#include <cmath>
#include <cstddef>
#include <string>

namespace velarix::highs {

// The largest magnitude of a matrix coefficient (also of a quadratic
// objective term), after repeated entries are summed.
inline constexpr double kLargestCoefficient = 1e25;
// The largest magnitude of a finite bound, right-hand side or cost.
inline constexpr double kLargestValue = 1e25;

inline bool in_range(double value, double limit) { return std::fabs(value) <= limit; }

// "<what> <value> is out of the range the HiGHS engine solves: ..." for
// GRBgeterrormsg. `what` names the value and where it is ("Coefficient of
// variable 3 in constraint 7").
std::string out_of_range_message(const std::string& what, double value, double limit);

// "Coefficient of variable <col> in constraint <row>", for those messages.
std::string coefficient_name(std::size_t col, std::size_t row);

}  // namespace velarix::highs

#endif
