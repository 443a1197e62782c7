// Passing the model to HiGHS for a solve. The flushed model is in HiGHS
// already (model.cpp); a solve adds what HiGHS has no form for, after it:
// a binary switch for each semi column whose range excludes 0 (HiGHS's own
// semi-continuous columns take 0 or their range only when it includes 0's
// side, see column_form.h), the binaries and rows that stand for the SOS sets
// (HiGHS has none), and the lazy rows the user's callback added. An LP starts
// from the basis VBasis and CBasis set; a MIP from the Start values.
#include <limits>

#include "entry_points/guarded.h"
#include "model/input_rules.h"
#include "solve/solve.h"
#include "solve/status.h"

namespace velarix::highs {

Solve::Solve(Model& m, StopRule& stop, CallbackSession& callbacks, const SosRows& sos, bool is_mip)
    : m_(m),
      h_(m.highs_.get()),
      api_(m.api_),
      params_(m.params_),
      stop_(stop),
      callbacks_(callbacks),
      sos_(sos),
      is_mip_(is_mip),
      deadline_(m.params_.number(Param::TimeLimit)) {}

Solve::~Solve() {
    if (failed_ || (added_ && guarded([&] { return m_.drop_unflushed(); }) != kOk)) m_.highs_out_of_step_ = true;
}

int Solve::pass_model() {
    add_switches();
    if (!is_mip_) pass_start_basis();
    if (is_mip_ && !failed_) return pass_start();
    return kOk;
}

// Adds a binary switch z and the rows x - l z >= 0, x - u z <= 0 for each
// semi column whose range excludes 0 (see column_form.h), then the binaries
// and rows that stand for the SOS sets (sos.cpp).
void Solve::add_switches() {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::vector<double> row_lower, row_upper, value;
    std::vector<HighsInt> starts, index;
    const auto first = static_cast<HighsInt>(m_.flushed_cols_);
    HighsInt n = 0;
    for (std::size_t j = 0; j < m_.flushed_cols_; ++j) {
        const ColumnForm f = capped_form(j);
        if (!f.switched) continue;
        const HighsInt z = first + n++;
        for (double end : {f.semi_lower, f.semi_upper}) {
            starts.push_back(static_cast<HighsInt>(index.size()));
            index.insert(index.end(), {static_cast<HighsInt>(j), z});
            value.insert(value.end(), {1.0, -end});
        }
        row_lower.insert(row_lower.end(), {0.0, -kInf});
        row_upper.insert(row_upper.end(), {kInf, 0.0});
    }
    switches_ = static_cast<std::size_t>(n);
    added_ = true;
    if (n > 0) add_switch_columns(first, n, row_lower, row_upper, starts, index, value);
    // The SOS binaries and rows come after the switches, the lazy rows last.
    if (!failed_) failed_ = sos_.add() != kOk;
    if (!failed_) add_lazy_rows();
}

void Solve::add_switch_columns(HighsInt first, HighsInt n, const std::vector<double>& row_lower,
                               const std::vector<double>& row_upper, const std::vector<HighsInt>& starts,
                               const std::vector<HighsInt>& index, const std::vector<double>& value) {
    const std::vector<double> zero(switches_, 0.0), one(switches_, 1.0);
    const std::vector<HighsInt> integer(switches_, kHighsVarTypeInteger);
    if (refused(api_.Highs_addCols(h_, n, zero.data(), zero.data(), one.data(), 0, nullptr, nullptr, nullptr)) ||
        refused(api_.Highs_changeColsIntegralityByRange(h_, first, first + n - 1, integer.data())))
        return;
    refused(api_.Highs_addRows(h_, 2 * n, row_lower.data(), row_upper.data(), static_cast<HighsInt>(index.size()),
                               starts.data(), index.data(), value.data()));
}

void Solve::remove_switches() {
    if (!added_ || failed_) return;
    switches_ = 0;
    added_ = false;
    failed_ = m_.drop_unflushed() != kOk;
}

// A MIP start: the defined Start values, as a partial solution HiGHS completes.
int Solve::pass_start() {
    std::vector<HighsInt> index;
    std::vector<double> value;
    for (std::size_t j = 0; j < m_.start_.size() && j < m_.flushed_cols_; ++j) {
        if (m_.start_[j] == kUndefined) continue;
        index.push_back(static_cast<HighsInt>(j));
        value.push_back(m_.start_[j]);
    }
    if (index.empty()) return kOk;
    return call_code(api_.Highs_setSparseSolution(h_, static_cast<HighsInt>(index.size()), index.data(), value.data()));
}

}  // namespace velarix::highs
