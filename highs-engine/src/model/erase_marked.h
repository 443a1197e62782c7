// Marking the elements a deletion names, and dropping them.
#ifndef VELARIX_HIGHS_ENGINE_ERASE_MARKED_H
#define VELARIX_HIGHS_ENGINE_ERASE_MARKED_H

#include <cstddef>
#include <utility>
#include <vector>

#include "error_codes.h"

namespace velarix::highs {

// Marks the listed indices in `marks` (sized to `count` on first use); 0 or
// Gurobi's code, with nothing marked, for a negative length (10003), a missing
// list (10002) or an index outside [0, count) (10006).
inline int mark(int listed, const int* ind, std::size_t count, std::vector<char>& marks) {
    if (listed < 0) return kInvalidArgument;
    if (listed == 0) return kOk;
    if (ind == nullptr) return kNullArgument;
    for (int k = 0; k < listed; ++k)
        if (ind[k] < 0 || static_cast<std::size_t>(ind[k]) >= count) return kIndexOutOfRange;
    marks.resize(count, 0);
    for (int k = 0; k < listed; ++k) marks[static_cast<std::size_t>(ind[k])] = 1;
    return kOk;
}

// Keeps the elements whose mark is 0 (or that lie beyond the marks), in order.
// An element that stays in place is left alone: moving a vector onto itself empties it.
template <class Values>
void erase_marked(Values& values, const std::vector<char>& marks) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i < marks.size() && marks[i] != 0) continue;
        if (kept != i) values[kept] = std::move(values[i]);
        ++kept;
    }
    values.resize(kept);
}

}  // namespace velarix::highs

#endif
