// Ctrl-C during a solve: stops the solve, as the solver's own users expect.
//
// While optimize() runs without the interpreter lock, Python's SIGINT handler
// only sets a flag that nobody reads until the solve ends, so a long solve
// could not be stopped. For the duration of the solve, in the main thread,
// SIGINT instead asks the solver to terminate: the solve ends with the
// solver's interrupted status, its best solution stays readable, and no
// KeyboardInterrupt follows, since the signal has been answered.
#pragma once

#include <signal.h>

namespace orbel::gurobi {
class GurobiModel;
}

namespace velarix {

class SolveInterrupt {
public:
    // Takes SIGINT over when this is the main thread, SIGINT is not ignored and
    // the library can terminate a solve; otherwise changes nothing, and the
    // signal reaches Python after the solve as before. Needs the interpreter lock.
    explicit SolveInterrupt(const orbel::gurobi::GurobiModel& model);
    // Gives SIGINT back to the handler it had; runs with or without the lock.
    ~SolveInterrupt();
    SolveInterrupt(const SolveInterrupt&) = delete;
    SolveInterrupt& operator=(const SolveInterrupt&) = delete;

private:
    bool installed_ = false;
    struct sigaction previous_ {};
};

}  // namespace velarix
