// HiGHS's simplex fails on costs of 1e19 and more ("excessive dual values")
// where its objective scaled down by a power of two (HiGHS's
// user_objective_scale) solves. Scaled, a cost far smaller than the largest
// falls within the dual tolerance and is lost, so a scaled run is only asked
// what scaling cannot make wrong: an improving ray it finds improves the
// objective unscaled too.
#ifndef VELARIX_HIGHS_ENGINE_OBJECTIVE_SCALE_H
#define VELARIX_HIGHS_ENGINE_OBJECTIVE_SCALE_H

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace velarix::highs {

// Costs from this magnitude are scaled, to just below kScaledCostTarget, as
// HiGHS's own warning advises.
inline constexpr double kLargestUnscaledCost = 1e15;
inline constexpr double kScaledCostTarget = 1e6;

// The exponent for HiGHS's user_objective_scale: 0, or the power of two that
// takes the largest finite of the n costs below kScaledCostTarget.
inline int objective_scale(const double* costs, std::size_t n) {
    double largest = 0.0;
    for (std::size_t j = 0; j < n; ++j)
        if (std::isfinite(costs[j])) largest = std::max(largest, std::fabs(costs[j]));
    if (largest < kLargestUnscaledCost) return 0;
    return std::ilogb(kScaledCostTarget) - std::ilogb(largest);
}

}  // namespace velarix::highs

#endif
