// Compressed forms (Gurobi's beg arrays, HiGHS's column and row starts) give
// only where each slice starts: slice i ends where slice i + 1 starts, the
// last one at the total count of entries.
#ifndef VELARIX_HIGHS_ENGINE_MODEL_SLICE_H
#define VELARIX_HIGHS_ENGINE_MODEL_SLICE_H

namespace velarix::highs {

template <class Starts, class Index, class Total>
constexpr Total slice_end(const Starts& start, Index i, Index count, Total total) {
    return i + 1 < count ? static_cast<Total>(start[i + 1]) : total;
}

}  // namespace velarix::highs

#endif
