// HiGHS judges a point by its own tolerances on its scaled (and presolved)
// model: an optimum it reports can break the model the user built. Such an
// optimum is solved again without presolve; if that point does not fit
// either, the outcome is 12 (numeric trouble) with no solution.
#include "solve/solution_check.h"
#include "solve/solve.h"
#include "solve/status.h"

namespace velarix::highs {

int Solve::confirm_optimum() {
    const SolutionCheck check(m_);
    Result& r = m_.result_;
    bool fits = true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (r.status != kOptimal || !r.x_available) return kOk;
        if (int code = check.check(r.x, r.obj_val, fits); code != kOk || fits) return code;
        if (attempt == 0) read_result(run(is_mip_, true));
    }
    // Optimal twice, and twice a point that breaks the model: no answer.
    r = numeric_trouble(r.was_mip);
    return kOk;
}

}  // namespace velarix::highs
