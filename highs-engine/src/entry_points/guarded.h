// The exception barrier: no C++ exception may reach a C caller, and none may
// leave a model half-changed. Running out of memory becomes Gurobi's 10001,
// anything else its internal error.
#ifndef VELARIX_HIGHS_ENGINE_GUARDED_H
#define VELARIX_HIGHS_ENGINE_GUARDED_H

#include <new>

#include "error_codes.h"

namespace velarix::highs {

template <class F>
int guarded(F&& f) noexcept {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kInternal;
    }
}

}  // namespace velarix::highs

#endif
