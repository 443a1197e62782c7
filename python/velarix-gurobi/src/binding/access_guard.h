// Per-object access state: shared by any number of readers, or held by one
// writer. It guards against re-entry from Python code that runs while a
// method converts its arguments (a __float__ or __iter__ that calls back into
// the same Model); the interpreter lock already serialises threads.
#pragma once

#include <atomic>
#include <cstdint>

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

// Scoped access; on a conflict it sets the RuntimeError and holds nothing.
class ExclusiveAccess {
public:
    explicit ExclusiveAccess(AccessState& state) noexcept : state_(state), held_(state.try_exclusive()) {
        if (!held_) PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
    }
    ~ExclusiveAccess() {
        if (held_) state_.release_exclusive();
    }
    ExclusiveAccess(const ExclusiveAccess&) = delete;
    ExclusiveAccess& operator=(const ExclusiveAccess&) = delete;
    explicit operator bool() const noexcept { return held_; }

private:
    AccessState& state_;
    bool held_;
};

class SharedAccess {
public:
    explicit SharedAccess(AccessState& state) noexcept : state_(state), held_(state.try_shared()) {
        if (!held_) PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
    }
    ~SharedAccess() {
        if (held_) state_.release_shared();
    }
    SharedAccess(const SharedAccess&) = delete;
    SharedAccess& operator=(const SharedAccess&) = delete;
    explicit operator bool() const noexcept { return held_; }

private:
    AccessState& state_;
    bool held_;
};

}  // namespace velarix
