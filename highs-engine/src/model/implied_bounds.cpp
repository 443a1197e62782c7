// Activity bounds: in a row L <= sum a_j x_j <= U, the term a_k x_k lies within
// [L - (largest sum of the others), U - (least sum of the others)], which bounds
// x_k wherever those sums are finite. A sum with one infinite term still bounds
// the column that term belongs to, so the infinite terms are counted apart.
#include "model/implied_bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Enough rounds for bounds that pass through a short chain of rows.
constexpr int kRounds = 8;
// A new bound must gain this much (relative) to count as progress.
constexpr double kProgress = 1e-9;

// A bound computed in floating point, moved outwards so that rounding never cuts off a point.
double loosened(double bound, bool upper) {
    const double margin = 1e-9 * std::max(1.0, std::fabs(bound));
    return upper ? bound + margin : bound - margin;
}

// A sum of finite terms, and how many terms were infinite.
struct Activity {
    double finite = 0.0;
    int infinite = 0;
    void add(double term) {
        if (std::isinf(term)) ++infinite;
        else finite += term;
    }
    // The sum without one term.
    double without(double term) const {
        if (std::isinf(term)) return infinite == 1 ? finite : (infinite > 1 ? kInf : finite);
        return infinite > 0 ? kInf : finite - term;
    }
};

// Moves a bound to `next` where that tightens it by more than kProgress; true when it did.
bool tighten(double& bound, double next, bool upper) {
    if (!std::isfinite(next) || (upper ? next >= bound : next <= bound)) return false;
    if (!std::isinf(bound) && std::fabs(next - bound) <= kProgress * std::max(1.0, std::fabs(bound))) return false;
    bound = next;
    return true;
}

// The bounds row i implies for each of its columns, taken where they are
// tighter; true when one moved. terms_least and terms_most are scratch space.
bool tighten_by_row(const RowMatrix& rows, std::size_t i, std::vector<double>& lower, std::vector<double>& upper,
                    std::vector<double>& terms_least, std::vector<double>& terms_most) {
    const auto begin = static_cast<std::size_t>(rows.start[i]), end = static_cast<std::size_t>(rows.start[i + 1]);
    // Each term's least and largest value, taken before this row moves any bound;
    // the row's least and largest sums (the largest as a sum of negated terms).
    terms_least.clear();
    terms_most.clear();
    Activity least, most_negated;
    for (std::size_t k = begin; k < end; ++k) {
        const double a = rows.value[k];
        const auto j = static_cast<std::size_t>(rows.index[k]);
        terms_least.push_back(a == 0.0 ? 0.0 : a > 0 ? a * lower[j] : a * upper[j]);
        terms_most.push_back(a == 0.0 ? 0.0 : a > 0 ? a * upper[j] : a * lower[j]);
        least.add(terms_least.back());
        most_negated.add(-terms_most.back());
    }
    bool progress = false;
    for (std::size_t k = begin; k < end; ++k) {
        const double a = rows.value[k];
        if (a == 0.0) continue;
        const auto j = static_cast<std::size_t>(rows.index[k]);
        // a x_j <= U - least of the others; a x_j >= L - most of the others.
        const double others_least = least.without(terms_least[k - begin]);
        const double others_most = -most_negated.without(-terms_most[k - begin]);
        const double term_upper = rows.upper[i] - others_least;
        const double term_lower = rows.lower[i] - others_most;
        double new_lower = -kInf, new_upper = kInf;
        if (std::isfinite(term_upper)) (a > 0 ? new_upper : new_lower) = loosened(term_upper / a, a > 0);
        if (std::isfinite(term_lower)) (a > 0 ? new_lower : new_upper) = loosened(term_lower / a, a < 0);
        progress = tighten(upper[j], new_upper, true) || progress;
        progress = tighten(lower[j], new_lower, false) || progress;
    }
    return progress;
}

}  // namespace

void tighten_by_rows(const RowMatrix& rows, std::vector<double>& lower, std::vector<double>& upper) {
    const std::size_t n = rows.lower.size();
    std::vector<double> terms_least, terms_most;
    for (int round = 0; round < kRounds; ++round) {
        bool progress = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (std::isinf(rows.lower[i]) && std::isinf(rows.upper[i])) continue;
            progress = tighten_by_row(rows, i, lower, upper, terms_least, terms_most) || progress;
        }
        if (!progress) return;
    }
}

}  // namespace velarix::highs
