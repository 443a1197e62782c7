// Bounds that the rows imply for the columns.
#ifndef VELARIX_HIGHS_ENGINE_IMPLIED_BOUNDS_H
#define VELARIX_HIGHS_ENGINE_IMPLIED_BOUNDS_H

#include <cstddef>
#include <vector>

#include "interfaces/highs_c_api.h"

namespace velarix::highs {

// Rows L <= a x <= U in compressed row form (start has one entry per row and a last one).
struct RowMatrix {
    std::vector<HighsInt> start, index;
    std::vector<double> value;
    std::vector<double> lower, upper;
};

// Tightens [lower, upper] of every column to what the rows imply, given the
// columns' own ranges, over a few rounds of activity bounds. Every point that
// satisfies the rows and the ranges given keeps within the bounds returned
// (they are loosened by a hair against rounding); a column no row bounds keeps
// its range, infinite ends included.
void tighten_by_rows(const RowMatrix& rows, std::vector<double>& lower, std::vector<double>& upper);

}  // namespace velarix::highs

#endif
