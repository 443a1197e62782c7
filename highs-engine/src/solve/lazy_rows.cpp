// Lazy constraints: HiGHS has none, and its MIP solver takes no rows in the
// middle of a run. The rows the user's callback adds through GRBcblazy while
// it rejects an incumbent are kept; the MIP is solved again with them as
// ordinary rows, until the callback accepts every incumbent of a run, its last
// one included. The answer is then checked against every lazy row.
#include <limits>

#include "solve/solution_check.h"
#include "solve/solve.h"
#include "solve/status.h"

namespace velarix::highs {

int Solve::settle_lazy_rows(int highs_status) {
    while (callbacks_.lazy_enabled() && !stopped()) {
        if (!callbacks_.incumbent_rejected()) {
            if (const std::vector<double> last = incumbent(); !last.empty()) callbacks_.offer_final(last);
            if (!callbacks_.incumbent_rejected() || stopped()) break;
        }
        highs_status = run_with_lazy_rows();
        if (!callbacks_.incumbent_rejected() && has_capped_column()) unbounded_relaxation_ = relaxation_unbounded();
        highs_status = settle_mip_run(highs_status);
    }
    return highs_status;
}

bool Solve::stopped() const {
    return m_.terminate_.load(std::memory_order_relaxed) || callbacks_.callback_error() != kOk || failed_;
}

// The rows the user's callback added through GRBcblazy so far, as ordinary rows.
void Solve::add_lazy_rows() {
    const CallbackSession* session = m_.session_.load(std::memory_order_acquire);
    if (session == nullptr || session->lazy_rows().count() == 0) return;
    const LazyRows& rows = session->lazy_rows();
    refused(api_.Highs_addRows(h_, static_cast<HighsInt>(rows.count()), rows.lower.data(), rows.upper.data(),
                               static_cast<HighsInt>(rows.index.size()), rows.start.data(), rows.index.data(),
                               rows.value.data()));
}

// The next run with every lazy row added so far in HiGHS, from the best
// incumbent the callback accepted (when it fits them) as a MIP start.
int Solve::run_with_lazy_rows() {
    remove_switches();
    add_switches();
    callbacks_.next_run(callbacks_.lazy_rows().count());
    if (failed_) return kHighsModelStatusSolveError;
    const std::vector<double>& start = callbacks_.accepted();
    if (!start.empty() && !callbacks_.breaks_lazy_row(start.data())) {
        std::vector<HighsInt> index(start.size());
        for (std::size_t j = 0; j < index.size(); ++j) index[j] = static_cast<HighsInt>(j);
        if (refused(
                api_.Highs_setSparseSolution(h_, static_cast<HighsInt>(index.size()), index.data(), start.data())))
            return kHighsModelStatusSolveError;
    }
    return run(true, false);
}

// A point that breaks a lazy row is no answer. A solve stopped early reports
// the best incumbent the callback accepted instead (or none); an optimum that
// breaks one is 12. A solve during which a GRBcblazy was refused never ends
// optimal (11).
void Solve::check_lazy_rows() {
    Result& r = m_.result_;
    const bool stopped = m_.terminate_.load(std::memory_order_relaxed) || callbacks_.callback_error() != kOk;
    if (r.x_available && r.x.size() == m_.flushed_cols_ && callbacks_.breaks_lazy_row(r.x.data())) {
        if (r.status == kOptimal && !stopped) {
            // HiGHS held every lazy row and still broke one: no answer to trust.
            r = numeric_trouble(r.was_mip);
            return;
        }
        const std::vector<double>& best = callbacks_.accepted();
        const SolutionCheck check(m_);
        ColumnMatrix columns;
        if (!best.empty() && !callbacks_.breaks_lazy_row(best.data()) && check.read_columns(columns) == kOk) {
            r.x = best;
            r.obj_val = check.objective_of(best, nullptr);
            r.slack = check.slack_of(best, columns);
        } else {
            r.x.clear();
            r.slack.clear();
            r.x_available = false;
            r.sol_count = 0;
            r.obj_val = m_.model_sense_ * std::numeric_limits<double>::infinity();
            r.mip_gap = std::numeric_limits<double>::infinity();
        }
        if (r.status == kOptimal) r.status = kInterrupted;
    }
    if (callbacks_.lazy_refused() && r.status == kOptimal) r.status = kInterrupted;
}

}  // namespace velarix::highs
