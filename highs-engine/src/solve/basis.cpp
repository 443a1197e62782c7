// Bases between Gurobi's terms and HiGHS's: VBasis per column (0 basic, -1 at
// its lower bound, -2 at its upper one, -3 superbasic) and CBasis per row (0
// basic, -1 not). A complete starting basis goes to HiGHS for the next LP
// solve, which HiGHS repairs where it is singular or incomplete; an LP's basis
// at its optimum is read back.
#include <cmath>
#include <vector>

#include "solve/solve.h"

namespace velarix::highs {
namespace {

int gurobi_column_status(HighsInt status) {
    switch (status) {
        case kHighsBasisStatusBasic: return 0;
        case kHighsBasisStatusUpper: return -2;
        case kHighsBasisStatusZero: return -3;
        default: return -1;
    }
}

HighsInt highs_column_status(int vbasis, double lower, double upper) {
    if (vbasis == 0) return kHighsBasisStatusBasic;
    if (vbasis == -3) return kHighsBasisStatusZero;
    // At a bound it has; a free column at zero.
    const bool at_upper = vbasis == -2 ? std::isfinite(upper) || !std::isfinite(lower) : !std::isfinite(lower);
    if (at_upper) return std::isfinite(upper) ? kHighsBasisStatusUpper : kHighsBasisStatusZero;
    return kHighsBasisStatusLower;
}

HighsInt highs_row_status(int cbasis, char sense) {
    if (cbasis == 0) return kHighsBasisStatusBasic;
    return sense == '<' ? kHighsBasisStatusUpper : kHighsBasisStatusLower;
}

}  // namespace

void Solve::pass_start_basis() {
    if (!m_.has_start_basis()) return;
    const std::size_t cols = m_.flushed_cols_, rows = m_.flushed_rows_;
    // HiGHS holds the model's columns and rows only: an LP has no switches.
    if (static_cast<std::size_t>(api_.Highs_getNumCol(h_)) != cols ||
        static_cast<std::size_t>(api_.Highs_getNumRow(h_)) != rows)
        return;
    std::vector<HighsInt> col_status(cols), row_status(rows);
    for (std::size_t j = 0; j < cols; ++j)
        col_status[j] = highs_column_status(m_.vbasis_start_.at(j), m_.lb_[j], m_.ub_[j]);
    for (std::size_t i = 0; i < rows; ++i) row_status[i] = highs_row_status(m_.cbasis_start_.at(i), m_.sense_[i]);
    // A basis HiGHS refuses leaves the solve to start from its own, as Gurobi
    // starts from a repaired one.
    api_.Highs_setBasis(h_, col_status.data(), row_status.data());
    m_.vbasis_start_.clear();
    m_.cbasis_start_.clear();
}

void Solve::read_basis_result() {
    const std::size_t cols = m_.flushed_cols_, rows = m_.flushed_rows_;
    HighsInt validity = 0;
    if (api_.Highs_getIntInfoValue(h_, "basis_validity", &validity) != kHighsStatusOk || validity != 1) return;
    std::vector<HighsInt> col_status(static_cast<std::size_t>(api_.Highs_getNumCol(h_))),
        row_status(static_cast<std::size_t>(api_.Highs_getNumRow(h_)));
    if (col_status.size() < cols || row_status.size() < rows ||
        api_.Highs_getBasis(h_, col_status.data(), row_status.data()) != kHighsStatusOk)
        return;
    Result& r = m_.result_;
    r.vbasis.resize(cols);
    r.cbasis.resize(rows);
    for (std::size_t j = 0; j < cols; ++j) r.vbasis[j] = gurobi_column_status(col_status[j]);
    for (std::size_t i = 0; i < rows; ++i) r.cbasis[i] = row_status[i] == kHighsBasisStatusBasic ? 0 : -1;
}

}  // namespace velarix::highs
