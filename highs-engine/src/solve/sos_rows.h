// HiGHS has no SOS constraints: for a solve each set becomes binaries and rows
// (model/sos.cpp describes them), which needs every member's bounds finite:
// its own, or those its rows imply.
#ifndef VELARIX_HIGHS_ENGINE_SOLVE_SOS_ROWS_H
#define VELARIX_HIGHS_ENGINE_SOLVE_SOS_ROWS_H

#include <vector>

#include "model/model.h"

namespace velarix::highs {

class SosRows {
public:
    explicit SosRows(Model& m) : m_(m) {}

    // 0, or 10024 (with its reason on the model) unless every member of every
    // set has finite bounds; those bounds are kept for add.
    int check_bounds();
    // The binaries and rows that stand for the sets, after whatever columns and
    // rows HiGHS holds; 0 or Gurobi's code.
    int add() const;

private:
    Model& m_;
    std::vector<double> lower_, upper_;  // each column's range, a semi column's taking in 0
};

}  // namespace velarix::highs

#endif
