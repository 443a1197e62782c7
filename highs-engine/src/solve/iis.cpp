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
#include "error_codes.h"
#include "model/input_rules.h"
#include "model/model.h"
#include "model/parameters.h"
#include "solve/deadline.h"
#include "solve/status.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// GRBterminate reaches every run of the filter.
void stop_on_terminate(int, const char*, const HighsCallbackDataOut*, HighsCallbackDataIn* in, void* flag) {
    if (in != nullptr && static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed))
        in->user_interrupt = 1;
}

// What the subsystem holds: 1 for each row and bound in it.
struct Subsystem {
    std::vector<int> rows, lb, ub;
    bool stopped = false;  // by TimeLimit or GRBterminate, before it was minimal
};

// The filter on a copy of the model without its objective; its runs share the
// model's parameters (TimeLimit over all of them) and stop at GRBterminate.
class DeletionFilter {
public:
    DeletionFilter(const HighsApi& api, const Parameters& params, std::size_t cols, std::size_t rows)
        : api_(api), params_(params), copy_(api), h_(copy_.get()), deadline_(params.number(Param::TimeLimit)),
          cols_(cols), rows_(rows) {}

    // Copies the flushed model from the HiGHS instance `source`; 0 or Gurobi's code.
    int copy_from(void* source, bool mip, std::atomic<bool>& terminate) {
        if (int code = read_lp(source); code != kOk) return code;
        if (int code = prepare_instance(api_, h_); code != kOk) return code;
        params_.apply(api_, h_, mip);
        if (int code = call_code(api_.Highs_setBoolOptionValue(h_, "output_flag", false)); code != kOk) return code;
        if (int code = call_code(api_.Highs_setCallback(h_, &stop_on_terminate, &terminate)); code != kOk) return code;
        for (HighsInt event : kInterruptEvents)
            if (int code = call_code(api_.Highs_startCallback(h_, event)); code != kOk) return code;
        return pass(mip);
    }

    // 0 with the subsystem found, kIisFeasible, or kNotSupported where HiGHS
    // could not settle the model's feasibility.
    int run(Subsystem& found) {
        const HighsInt first = solve();
        if (first == kHighsModelStatusOptimal || first == kHighsModelStatusModelEmpty) return kIisFeasible;
        // Stopped, every member stays in.
        if (!stopped_ && first != kHighsModelStatusInfeasible && first != kHighsModelStatusUnboundedOrInfeasible)
            return kNotSupported;
        for (std::size_t i = 0; i < rows_; ++i) {
            const auto r = static_cast<HighsInt>(i);
            changed(api_.Highs_changeRowBounds(h_, r, -kInf, kInf));
            if (!infeasible()) {
                changed(api_.Highs_changeRowBounds(h_, r, row_lower_[i], row_upper_[i]));
                found.rows[i] = 1;
            }
        }
        for (std::size_t j = 0; j < cols_; ++j) {
            found.lb[j] = std::isfinite(lower_[j]) && !drop_bound(j, lower_[j], -kInf) ? 1 : 0;
            found.ub[j] = std::isfinite(upper_[j]) && !drop_bound(j, upper_[j], kInf) ? 1 : 0;
        }
        found.stopped = stopped_;
        return kOk;
    }

private:
    int read_lp(void* source) {
        const auto nz = static_cast<std::size_t>(api_.Highs_getNumNz(source));
        cost_.resize(cols_);
        lower_.resize(cols_);
        upper_.resize(cols_);
        row_lower_.resize(rows_);
        row_upper_.resize(rows_);
        value_.resize(nz);
        start_.resize(cols_ + 1);
        index_.resize(nz);
        integrality_.assign(cols_, kHighsVarTypeContinuous);
        HighsInt num_col = 0, num_row = 0, num_nz = 0, sense = 0;
        double offset = 0.0;
        const int code = call_code(api_.Highs_getLp(source, kHighsMatrixFormatColwise, &num_col, &num_row, &num_nz,
                                                    &sense, &offset, cost_.data(), lower_.data(), upper_.data(),
                                                    row_lower_.data(), row_upper_.data(), start_.data(),
                                                    index_.data(), value_.data(), integrality_.data()));
        start_[cols_] = static_cast<HighsInt>(nz);
        return code;
    }

