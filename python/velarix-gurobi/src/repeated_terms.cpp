/*
 * Merges repeated variables within a row. repeats() checks whether any id comes twice, by pairwise
 * comparison for short rows and an open-addressing hash set for longer ones. merge_row() then
 * sorts (id, place) pairs, sums each run of equal ids in place order, and checks every sum before
 * it writes anything. The scratch vectors keep their capacity from row to row.
 */
#include "repeated_terms.h"

#include <algorithm>
#include <cmath>

namespace velarix {

template <class Id>
bool TermMerger::repeats(const Id* ids, std::size_t count) {
    if (count <= pairwise_limit) return repeats_pairwise(ids, count);
    // Longer rows: an open-addressing set of the ids, twice the row's size
    // at least, so that a row without repeats costs a few probes per term.
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    seen_.assign(size, empty_slot);
    for (std::size_t k = 0; k < count; ++k) {
        const auto id = static_cast<std::uint64_t>(ids[k]);
        // The mask works as a modulo because size is a power of two.
        std::size_t slot = static_cast<std::size_t>(id * 0x9E3779B97F4A7C15ull >> 32) & (size - 1);
        while (seen_[slot] != empty_slot) {
            if (seen_[slot] == id) return true;
            // Linear probing; the table holds at least twice count slots, so a free slot always
            // exists and the loop ends.
            slot = (slot + 1) & (size - 1);
        }
        seen_[slot] = id;
    }
    return false;
}

template <class Id>
std::variant<std::size_t, UnfitSum> TermMerger::merge_row(Id* ids, double* coeffs, std::size_t count) {
    if (!repeats(ids, count)) return count;
    order_.clear();
    for (std::size_t place = 0; place < count; ++place) order_.emplace_back(static_cast<std::uint64_t>(ids[place]), place);
    // Pairs sort by id, then place, so each run starts at its first term: ids [5,3,5] with coeffs
    // [1,2,4] give a sum of 5 at place 0, and place 2 is dropped.
    std::sort(order_.begin(), order_.end());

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
        // Runs come in id order, so the first failure has the smallest id, and the row is still
        // unchanged here.
        if (!std::isfinite(sum)) return UnfitSum{run->first, static_cast<std::size_t>(end - run), sum};
        sums_[run->second] = sum;
        run = end;
    }
    std::size_t kept = 0;
    for (std::size_t place = 0; place < count; ++place) {
        if (dropped_[place]) continue;
        // kept never exceeds place, so each write lands on an entry already read.
        ids[kept] = ids[place];
        coeffs[kept] = sums_[place];
        ++kept;
    }
    return kept;
}

// Instantiated here because the template body lives only in this file.
template std::variant<std::size_t, UnfitSum> TermMerger::merge_row<int>(int*, double*, std::size_t);
template std::variant<std::size_t, UnfitSum> TermMerger::merge_row<std::uint64_t>(std::uint64_t*, double*,
                                                                                std::size_t);

}  // namespace velarix
