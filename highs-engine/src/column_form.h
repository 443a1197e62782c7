// How a Gurobi column becomes a HiGHS column.
//  - a column with an infinite bound on the wrong side (lb = +inf or ub = -inf),
//    which HiGHS refuses, is a model no point satisfies: the solve reports it
//    without HiGHS, which gets the column fixed at 0;
//  - a binary column is held to [0, 1] whatever bounds were set on it.
// HiGHS's own semi-continuous type fails on a negative lower bound or an
// infinite upper bound, so:
//  - a semi range that holds 0 is an ordinary range;
//  - an infinite upper (or lower) end is capped at kSemiCap times the other end;
//  - a wholly negative range {0} u [l, u] becomes x on [l, 0] tied by x + y = 0
//    to a mirrored HiGHS semi column y in {0} u [-u, -l], added for each solve.
#ifndef VELARIX_HIGHS_ENGINE_COLUMN_FORM_H
#define VELARIX_HIGHS_ENGINE_COLUMN_FORM_H

#include <algorithm>
#include <cmath>
#include <limits>

#include "error_codes.h"
#include "highs_library.h"

namespace velarix::highs {

inline constexpr double kSemiCap = 1000.0;
inline constexpr double kSemiCapFloor = 1e6;

struct ColumnForm {
    double lower, upper;
    HighsInt integrality;
    bool mirrored;            // needs the mirror column for this solve
    double mirror_lower = 0, mirror_upper = 0;
};

inline bool is_integer_type(char vtype) { return vtype == 'B' || vtype == 'I' || vtype == 'N'; }

inline ColumnForm column_form(char vtype, double lb, double ub) {
    const bool semi = vtype == 'S' || vtype == 'N';
    const HighsInt plain = is_integer_type(vtype) ? kHighsVarTypeInteger : kHighsVarTypeContinuous;
    if (lb == std::numeric_limits<double>::infinity() || ub == -std::numeric_limits<double>::infinity())
        return {0.0, 0.0, plain, false};
    if (vtype == 'B') return {std::max(lb, 0.0), std::min(ub, 1.0), plain, false};
    if (!semi || (lb <= 0.0 && ub >= 0.0) || lb > ub) return {lb, ub, plain, false};
    const HighsInt semi_type = vtype == 'N' ? kHighsVarTypeSemiInteger : kHighsVarTypeSemiContinuous;
    if (lb > 0.0) {
        if (std::isinf(ub)) ub = std::max(kSemiCapFloor, kSemiCap * lb);
        return {lb, ub, semi_type, false};
    }
    if (std::isinf(lb)) lb = std::min(-kSemiCapFloor, kSemiCap * ub);
    return {lb, 0.0, plain, true, -ub, -lb};
}

// Gurobi's bound storage: ub >= 1e20 is +inf and lb <= -1e20 is -inf.
inline double stored_lower_bound(double lb) { return lb <= -kBoundInfinity ? -std::numeric_limits<double>::infinity() : lb; }
inline double stored_upper_bound(double ub) { return ub >= kBoundInfinity ? std::numeric_limits<double>::infinity() : ub; }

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
