// Starting a model over: dropping its result, or fixing a solved MIP's
// discrete columns at their values to leave an LP.
#include <vector>

#include "error_codes.h"
#include "model/attributes.h"
#include "model/buffers.h"
#include "model/model.h"

namespace velarix::highs {

// The model itself stays as it is, pending changes included.
int Model::reset(int clearall) {
    if (optimizing()) return kOptimizationInProgress;
    discard_result();
    if (clearall != 0) {
        release(start_);
        release(start_changes_);
    }
    return kOk;
}

// As Gurobi: in place, at once (the model is updated), and only with a
// solution to fix the columns at; an LP is left as it is. SOS sets go, and
// each member at 0 in the solution is fixed there.
int Model::convert_to_fixed() {
    if (optimizing()) return kOptimizationInProgress;
    if (!is_mip()) return kOk;
    if (result_.sol_count == 0 || !result_.x_available) return kDataNotAvailable;
    std::vector<int> discrete, fixed;
    std::vector<double> value;
    for (std::size_t j = 0; j < flushed_cols_; ++j) {
        if (vtype_[j] == 'C') continue;
        discrete.push_back(static_cast<int>(j));
        fixed.push_back(static_cast<int>(j));
        value.push_back(result_.x[j]);
    }
    for (const SosSet& set : sos_)
        for (const SosMember& m : set.members)
            if (result_.x[m.col] == 0.0 && vtype_[m.col] == 'C') {
                fixed.push_back(static_cast<int>(m.col));
                value.push_back(0.0);
            }
    const std::vector<char> continuous(discrete.size(), 'C');
    const auto retyped = Selection::list(static_cast<int>(discrete.size()), discrete.data());
    const auto bounded = Selection::list(static_cast<int>(fixed.size()), fixed.data());
    for (int code : {set_values("VType", retyped, continuous.data()), set_values("LB", bounded, value.data()),
                     set_values("UB", bounded, value.data())})
        if (code != kOk) return code;
    doomed_sos_.assign(sos_.size(), 1);
    return update();
}

}  // namespace velarix::highs
