// Terms that name the same variable twice in one row, merged before the
// solver sees the row. The solver adds such coefficients up; merging them
// here lets the row be checked as the solver will read it (two finite
// coefficients can sum to an infinity), and hands the solver each variable
// once. A repeated variable keeps the place of its first term, with the
// coefficients of all its terms summed in their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace velarix {

// A variable whose terms' coefficients, each finite, do not sum to a finite number.
struct UnfitSum {
    std::uint64_t id;
    std::size_t terms;  // how many terms name it
    double sum;
};

// Merges rows one at a time, reusing its scratch space from row to row.
class TermMerger {
public:
    // Merges the row of `count` terms `ids`/`coeffs` in place and returns its
    // new length; or, leaving the row as it was, the variable of smallest id
    // whose sum is not finite.
    template <class Id>
    std::variant<std::size_t, UnfitSum> merge(Id* ids, double* coeffs, std::size_t count) {
        // Inline, for the rows of a large batch: most are short and repeat nothing.
        if (count < 2 || (count <= pairwise_limit && !repeats_pairwise(ids, count))) return count;
        return merge_row(ids, coeffs, count);
    }

private:
    // Rows this short are searched pairwise for a repeat: cheaper than any
    // set of their ids.
    static constexpr std::size_t pairwise_limit = 8;

    template <class Id>
    static bool repeats_pairwise(const Id* ids, std::size_t count) {
        for (std::size_t i = 1; i < count; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (ids[i] == ids[j]) return true;
            }
        }
        return false;
    }

    // merge() past its quick test. Defined for int and std::uint64_t ids.
    template <class Id>
    std::variant<std::size_t, UnfitSum> merge_row(Id* ids, double* coeffs, std::size_t count);

    // Whether some id of the row comes twice.
    template <class Id>
    bool repeats(const Id* ids, std::size_t count);

    // No id is this large: ids are ints or below the model's variable count.
    static constexpr std::uint64_t empty_slot = ~std::uint64_t{0};
    std::vector<std::uint64_t> seen_;                            // the ids of a long row, hashed
    std::vector<std::pair<std::uint64_t, std::size_t>> order_;  // (id, place), sorted
    std::vector<double> sums_;                                 // per place: its variable's sum, if first
    std::vector<unsigned char> dropped_;                       // per place: a later term of its variable
};

}  // namespace velarix
