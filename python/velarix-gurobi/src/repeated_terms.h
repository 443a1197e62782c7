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
    // whose sum is not finite. Defined for int and std::uint64_t ids.
    template <class Id>
    std::variant<std::size_t, UnfitSum> merge(Id* ids, double* coeffs, std::size_t count);

private:
    std::vector<std::pair<std::uint64_t, std::size_t>> order_;  // (id, place), sorted
    std::vector<double> sums_;                                 // per place: its variable's sum, if first
    std::vector<unsigned char> dropped_;                       // per place: a later term of its variable
};

}  // namespace velarix
