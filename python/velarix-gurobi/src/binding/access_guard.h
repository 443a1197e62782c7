// Per-object access state: shared by any number of readers, or held by one
// writer, in one word that changes only by compare-and-swap (released by an
// atomic store or decrement). That keeps it right without any lock of ours,
// whichever thread calls. What it catches is re-entry: Python code that runs
// while a method converts its arguments (a __float__ or __iter__) and calls
// back into the same Model, and another thread's call while a solve runs
// without the interpreter lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "method_declaration.h"
#include "python.h"

namespace velarix {

class AccessState {
public:
    // Readers counted upwards; a writer marks the word with -1.
    bool try_exclusive() noexcept {
        std::intptr_t expected = 0;
        return word_.compare_exchange_strong(expected, -1, std::memory_order_acquire);
    }
    void release_exclusive() noexcept { word_.store(0, std::memory_order_release); }

    bool try_shared() noexcept {
        std::intptr_t current = word_.load(std::memory_order_relaxed);
        do {
            if (current < 0) return false;
        } while (!word_.compare_exchange_weak(current, current + 1, std::memory_order_acquire));
        return true;
    }
    void release_shared() noexcept { word_.fetch_sub(1, std::memory_order_release); }

private:
    std::atomic<std::intptr_t> word_{0};
};

// Scoped access of the kind a method declares; on a conflict it sets the
// RuntimeError and holds nothing. Access::None takes and releases nothing.
class ScopedAccess {
public:
    ScopedAccess(AccessState& state, Access kind) noexcept : state_(state), kind_(kind), held_(take(state, kind)) {
        if (held_) return;
        PyErr_SetString(PyExc_RuntimeError,
                        kind == Access::Exclusive ? "Already borrowed" : "Already mutably borrowed");
    }
    ~ScopedAccess() {
        if (!held_) return;
        if (kind_ == Access::Exclusive) state_.release_exclusive();
        if (kind_ == Access::Shared) state_.release_shared();
    }
    ScopedAccess(const ScopedAccess&) = delete;
    ScopedAccess& operator=(const ScopedAccess&) = delete;
    explicit operator bool() const noexcept { return held_; }

private:
    static bool take(AccessState& state, Access kind) noexcept {
        switch (kind) {
            case Access::Exclusive: return state.try_exclusive();
            case Access::Shared: return state.try_shared();
            case Access::None: return true;
        }
        return false;
    }

    AccessState& state_;
    Access kind_;
    bool held_;
};

}  // namespace velarix
