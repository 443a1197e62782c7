// The Hessian HiGHS holds for the length of one solve.
#ifndef VELARIX_HIGHS_ENGINE_QUADRATIC_H
#define VELARIX_HIGHS_ENGINE_QUADRATIC_H

#include "model/model.h"

namespace velarix::highs {

// Passes the model's quadratic objective to HiGHS, if it has one, and takes it
// away again when destroyed.
class HessianForSolve {
public:
    explicit HessianForSolve(Model& m);
    ~HessianForSolve();
    HessianForSolve(const HessianForSolve&) = delete;
    HessianForSolve& operator=(const HessianForSolve&) = delete;

    // 0, or Gurobi's code for HiGHS's refusal of the Hessian.
    int code() const { return code_; }

private:
    Model& m_;
    int code_ = kOk;
    bool passed_ = false;
};

}  // namespace velarix::highs

#endif
