// Running solver work with the interpreter lock released.
#pragma once

#include "python.h"

namespace velarix {

// Runs `work` without the interpreter lock, so other Python threads run
// meanwhile; the lock is taken back however `work` ends. `work` must touch no
// Python object: the wrapper's operations never do.
template <class Work>
decltype(auto) without_gil(Work&& work) {
    struct Reacquire {
        PyThreadState* state;
        ~Reacquire() { PyEval_RestoreThread(state); }
    } reacquire{PyEval_SaveThread()};
    return work();
}

}  // namespace velarix
