// Models that no point satisfies by their bounds or rows alone: a row such as
// x >= inf, or a column fixed at an infinity (which HiGHS refuses), settled as
// Gurobi's presolve settles them, with no HiGHS run.
#include <limits>

#include "solve/solve.h"
#include "solve/status.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

int Solve::status_without_solving(const Model& m) {
    int status = m.impossible_rows_ > 0 ? kInfeasible : 0;
    for (std::size_t j = 0; j < m.flushed_cols_; ++j) {
        // A semi column can still be 0, where HiGHS holds it.
        if ((m.lb_[j] != kInf && m.ub_[j] != -kInf) || m.vtype_[j] == 'S' || m.vtype_[j] == 'N') continue;
        // A column fixed at an infinity its cost pulls towards leaves Gurobi's
        // presolve unable to tell infeasible from unbounded, unless dual
        // reductions are off.
        const double pull = m.obj_[j] * m.model_sense_;
        const bool pulled = (m.lb_[j] == m.ub_[j]) && (m.lb_[j] == kInf ? pull < 0 : pull > 0);
        if (pulled && m.params_.number(Param::DualReductions) != 0.0) return kInfOrUnbd;
        status = kInfeasible;
    }
    return status;
}

}  // namespace velarix::highs
