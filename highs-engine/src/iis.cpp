// An irreducible infeasible subsystem by a deletion filter: on a copy of the
// model without its objective, each row and each finite bound in turn is
// dropped, and stays dropped while the rest is still infeasible. What remains
// is infeasible and loses that with any one member gone. Integrality is kept,
// so a MIP's subsystem is found with its integer columns as they are.
#include <cmath>
#include <limits>
#include <vector>

#include "error_codes.h"
#include "input_rules.h"
#include "model.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

int Model::compute_iis() {
    if (int code = update(); code != kOk) return code;
    const std::size_t cols = flushed_cols_, rows = flushed_rows_;
    std::vector<int> in_rows(rows, 0), in_lb(cols, 0), in_ub(cols, 0);
    if (impossible_rows_ > 0) {
        // A row such as x >= inf is infeasible alone.
        double lower = 0.0, upper = 0.0;
        for (std::size_t i = 0; i < rows; ++i) {
            if (highs_row_bounds(sense_[i], rhs_[i], lower, upper)) {
                in_rows[i] = 1;
                break;
            }
        }
    } else {
        const auto nz = static_cast<std::size_t>(api_.Highs_getNumNz(highs_.get()));
        std::vector<double> cost(cols), lower(cols), upper(cols), row_lower(rows), row_upper(rows), value(nz);
        std::vector<HighsInt> start(cols + 1), index(nz), integrality(cols, kHighsVarTypeContinuous);
        HighsInt num_col = 0, num_row = 0, num_nz = 0, sense = 0;
        double offset = 0.0;
        api_.Highs_getLp(highs_.get(), kHighsMatrixFormatColwise, &num_col, &num_row, &num_nz, &sense, &offset,
                         cost.data(), lower.data(), upper.data(), row_lower.data(), row_upper.data(), start.data(),
                         index.data(), value.data(), integrality.data());
        start[cols] = static_cast<HighsInt>(nz);
        HighsInstance copy(api_);
        void* h = copy.get();
        if (h == nullptr) return kOutOfMemory;
        api_.Highs_setBoolOptionValue(h, "output_flag", false);
        std::vector<double> zero(cols, 0.0);
        const auto nc = static_cast<HighsInt>(cols), nr = static_cast<HighsInt>(rows), nnz = static_cast<HighsInt>(nz);
        if (is_mip()) {
            api_.Highs_passMip(h, nc, nr, nnz, kHighsMatrixFormatColwise, kHighsObjSenseMinimize, 0.0, zero.data(),
                               lower.data(), upper.data(), row_lower.data(), row_upper.data(), start.data(),
                               index.data(), value.data(), integrality.data());
        } else {
            api_.Highs_passLp(h, nc, nr, nnz, kHighsMatrixFormatColwise, kHighsObjSenseMinimize, 0.0, zero.data(),
                              lower.data(), upper.data(), row_lower.data(), row_upper.data(), start.data(),
                              index.data(), value.data());
        }
        // Without an objective nothing is unbounded: "infeasible or unbounded" is infeasible.
        auto solve = [&] {
            api_.Highs_run(h);
            return api_.Highs_getModelStatus(h);
        };
        auto infeasible = [&] {
            const HighsInt s = solve();
            return s == kHighsModelStatusInfeasible || s == kHighsModelStatusUnboundedOrInfeasible;
        };
        const HighsInt first = solve();
        if (first == kHighsModelStatusOptimal || first == kHighsModelStatusModelEmpty) return kIisFeasible;
        if (first != kHighsModelStatusInfeasible && first != kHighsModelStatusUnboundedOrInfeasible)
            return kNotSupported;  // HiGHS could not settle the model's feasibility
        for (std::size_t i = 0; i < rows; ++i) {
            const auto r = static_cast<HighsInt>(i);
            api_.Highs_changeRowBounds(h, r, -kInf, kInf);
            if (!infeasible()) {
                api_.Highs_changeRowBounds(h, r, row_lower[i], row_upper[i]);
                in_rows[i] = 1;
            }
        }
        for (std::size_t j = 0; j < cols; ++j) {
            const auto c = static_cast<HighsInt>(j);
            if (std::isfinite(lower[j])) {
                api_.Highs_changeColBounds(h, c, -kInf, upper[j]);
                if (infeasible()) {
                    lower[j] = -kInf;
                } else {
                    api_.Highs_changeColBounds(h, c, lower[j], upper[j]);
                    in_lb[j] = 1;
                }
            }
            if (std::isfinite(upper[j])) {
                api_.Highs_changeColBounds(h, c, lower[j], kInf);
                if (infeasible()) {
                    upper[j] = kInf;
                } else {
                    api_.Highs_changeColBounds(h, c, lower[j], upper[j]);
                    in_ub[j] = 1;
                }
            }
        }
    }
    result_.iis_constr = std::move(in_rows);
    result_.iis_lb = std::move(in_lb);
    result_.iis_ub = std::move(in_ub);
    return kOk;
}

}  // namespace velarix::highs
