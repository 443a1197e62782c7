// An irreducible infeasible subsystem by a deletion filter: on a copy of the
// model without its objective, each row and each finite bound in turn is
// dropped, and stays dropped while the rest is still infeasible. What remains
// is infeasible and loses that with any one member gone. Integrality is kept,
// so a MIP's subsystem is found with its integer columns as they are.
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "callbacks/callbacks.h"
#include "solve/deadline.h"
#include "error_codes.h"
#include "model/input_rules.h"
#include "model/model.h"
#include "model/parameters.h"
#include "solve/status.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// GRBterminate reaches every run of the filter.
void stop_on_terminate(int, const char*, const HighsCallbackDataOut*, HighsCallbackDataIn* in, void* flag) {
    if (in != nullptr && static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed))
        in->user_interrupt = 1;
}

}  // namespace

// The filter's runs share the model's parameters (TimeLimit over all of them)
// and stop at GRBterminate. Stopped early, it reports what it has not yet
// dropped, every member not yet tried included: still infeasible, not minimal
// (IISMinimal 0), as Gurobi reports a subsystem stopped early.
int Model::compute_iis() {
    // A request made before the computation starts is dropped, as for a solve.
    terminate_.store(false, std::memory_order_relaxed);
    if (int code = update(); code != kOk) return code;
    const std::size_t cols = flushed_cols_, rows = flushed_rows_;
    std::vector<int> in_rows(rows, 0), in_lb(cols, 0), in_ub(cols, 0);
    bool stopped = false;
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
        const Deadline deadline(params_.number(Param::TimeLimit));
        const auto nz = static_cast<std::size_t>(api_.Highs_getNumNz(highs_.get()));
        std::vector<double> cost(cols), lower(cols), upper(cols), row_lower(rows), row_upper(rows), value(nz);
        std::vector<HighsInt> start(cols + 1), index(nz), integrality(cols, kHighsVarTypeContinuous);
        HighsInt num_col = 0, num_row = 0, num_nz = 0, sense = 0;
        double offset = 0.0;
        if (int code = call_code(api_.Highs_getLp(highs_.get(), kHighsMatrixFormatColwise, &num_col, &num_row, &num_nz,
                                                  &sense, &offset, cost.data(), lower.data(), upper.data(),
                                                  row_lower.data(), row_upper.data(), start.data(), index.data(),
                                                  value.data(), integrality.data()));
            code != kOk)
            return code;
        start[cols] = static_cast<HighsInt>(nz);
        HighsInstance copy(api_);
        void* h = copy.get();
        if (int code = prepare_instance(api_, h); code != kOk) return code;
        const bool mip = is_mip();
        params_.apply(api_, h, mip);
        if (int code = call_code(api_.Highs_setBoolOptionValue(h, "output_flag", false)); code != kOk) return code;
        if (int code = call_code(api_.Highs_setCallback(h, &stop_on_terminate, &terminate_)); code != kOk) return code;
        for (HighsInt event : kInterruptEvents)
            if (int code = call_code(api_.Highs_startCallback(h, event)); code != kOk) return code;
        std::vector<double> zero(cols, 0.0);
        const auto nc = static_cast<HighsInt>(cols), nr = static_cast<HighsInt>(rows), nnz = static_cast<HighsInt>(nz);
        const HighsInt passed =
            mip ? api_.Highs_passMip(h, nc, nr, nnz, kHighsMatrixFormatColwise, kHighsObjSenseMinimize, 0.0,
                                     zero.data(), lower.data(), upper.data(), row_lower.data(), row_upper.data(),
                                     start.data(), index.data(), value.data(), integrality.data())
                : api_.Highs_passLp(h, nc, nr, nnz, kHighsMatrixFormatColwise, kHighsObjSenseMinimize, 0.0,
                                    zero.data(), lower.data(), upper.data(), row_lower.data(), row_upper.data(),
                                    start.data(), index.data(), value.data());
        if (int code = call_code(passed); code != kOk) return code;
        // Without an objective nothing is unbounded: "infeasible or unbounded" is infeasible.
        auto solve = [&] {
            api_.Highs_setDoubleOptionValue(h, "time_limit", deadline.remaining());
            api_.Highs_run(h);
            const HighsInt status = api_.Highs_getModelStatus(h);
            stopped = stopped || status == kHighsModelStatusTimeLimit || status == kHighsModelStatusInterrupt;
            return status;
        };
        // A member whose run was stopped stays in, as do those after it.
        auto infeasible = [&] {
            if (stopped) return false;
            const HighsInt s = solve();
            return s == kHighsModelStatusInfeasible || s == kHighsModelStatusUnboundedOrInfeasible;
        };
        auto changed = [&](HighsInt status) {
            if (call_code(status) != kOk) throw std::runtime_error("HiGHS refused a change of the filter's copy");
        };
        const HighsInt first = solve();
        if (first == kHighsModelStatusOptimal || first == kHighsModelStatusModelEmpty) return kIisFeasible;
        // HiGHS could not settle the model's feasibility; stopped, every member stays in.
        if (!stopped && first != kHighsModelStatusInfeasible && first != kHighsModelStatusUnboundedOrInfeasible)
            return kNotSupported;
        for (std::size_t i = 0; i < rows; ++i) {
            const auto r = static_cast<HighsInt>(i);
            changed(api_.Highs_changeRowBounds(h, r, -kInf, kInf));
            if (!infeasible()) {
                changed(api_.Highs_changeRowBounds(h, r, row_lower[i], row_upper[i]));
                in_rows[i] = 1;
            }
        }
        for (std::size_t j = 0; j < cols; ++j) {
            const auto c = static_cast<HighsInt>(j);
            if (std::isfinite(lower[j])) {
                changed(api_.Highs_changeColBounds(h, c, -kInf, upper[j]));
                if (infeasible()) {
                    lower[j] = -kInf;
                } else {
                    changed(api_.Highs_changeColBounds(h, c, lower[j], upper[j]));
                    in_lb[j] = 1;
                }
            }
            if (std::isfinite(upper[j])) {
                changed(api_.Highs_changeColBounds(h, c, lower[j], kInf));
                if (infeasible()) {
                    upper[j] = kInf;
                } else {
                    changed(api_.Highs_changeColBounds(h, c, lower[j], upper[j]));
                    in_ub[j] = 1;
                }
            }
        }
    }
    result_.iis_constr = std::move(in_rows);
    result_.iis_lb = std::move(in_lb);
    result_.iis_ub = std::move(in_ub);
    result_.iis_minimal = stopped ? 0 : 1;
    return kOk;
}

}  // namespace velarix::highs