    int pass(bool mip) {
        const std::vector<double> zero(cols_, 0.0);
        const auto nc = static_cast<HighsInt>(cols_), nr = static_cast<HighsInt>(rows_);
        const auto nnz = static_cast<HighsInt>(value_.size());
        const HighsInt passed =
            mip ? api_.Highs_passMip(h_, nc, nr, nnz, kHighsMatrixFormatColwise, kHighsObjSenseMinimize, 0.0,
                                     zero.data(), lower_.data(), upper_.data(), row_lower_.data(), row_upper_.data(),
                                     start_.data(), index_.data(), value_.data(), integrality_.data())
                : api_.Highs_passLp(h_, nc, nr, nnz, kHighsMatrixFormatColwise, kHighsObjSenseMinimize, 0.0,
                                    zero.data(), lower_.data(), upper_.data(), row_lower_.data(), row_upper_.data(),
                                    start_.data(), index_.data(), value_.data());
        return call_code(passed);
    }

    // Without an objective nothing is unbounded: "infeasible or unbounded" is infeasible.
    HighsInt solve() {
        api_.Highs_setDoubleOptionValue(h_, "time_limit", deadline_.remaining());
        api_.Highs_run(h_);
        const HighsInt status = api_.Highs_getModelStatus(h_);
        stopped_ = stopped_ || status == kHighsModelStatusTimeLimit || status == kHighsModelStatusInterrupt;
        return status;
    }

    // A member whose run was stopped stays in, as do those after it.
    bool infeasible() {
        if (stopped_) return false;
        const HighsInt s = solve();
        return s == kHighsModelStatusInfeasible || s == kHighsModelStatusUnboundedOrInfeasible;
    }

    void changed(HighsInt status) {
        if (call_code(status) != kOk) throw std::runtime_error("HiGHS refused a change of the filter's copy");
    }

    // Drops column j's lower (or upper) bound `bound`, replaced by `loose`;
    // true when the rest stays infeasible and it stays dropped.
    bool drop_bound(std::size_t j, double& bound, double loose) {
        const auto c = static_cast<HighsInt>(j);
        const double kept = bound;
        bound = loose;
        changed(api_.Highs_changeColBounds(h_, c, lower_[j], upper_[j]));
        if (infeasible()) return true;
        bound = kept;
        changed(api_.Highs_changeColBounds(h_, c, lower_[j], upper_[j]));
        return false;
    }

    const HighsApi& api_;
    const Parameters& params_;
    HighsInstance copy_;
    void* h_;
    const Deadline deadline_;
    std::size_t cols_, rows_;
    std::vector<double> cost_, lower_, upper_, row_lower_, row_upper_, value_;
    std::vector<HighsInt> start_, index_, integrality_;
    bool stopped_ = false;
};

}  // namespace

// Stopped early, the filter reports what it has not yet dropped, every member
// not yet tried included: still infeasible, not minimal (IISMinimal 0), as
// Gurobi reports a subsystem stopped early.
int Model::compute_iis() {
    // A request made before the computation starts is dropped, as for a solve.
    terminate_.store(false, std::memory_order_relaxed);
    if (int code = update(); code != kOk) return code;
    const std::size_t cols = flushed_cols_, rows = flushed_rows_;
    Subsystem found{std::vector<int>(rows, 0), std::vector<int>(cols, 0), std::vector<int>(cols, 0)};
    if (impossible_rows_ > 0) {
        // A row such as x >= inf is infeasible alone.
        double lower = 0.0, upper = 0.0;
        for (std::size_t i = 0; i < rows; ++i) {
            if (highs_row_bounds(sense_[i], rhs_[i], lower, upper)) {
                found.rows[i] = 1;
                break;
            }
        }
    } else {
        DeletionFilter filter(api_, params_, cols, rows);
        if (int code = filter.copy_from(highs_.get(), is_mip(), terminate_); code != kOk) return code;
        if (int code = filter.run(found); code != kOk) return code;
    }
    result_.iis_constr = std::move(found.rows);
    result_.iis_lb = std::move(found.lb);
    result_.iis_ub = std::move(found.ub);
    result_.iis_minimal = found.stopped ? 0 : 1;
    return kOk;
}

}  // namespace velarix::highs
