// Update, optimisation and its interruption: recorded, nothing solved.
#include <atomic>
#include <utility>

#include "call.h"

using namespace fake;

int GRBoptimize(GRBmodel* model) {
    Call c(k_GRBoptimize);
    c.model("model", model);
    return c.done(c.check());
}

// Deletions take effect here, as in the real library.
int GRBupdatemodel(GRBmodel* model) {
    Call c(k_GRBupdatemodel);
    GRBmodel* m = c.model("model", model);
    const int code = c.check();
    if (!code) {
        m->cols -= std::exchange(m->cols_deleted, 0);
        m->rows -= std::exchange(m->rows_deleted, 0);
    }
    return c.done(code);
}

namespace fake {
std::atomic<long long> terminations{0};
}

// Called from signal handlers: it takes no lock and logs nothing, it only
// counts (fake_terminations).
void GRBterminate(GRBmodel*) { terminations.fetch_add(1, std::memory_order_relaxed); }
