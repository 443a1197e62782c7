#include "repeated_terms.h"

#include <algorithm>
#include <cmath>

namespace velarix {
namespace {

// Rows this short are searched pairwise for a repeat: cheaper than sorting,
// and most rows have no repeat at all.
constexpr std::size_t pairwise_limit = 8;

template <class Id>
bool repeats_pairwise(const Id* ids, std::size_t count) {
    for (std::size_t i = 1; i < count; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (ids[i] == ids[j]) return true;
        }
    }
    return false;
}

}  // namespace

template <class Id>
std::variant<std::size_t, UnfitSum> TermMerger::merge(Id* ids, double* coeffs, std::size_t count) {
    if (count < 2 || (count <= pairwise_limit && !repeats_pairwise(ids, count))) return count;
    order_.clear();
    for (std::size_t place = 0; place < count; ++place) order_.emplace_back(static_cast<std::uint64_t>(ids[place]), place);
    std::sort(order_.begin(), order_.end());
    if (std::adjacent_find(order_.begin(), order_.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }) == order_.end())
        return count;

    // Every sum is found and checked before the row changes.
    sums_.assign(count, 0.0);
    dropped_.assign(count, 0);
    for (auto run = order_.begin(); run != order_.end();) {
        auto end = std::find_if(run, order_.end(), [&](const auto& entry) { return entry.first != run->first; });
        double sum = coeffs[run->second];
        for (auto later = run + 1; later != end; ++later) {
            sum += coeffs[later->second];
            dropped_[later->second] = 1;
        }
        if (!std::isfinite(sum)) return UnfitSum{run->first, static_cast<std::size_t>(end - run), sum};
        sums_[run->second] = sum;
        run = end;
    }
    std::size_t kept = 0;
    for (std::size_t place = 0; place < count; ++place) {
        if (dropped_[place]) continue;
        ids[kept] = ids[place];
        coeffs[kept] = sums_[place];
        ++kept;
    }
    return kept;
}

template std::variant<std::size_t, UnfitSum> TermMerger::merge<int>(int*, double*, std::size_t);
template std::variant<std::size_t, UnfitSum> TermMerger::merge<std::uint64_t>(std::uint64_t*, double*, std::size_t);

}  // namespace velarix
