// Gurobi's TimeLimit covers a whole GRBoptimize or GRBcomputeIIS, however many
// HiGHS runs the engine makes for it: each run gets the time that is left.
#ifndef VELARIX_HIGHS_ENGINE_DEADLINE_H
#define VELARIX_HIGHS_ENGINE_DEADLINE_H

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velarix::highs {

class Deadline {
public:
    // Starts now; an infinite limit never passes.
    explicit Deadline(double seconds) : limit_(seconds), started_(std::chrono::steady_clock::now()) {}

    // The seconds left for the next run (HiGHS's time_limit), never negative.
    double remaining() const {
        if (std::isinf(limit_)) return limit_;
        const double used = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        return std::max(0.0, limit_ - used);
    }

private:
    double limit_;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace velarix::highs

#endif
