// Dropping the elements a deletion marked.
#ifndef VELARIX_HIGHS_ENGINE_ERASE_MARKED_H
#define VELARIX_HIGHS_ENGINE_ERASE_MARKED_H

#include <cstddef>
#include <utility>
#include <vector>

namespace velarix::highs {

// Keeps the elements whose mark is 0 (or that lie beyond the marks), in order.
// An element that stays in place is left alone: moving a vector onto itself empties it.
template <class T>
void erase_marked(std::vector<T>& values, const std::vector<char>& marks) {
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
