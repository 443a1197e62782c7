// Update, optimisation and its interruption: recorded, nothing solved.
#include <atomic>

#include "call.h"

using namespace fake;

int GRBoptimize(GRBmodel* model) {
    Call c(k_GRBoptimize);
    c.model("model", model);
    return c.done(c.check());
}

int GRBupdatemodel(GRBmodel* model) {
    Call c(k_GRBupdatemodel);
    c.model("model", model);
    return c.done(c.check());
}

namespace fake {
std::atomic<long long> terminations{0};
}

// Called from signal handlers: it takes no lock and logs nothing, it only
// counts (fake_terminations).
void GRBterminate(GRBmodel*) { terminations.fetch_add(1, std::memory_order_relaxed); }
