// One call being served: holds the lock, checks handles, takes the injected
// code and builds the call's JSON record.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "entry_table.h"
#include "fake_solver.h"

namespace fake {

struct Chr {  // a byte logged as a one-character string (the byte value is the code point)
    char c;
};
struct Same {
    template <class T>
    const T& operator()(const T& v) const { return v; }
};
inline auto as_int = [](char c) { return static_cast<int>(static_cast<unsigned char>(c)); };
inline auto as_chr = [](char c) { return Chr{c}; };

class Call {
public:
    explicit Call(Entry e);
    State& s() { return s_; }

    // Handle arguments: logged by id, and a handle that is not live fails the call.
    GRBenv* env(const char* key, GRBenv* e) { return checked(key, e, s_.handles.live_env(e)); }
    GRBmodel* model(const char* key, GRBmodel* m) { return checked(key, m, s_.handles.live_model(m)); }
    void bad() { bad_ = true; }

    // Counts a bad handle once; true if all handles were live.
    bool handles_ok();
    // What the call must fail with before doing anything (bad handle, then injection), or 0.
    int check() { return handles_ok() ? injected_ : kNullArgument; }

    // A field: null, bool, int, long long, double, string (const char*) or Chr.
    template <class T>
    Call& f(const char* key, const T& v) {
        if (rec_) {
            key_(key);
            put(v);
        }
        return *this;
    }
    // An array of n elements, each passed through conv; null if p is NULL.
    template <class T, class Conv = Same>
    Call& arr(const char* key, const T* p, long long n, Conv conv = {}) {
        if (!rec_) return *this;
        key_(key);
        if (!p) {
            put(nullptr);
            return *this;
        }
        out_ += '[';
        for (long long i = 0; i < n; ++i) {
            if (i) out_ += ',';
            put(conv(p[i]));
        }
        out_ += ']';
        return *this;
    }
    // The id of a live object (or null).
    template <class H>
    Call& id(const char* key, const H* h) {
        return h ? f(key, h->id) : f(key, nullptr);
    }
    // "preset": what *p held on entry (null if p is NULL).
    template <class T>
    Call& preset(const T* p) {
        return p ? f("preset", *p) : f("preset", nullptr);
    }

    void finish();
    int done(int code) {
        f("result", code).finish();
        return code;
    }
    // For getters: "value" is *v on success, null on failure.
    template <class T>
    int done_value(int code, const T* v) {
        return code ? f("value", nullptr).done(code) : f("value", *v).done(code);
    }

private:
    template <class H>
    H* checked(const char* key, const H* h, H* live) {
        if (!live) bad_ = true;
        if (rec_) {
            key_(key);
            if (live) put(live->id);
            else if (long long dead = s_.handles.dead_id(h)) put(dead);
            else put(nullptr);
        }
        return live;
    }

    void key_(const char* key);
    void put(std::nullptr_t);
    void put(bool v);
    void put(int v);
    void put(long long v);
    void put(double v);
    void put(Chr v);
    void put(const char* s);
    // One byte as a JSON string character; 0x80..0xFF stand for U+0080..U+00FF.
    void put_byte(unsigned c);

    State& s_;
    std::lock_guard<std::mutex> lock_;
    bool rec_;
    bool bad_ = false, counted_ = false;
    int injected_ = 0;
    std::string out_;
};

// Attribute getters: serve what the test set, or 10005.
template <class Map, class Key, class T>
int serve(Call& c, int code, const Map& values, const Key& key, T* valueP) {
    if (!code && !valueP) code = kNullArgument;
    if (!code) {
        auto it = values.find(key);
        if (it == values.end()) code = kDataNotAvailable;
        else *valueP = it->second;
    }
    return c.done_value(code, valueP);
}

}  // namespace fake
