// The fake_* control API, and the state it controls.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "fake_solver.h"

namespace fake {

extern std::atomic<long long> terminations;

namespace {

// Unloading the library releases the state: a test that loads and unloads the
// fake must not strand it.
std::atomic<State*> the_state{nullptr};

__attribute__((destructor)) void release_state() { delete the_state.exchange(nullptr); }

using Lock = std::lock_guard<std::mutex>;

}  // namespace

State& state() {
    State* s = the_state.load(std::memory_order_acquire);
    if (s != nullptr) return *s;
    auto fresh = std::make_unique<State>();
    if (the_state.compare_exchange_strong(s, fresh.get(), std::memory_order_acq_rel)) return *fresh.release();
    return *s;  // another thread made it first
}

}  // namespace fake

using namespace fake;

// Clears the log, injections, attribute values, counters and id numbering; turns
// recording back on; resets every live environment's parameters to the defaults.
// Keeps live environments and models: they stay valid, keep their ids (new ids
// start again at 1, so free everything first to keep ids unique) and are counted
// by fake_live_envs/fake_live_models. Also keeps the graveyard of freed objects.
FAKE_EXPORT void fake_reset(void) {
    State& s = state();
    Lock lock(s.mu);
    s.log = CallLog{};
    s.faults = Faults{};
    s.attrs.clear();
    s.handles.reset();
    s.calls = 0;
    terminations = 0;
}

// From now on the first `after` calls of `entry` behave normally and the later
// ones return `code` with no other effect (GRBloadenv still hands back an env;
// GRBgetenv returns NULL; GRBversion, GRBfreeenv and GRBterminate ignore
// injections). code == 0 removes the injection. An unknown entry name is
// reported on stderr.
FAKE_EXPORT void fake_set_result(const char* entry, int code, int after) {
    int i = entry ? entry_index(entry) : -1;
    if (i < 0) {
        std::fprintf(stderr, "fake_set_result: unknown entry point '%s'\n", entry ? entry : "(null)");
        return;
    }
    State& s = state();
    Lock lock(s.mu);
    s.faults.injections[i] = Injection{code, code ? std::max(after, 0) : 0, 0};
}

FAKE_EXPORT void fake_set_int_attr(const char* name, int value) {
    State& s = state();
    Lock lock(s.mu);
    if (name) s.attrs.ints[name] = value;
}

FAKE_EXPORT void fake_set_dbl_attr(const char* name, double value) {
    State& s = state();
    Lock lock(s.mu);
    if (name) s.attrs.dbls[name] = value;
}

FAKE_EXPORT void fake_set_dbl_attr_element(const char* name, int element, double value) {
    State& s = state();
    Lock lock(s.mu);
    if (name) s.attrs.elements[{name, element}] = value;
}

FAKE_EXPORT void fake_clear_attrs(void) {
    State& s = state();
    Lock lock(s.mu);
    s.attrs.clear();
}

FAKE_EXPORT void fake_set_recording(int on) {
    State& s = state();
    Lock lock(s.mu);
    s.log.recording = on != 0;
}

// Valid until the next fake_log_json or fake_reset.
FAKE_EXPORT const char* fake_log_json(void) {
    State& s = state();
    Lock lock(s.mu);
    s.log.json = '[' + s.log.text + ']';
    return s.log.json.c_str();
}

FAKE_EXPORT void fake_clear_log(void) {
    State& s = state();
    Lock lock(s.mu);
    std::string().swap(s.log.text);
}

#define FAKE_COUNTER(type, name, expr) \
    FAKE_EXPORT type name(void) {      \
        State& s = state();            \
        Lock lock(s.mu);               \
        return static_cast<type>(expr); \
    }
FAKE_COUNTER(long long, fake_call_count, s.calls)
FAKE_COUNTER(int, fake_live_envs, s.handles.envs.size())
FAKE_COUNTER(int, fake_live_models, s.handles.models.size())
FAKE_COUNTER(long long, fake_envs_created, s.handles.envs_created)
FAKE_COUNTER(long long, fake_models_created, s.handles.models_created)
FAKE_COUNTER(long long, fake_envs_freed, s.handles.envs_freed)
FAKE_COUNTER(long long, fake_models_freed, s.handles.models_freed)
FAKE_COUNTER(long long, fake_bad_handles, s.handles.bad_handles)
FAKE_COUNTER(long long, fake_terminations, terminations.load())
