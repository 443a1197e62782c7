// How a Gurobi column becomes a HiGHS column.
//  - a column with an infinite bound on the wrong side (lb = +inf or ub = -inf),
//    which HiGHS refuses, is fixed at 0 in HiGHS: a semi column can take 0,
//    and any other makes a model no point satisfies, which the solve reports
//    without running HiGHS;
//  - a binary column is held to [0, 1] whatever bounds were set on it.
// HiGHS's own semi-continuous type fails on a negative lower bound, an infinite
// upper bound or one above 1e5, so the engine never uses it:
//  - a semi range that holds 0 is an ordinary range;
//  - a semi range with lb > ub leaves only the zero option: the column is fixed at 0;
//  - any other semi range {0} u [l, u] (wholly positive or wholly negative) gives
//    HiGHS the column on its hull [min(l, 0), max(u, 0)], and each solve adds a
//    binary switch z with the rows x - l z >= 0 and x - u z <= 0 (z = 0 forces
//    x = 0, z = 1 puts x in [l, u]). An infinite end is replaced in its row by
//    kSemiCap times the other end, at least kSemiCapFloor and at most
//    kSemiCapCeiling (a solve may raise it, see solve/settle_caps.cpp).
#ifndef VELARIX_HIGHS_ENGINE_COLUMN_FORM_H
#define VELARIX_HIGHS_ENGINE_COLUMN_FORM_H

#include <algorithm>
#include <cmath>
#include <limits>

#include "error_codes.h"
#include "highs/highs_library.h"

namespace velarix::highs {

inline constexpr double kSemiCap = 1000.0;
inline constexpr double kSemiCapFloor = 1e6;
// No cap goes beyond the other end or this: HiGHS's MIP solver was seen to
// crash on a switch coefficient of 1e15 (it refuses matrix values from 1e15 up
// unless told otherwise).
inline constexpr double kSemiCapCeiling = 1e14;
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct ColumnForm {
    double lower, upper;  // the column's bounds in HiGHS
    HighsInt integrality;
    bool switched = false;  // needs a switch for each solve
    double semi_lower = 0, semi_upper = 0;  // the switch's range, ends capped
    bool capped = false;  // an infinite end was capped
};

inline bool is_integer_type(char vtype) { return vtype == 'B' || vtype == 'I' || vtype == 'N'; }

inline ColumnForm column_form(char vtype, double lb, double ub) {
    const bool semi = vtype == 'S' || vtype == 'N';
    const HighsInt type = is_integer_type(vtype) ? kHighsVarTypeInteger : kHighsVarTypeContinuous;
    if (lb == kInfinity || ub == -kInfinity) return {0.0, 0.0, type};
    if (vtype == 'B') return {std::max(lb, 0.0), std::min(ub, 1.0), type};
    if (!semi || (lb <= 0.0 && ub >= 0.0)) return {lb, ub, type};
    if (lb > ub) return {0.0, 0.0, type};  // only 0 is left
    // The hull keeps an infinite end, so that an unbounded model stays unbounded
    // in HiGHS; only the switch's row is capped.
    const double cap_upper =
        std::isinf(ub) ? std::max(lb, std::min(std::max(kSemiCapFloor, kSemiCap * lb), kSemiCapCeiling)) : ub;
    const double cap_lower =
        std::isinf(lb) ? std::min(ub, std::max(std::min(-kSemiCapFloor, kSemiCap * ub), -kSemiCapCeiling)) : lb;
    return {std::min(lb, 0.0), std::max(ub, 0.0), type, true, cap_lower, cap_upper, std::isinf(lb) || std::isinf(ub)};
}

// Gurobi's bound storage: ub >= 1e20 is +inf and lb <= -1e20 is -inf; on the
// other side only Gurobi's own infinity is infinite (lb >= 1e100 is +inf,
// ub <= -1e100 is -inf).
inline double stored_lower_bound(double lb) {
    if (lb <= -kBoundInfinity) return -kInfinity;
    return lb >= kGurobiInfinity ? kInfinity : lb;
}
inline double stored_upper_bound(double ub) {
    if (ub >= kBoundInfinity) return kInfinity;
    return ub <= -kGurobiInfinity ? -kInfinity : ub;
}

// A new column's bounds as Gurobi stores them: binary bounds are clamped to
// [0, 1]; integer bounds are rounded inwards, up to a small tolerance. Bounds
// set later are stored as given.
inline void store_bounds(char vtype, double& lb, double& ub) {
    lb = stored_lower_bound(lb);
    ub = stored_upper_bound(ub);
    if (vtype == 'B') {
        lb = std::max(lb, 0.0);
        ub = std::min(ub, 1.0);
    }
    if (is_integer_type(vtype)) {
        // Gurobi keeps 2.00001 as 2 and makes 2.00002 into 3.
        constexpr double kRoundingTolerance = 1.0001e-5;
        if (std::isfinite(lb)) lb = lb - std::floor(lb) <= kRoundingTolerance ? std::floor(lb) : std::ceil(lb);
        if (std::isfinite(ub)) ub = std::ceil(ub) - ub <= kRoundingTolerance ? std::ceil(ub) : std::floor(ub);
    }
}

// Gurobi stores objective coefficients at or beyond 1e100 as infinite.
inline double gurobi_objective(double c) {
    if (std::fabs(c) < kGurobiInfinity) return c;
    return c > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
}

}  // namespace velarix::highs

#endif
