// A fake of the Gurobi C library for tests. It exports the 30 entry points that
// the wrapper resolves (see solver_c_api.h), records every call as JSON, returns
// error codes a test injects, serves attribute values a test sets, and counts
// environments and models. A test drives it through the fake_* control API.
//
// Compiled once; CMakeLists.txt links it as libfakegurobi.so and, once per entry
// point E, as libfakegurobi_without_E.so whose linker version script leaves E out
// of the exports (the code is the same; E just isn't exported).
//
// Conventions:
//  - Handles are heap objects, logged by id: environments 1, 2, 3... and models
//    1, 2, 3... in creation order since the last fake_reset(). A model's own
//    environment (what GRBgetenv returns) takes the next environment id too.
//  - fake_live_envs() and the env created/freed counters count only environments
//    made by GRBloadenv, never a model's own environment.
//  - A call on a handle that is NULL, freed or unknown returns 10002, counts as a
//    bad handle and has no other effect. A freed object's memory is kept for the
//    next kGraveyard frees of its kind, so a stale handle is never mistaken for
//    a new object, and the log still shows its old id.
//  - Handle checks come first, then an injected code, then the call's own checks.
//  - All state is guarded by one mutex.
#include "solver_c_api.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <strings.h>  // strcasecmp

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#define FAKE_DECLARE(name, ret, params) FAKE_EXPORT ret name params;
ORBEL_SOLVER_ENTRY_POINTS(FAKE_DECLARE)
ORBEL_SOLVER_OPTIONAL_ENTRY_POINTS(FAKE_DECLARE)
#undef FAKE_DECLARE

// ---------------------------------------------------------------------------
// Objects behind the handles.

namespace {
// The parameter table: name, type and slot in that type's array.
enum class PType { Int, Dbl, Str };
struct ParamDef {
    const char* name;
    PType type;
    int slot;
};
constexpr ParamDef kParams[] = {
    {"OutputFlag", PType::Int, 0},    {"Threads", PType::Int, 1},
    {"Presolve", PType::Int, 2},      {"DualReductions", PType::Int, 3},
    {"MIPFocus", PType::Int, 4},      {"Method", PType::Int, 5},
    {"SolutionLimit", PType::Int, 6}, {"Seed", PType::Int, 7},
    {"TimeLimit", PType::Dbl, 0},     {"MIPGap", PType::Dbl, 1},
    {"FeasibilityTol", PType::Dbl, 2}, {"OptimalityTol", PType::Dbl, 3},
    {"Heuristics", PType::Dbl, 4},    {"LogFile", PType::Str, 0},
    {"ResultFile", PType::Str, 1},
};
struct Params {  // defaults: 0, 0.0, ""
    std::array<int, 8> ints{};
    std::array<double, 5> dbls{};
    std::array<std::string, 2> strs{};
};
}  // namespace

struct _GRBenv {
    long long id = 0;
    GRBmodel* owner = nullptr;  // the model this is the own environment of; null for GRBloadenv ones
    Params params;
};

struct _GRBmodel {
    long long id = 0;
    std::unique_ptr<GRBenv> env;  // the model's own environment, what GRBgetenv returns
    long long cols = 0, rows = 0;
    long long cols_deleted = 0, rows_deleted = 0;  // by GRBdelvars / GRBdelconstrs, until the next update
};

namespace {

#define FAKE_ENUM(name, ret, params) k_##name,
enum Entry : int { ORBEL_SOLVER_ENTRY_POINTS(FAKE_ENUM) ORBEL_SOLVER_OPTIONAL_ENTRY_POINTS(FAKE_ENUM) kEntryCount };
#define FAKE_NAME(name, ret, params) #name,
constexpr const char* kEntryNames[] = {ORBEL_SOLVER_ENTRY_POINTS(FAKE_NAME)
                                           ORBEL_SOLVER_OPTIONAL_ENTRY_POINTS(FAKE_NAME)};
#undef FAKE_ENUM
#undef FAKE_NAME

constexpr int entry_index(std::string_view name) {
    for (int i = 0; i < kEntryCount; ++i)
        if (name == kEntryNames[i]) return i;
    return -1;
}

constexpr int kNullArgument = 10002;  // also what a bad handle gets
constexpr int kInvalidArgument = 10003;
constexpr int kDataNotAvailable = 10005;
constexpr int kIndexOutOfRange = 10006;
constexpr int kUnknownParameter = 10007;
constexpr std::size_t kGraveyard = 4096;  // freed objects kept per kind
constexpr std::size_t kMaxStrLen = 512;   // GRB_MAX_STRLEN: size of GRBgetstrparam's buffer

struct Injection {
    int code = 0;  // 0: none
    long long after = 0, seen = 0;
};

struct State {
    std::mutex mu;
    bool recording = true;
    std::string log;       // recorded calls: JSON objects separated by commas
    std::string log_json;  // the buffer fake_log_json hands out
    std::array<Injection, kEntryCount> inject{};
    std::map<std::string, int> int_attrs;
    std::map<std::string, double> dbl_attrs;
    std::map<std::pair<std::string, int>, double> elem_attrs;
    std::unordered_map<const GRBenv*, std::unique_ptr<GRBenv>> envs;        // live GRBloadenv envs
    std::unordered_map<const GRBmodel*, std::unique_ptr<GRBmodel>> models;  // live models
    std::unordered_map<const GRBenv*, GRBmodel*> model_envs;                // live models' own envs
    std::deque<std::unique_ptr<GRBenv>> dead_envs;                          // the graveyard
    std::deque<std::unique_ptr<GRBmodel>> dead_models;
    std::unordered_map<const void*, long long> dead_ids;
    std::string last_error;  // what GRBgeterrormsg says: the last failure of a read, file or IIS call
    long long next_env = 1, next_model = 1;
    long long calls = 0, envs_created = 0, models_created = 0, envs_freed = 0, models_freed = 0,
              bad_handles = 0;
};

// Made on first use and kept while the library stays loaded, so that entry
// points called during process exit still work. Unloading the library releases
// it: a test that loads and unloads the fake must not strand its state.
std::atomic<State*> the_state{nullptr};

State& state() {
    State* s = the_state.load(std::memory_order_acquire);
    if (s != nullptr) return *s;
    auto fresh = std::make_unique<State>();
    if (the_state.compare_exchange_strong(s, fresh.get(), std::memory_order_acq_rel)) return *fresh.release();
    return *s;  // another thread made it first
}

__attribute__((destructor)) void release_state() { delete the_state.exchange(nullptr); }

GRBenv* live_env(State& s, const GRBenv* e) {
    if (auto it = s.envs.find(e); it != s.envs.end()) return it->second.get();
    if (auto it = s.model_envs.find(e); it != s.model_envs.end()) return it->second->env.get();
    return nullptr;
}

GRBmodel* live_model(State& s, const GRBmodel* m) {
    auto it = s.models.find(m);
    return it == s.models.end() ? nullptr : it->second.get();
}

GRBenv* new_env(State& s) {
    auto e = std::make_unique<GRBenv>();
    e->id = s.next_env++;
    GRBenv* p = e.get();
    s.envs.emplace(p, std::move(e));
    ++s.envs_created;
    return p;
}

// The model's own environment starts as a copy of the parameters of `from`.
GRBmodel* new_model(State& s, const GRBenv& from, int numvars) {
    auto m = std::make_unique<GRBmodel>();
    m->id = s.next_model++;
    m->cols = numvars;
    m->env = std::make_unique<GRBenv>();
    m->env->id = s.next_env++;
    m->env->owner = m.get();
    m->env->params = from.params;
    GRBmodel* p = m.get();
    s.model_envs.emplace(p->env.get(), p);
    s.models.emplace(p, std::move(m));
    ++s.models_created;
    return p;
}

void forget(State& s, const GRBenv& e) { s.dead_ids.erase(&e); }
void forget(State& s, const GRBmodel& m) {
    s.dead_ids.erase(&m);
    s.dead_ids.erase(m.env.get());
}

// Keeps a freed object's memory (with its parameters dropped) for a while.
template <class T>
void bury(State& s, std::deque<std::unique_ptr<T>>& graveyard, std::unique_ptr<T> obj) {
    graveyard.push_back(std::move(obj));
    if (graveyard.size() > kGraveyard) {
        forget(s, *graveyard.front());
        graveyard.pop_front();
    }
}

void free_env(State& s, GRBenv* e) {
    auto node = s.envs.extract(e);
    e->params = Params{};
    s.dead_ids[e] = e->id;
    bury(s, s.dead_envs, std::move(node.mapped()));
    ++s.envs_freed;
}

void free_model(State& s, GRBmodel* m) {
    s.model_envs.erase(m->env.get());
    auto node = s.models.extract(m);
    m->env->params = Params{};
    s.dead_ids[m] = m->id;
    s.dead_ids[m->env.get()] = m->env->id;
    bury(s, s.dead_models, std::move(node.mapped()));
    ++s.models_freed;
}

// Case-insensitive, like the real library. Null if unknown or of another type.
const ParamDef* find_param(const char* name, PType type) {
    if (!name) return nullptr;
    for (const ParamDef& p : kParams)
        if (strcasecmp(p.name, name) == 0) return p.type == type ? &p : nullptr;
    return nullptr;
}

// Element attributes indexed by constraint; all others are indexed by variable.
long long element_bound(const GRBmodel& m, const char* attr) {
    static constexpr std::string_view kRowAttrs[] = {"RHS",   "Pi",       "Slack",   "DStart",
                                                     "FarkasDual", "SARHSLow", "SARHSUp", "BarPi"};
    for (std::string_view a : kRowAttrs)
        if (a == attr) return m.rows;
    return m.cols;
}

// ---------------------------------------------------------------------------
// One call being served: holds the lock, checks handles, builds the JSON record.

struct Chr {  // a byte logged as a one-character string (the byte value is the code point)
    char c;
};
struct Same {
    template <class T>
    const T& operator()(const T& v) const { return v; }
};
auto as_int = [](char c) { return static_cast<int>(static_cast<unsigned char>(c)); };
auto as_chr = [](char c) { return Chr{c}; };

// Length of the valid UTF-8 sequence at p (RFC 3629), 0 if invalid.
std::size_t utf8_len(const unsigned char* p) {
    auto in = [](unsigned c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
    unsigned c = p[0];
    if (in(c, 0xC2, 0xDF)) return in(p[1], 0x80, 0xBF) ? 2 : 0;
    if (in(c, 0xE0, 0xEF)) {
        unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return in(p[1], lo, hi) && in(p[2], 0x80, 0xBF) ? 3 : 0;
    }
    if (in(c, 0xF0, 0xF4)) {
        unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return in(p[1], lo, hi) && in(p[2], 0x80, 0xBF) && in(p[3], 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

class Call {
public:
    explicit Call(Entry e) : s_(state()), lock_(s_.mu), rec_(s_.recording) {
        ++s_.calls;
        Injection& inj = s_.inject[e];
        if (inj.code != 0 && inj.seen++ >= inj.after) injected_ = inj.code;
        if (rec_) {
            out_ = "{\"fn\":\"";
            out_ += kEntryNames[e];
            out_ += '"';
        }
    }
    State& s() { return s_; }

    // Handle arguments: logged by id, and a handle that is not live fails the call.
    GRBenv* env(const char* key, GRBenv* e) { return checked(key, e, live_env(s_, e)); }
    GRBmodel* model(const char* key, GRBmodel* m) { return checked(key, m, live_model(s_, m)); }
    void bad() { bad_ = true; }

    // Counts a bad handle once; true if all handles were live.
    bool handles_ok() {
        if (bad_ && !counted_) {
            counted_ = true;
            ++s_.bad_handles;
        }
        return !bad_;
    }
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

    void finish() {
        if (!rec_) return;
        out_ += '}';
        if (!s_.log.empty()) s_.log += ',';
        s_.log += out_;
    }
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
            auto dead = h ? s_.dead_ids.find(h) : s_.dead_ids.end();
            if (live) put(live->id);
            else if (dead != s_.dead_ids.end()) put(dead->second);
            else put(nullptr);
        }
        return live;
    }

    void key_(const char* key) {
        out_ += ",\"";
        out_ += key;
        out_ += "\":";
    }
    void put(std::nullptr_t) { out_ += "null"; }
    void put(bool v) { out_ += v ? "true" : "false"; }
    void put(int v) { out_ += std::to_string(v); }
    void put(long long v) { out_ += std::to_string(v); }
    void put(double v) {
        if (std::isnan(v)) return void(out_ += "NaN");
        if (std::isinf(v)) return void(out_ += v > 0 ? "Infinity" : "-Infinity");
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
        out_.append(buf, r.ptr);
        if (!std::any_of(buf, r.ptr, [](char c) { return c == '.' || c == 'e'; })) out_ += ".0";
    }
    void put(Chr v) {
        out_ += '"';
        put_byte(static_cast<unsigned char>(v.c));
        out_ += '"';
    }
    void put(const char* s) {
        if (!s) return put(nullptr);
        out_ += '"';
        for (auto* p = reinterpret_cast<const unsigned char*>(s); *p;) {
            std::size_t n = *p >= 0x80 ? utf8_len(p) : 0;
            if (n) {
                out_.append(reinterpret_cast<const char*>(p), n);
                p += n;
            } else {
                put_byte(*p++);
            }
        }
        out_ += '"';
    }
    // One byte as a JSON string character; 0x80..0xFF stand for U+0080..U+00FF.
    void put_byte(unsigned c) {
        if (c == '"' || c == '\\') {
            out_ += '\\';
            out_ += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x80) {
            out_ += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out_ += buf;
        }
    }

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

template <class T>
int get_param(Call& c, GRBenv* e, const char* paramname, PType type, T* valueP) {
    int code = c.check();
    const ParamDef* p = find_param(paramname, type);
    if (!code && !p) code = kUnknownParameter;
    if (!code && !valueP) code = kNullArgument;
    if (!code) {
        if constexpr (std::is_same_v<T, int>) *valueP = e->params.ints[p->slot];
        else *valueP = e->params.dbls[p->slot];
    }
    return c.done_value(code, valueP);
}

template <class T>
int set_param(Call& c, GRBenv* e, const char* paramname, PType type, const T& value) {
    int code = c.check();
    const ParamDef* p = find_param(paramname, type);
    if (!code && !p) code = kUnknownParameter;
    if constexpr (std::is_same_v<T, const char*>) {
        if (!code && !value) code = kNullArgument;
        if (!code) e->params.strs[p->slot] = value;
    } else if constexpr (std::is_same_v<T, int>) {
        if (!code) e->params.ints[p->slot] = value;
    } else {
        if (!code) e->params.dbls[p->slot] = value;
    }
    return c.done(code);
}

}  // namespace

// ---------------------------------------------------------------------------
// The 30 entry points (C linkage and visibility come from the declarations above).

void GRBversion(int* major, int* minor, int* technical) {
    Call c(k_GRBversion);
    if (major) *major = 14;
    if (minor) *minor = 0;
    if (technical) *technical = 0;
    c.f("result", nullptr).finish();
}

int GRBstartenv(GRBenv* env) {
    Call c(k_GRBstartenv);
    c.env("env", env);
    return c.done(c.check());
}

int GRBloadenv(GRBenv** envP, const char* logfilename) {
    Call c(k_GRBloadenv);
    c.f("logfilename", logfilename);
    if (!envP) return c.f("envP_was_null", nullptr).f("env", nullptr).done(kNullArgument);
    c.f("envP_was_null", *envP == nullptr);
    *envP = new_env(c.s());  // even when the call fails, like the real library
    return c.id("env", *envP).done(c.check());
}

void GRBfreeenv(GRBenv* env) {
    Call c(k_GRBfreeenv);
    GRBenv* e = c.env("env", env);
    if (e && e->owner) c.bad();  // a model's own environment goes with its model
    bool ok = c.handles_ok();
    if (ok) free_env(c.s(), e);
    c.f("freed", ok).f("result", nullptr).finish();
}

GRBenv* GRBgetenv(GRBmodel* model) {
    Call c(k_GRBgetenv);
    GRBmodel* m = c.model("model", model);
    GRBenv* e = c.check() ? nullptr : m->env.get();
    c.id("result", e).finish();
    return e;
}

int GRBnewmodel(GRBenv* env, GRBmodel** modelP, const char* name, int numvars, double* obj,
                double* lb, double* ub, char* vtype, char** varnames) {
    Call c(k_GRBnewmodel);
    GRBenv* e = c.env("env", env);
    c.f("name", name).f("numvars", numvars).arr("obj", obj, numvars).arr("lb", lb, numvars);
    c.arr("ub", ub, numvars).arr("vtype", vtype, numvars, as_int).arr("varnames", varnames, numvars);
    int code = c.check();
    if (!code && !modelP) code = kNullArgument;
    if (!code && numvars < 0) code = kInvalidArgument;
    GRBmodel* m = code ? nullptr : new_model(c.s(), *e, numvars);
    if (modelP) *modelP = m;
    return c.id("model", m).id("model_env", m ? m->env.get() : nullptr).done(code);
}

int GRBfreemodel(GRBmodel* model) {
    Call c(k_GRBfreemodel);
    GRBmodel* m = c.model("model", model);
    int code = c.check();
    if (!code) free_model(c.s(), m);
    return c.done(code);
}

int GRBaddvar(GRBmodel* model, int numnz, int* vind, double* vval, double obj, double lb,
              double ub, char vtype, const char* varname) {
    Call c(k_GRBaddvar);
    GRBmodel* m = c.model("model", model);
    c.f("numnz", numnz).arr("vind", vind, numnz).arr("vval", vval, numnz).f("obj", obj);
    c.f("lb", lb).f("ub", ub).f("vtype", as_int(vtype)).f("varname", varname);
    int code = c.check();
    if (!code && numnz < 0) code = kInvalidArgument;
    if (!code) m->cols += 1;
    return c.done(code);
}

int GRBaddvars(GRBmodel* model, int numvars, int numnz, int* vbeg, int* vind, double* vval,
               double* obj, double* lb, double* ub, char* vtype, char** varnames) {
    Call c(k_GRBaddvars);
    GRBmodel* m = c.model("model", model);
    c.f("numvars", numvars).f("numnz", numnz).arr("vbeg", vbeg, numvars).arr("vind", vind, numnz);
    c.arr("vval", vval, numnz).arr("obj", obj, numvars).arr("lb", lb, numvars).arr("ub", ub, numvars);
    c.arr("vtype", vtype, numvars, as_int).arr("varnames", varnames, numvars);
    int code = c.check();
    if (!code && (numvars < 0 || numnz < 0)) code = kInvalidArgument;
    if (!code) m->cols += numvars;
    return c.done(code);
}

int GRBaddconstr(GRBmodel* model, int numnz, int* cind, double* cval, char sense, double rhs,
                 const char* constrname) {
    Call c(k_GRBaddconstr);
    GRBmodel* m = c.model("model", model);
    c.f("numnz", numnz).arr("cind", cind, numnz).arr("cval", cval, numnz).f("sense", Chr{sense});
    c.f("rhs", rhs).f("constrname", constrname);
    int code = c.check();
    if (!code && numnz < 0) code = kInvalidArgument;
    if (!code && numnz > 0 && (!cind || !cval)) code = kNullArgument;
    for (int i = 0; !code && i < numnz; ++i)
        if (cind[i] < 0 || cind[i] >= m->cols) code = kIndexOutOfRange;
    if (!code) m->rows += 1;
    return c.done(code);
}

int GRBaddconstrs(GRBmodel* model, int numconstrs, int numnz, int* cbeg, int* cind, double* cval,
                  char* sense, double* rhs, char** constrnames) {
    Call c(k_GRBaddconstrs);
    GRBmodel* m = c.model("model", model);
    c.f("numconstrs", numconstrs).f("numnz", numnz).arr("cbeg", cbeg, numconstrs);
    c.arr("cind", cind, numnz).arr("cval", cval, numnz).arr("sense", sense, numconstrs, as_chr);
    c.arr("rhs", rhs, numconstrs).arr("constrnames", constrnames, numconstrs);
    int code = c.check();
    if (!code && (numconstrs < 0 || numnz < 0)) code = kInvalidArgument;
    if (!code) m->rows += numconstrs;
    return c.done(code);
}

int GRBgetintattr(GRBmodel* model, const char* attrname, int* valueP) {
    Call c(k_GRBgetintattr);
    c.model("model", model);
    c.f("attrname", attrname).preset(valueP);
    int code = c.check();
    if (!code && !attrname) code = kNullArgument;
    return serve(c, code, c.s().int_attrs, attrname ? attrname : "", valueP);
}

int GRBsetintattr(GRBmodel* model, const char* attrname, int newvalue) {
    Call c(k_GRBsetintattr);
    c.model("model", model);
    c.f("attrname", attrname).f("newvalue", newvalue);
    return c.done(c.check());
}

int GRBgetdblattr(GRBmodel* model, const char* attrname, double* valueP) {
    Call c(k_GRBgetdblattr);
    c.model("model", model);
    c.f("attrname", attrname).preset(valueP);
    int code = c.check();
    if (!code && !attrname) code = kNullArgument;
    return serve(c, code, c.s().dbl_attrs, attrname ? attrname : "", valueP);
}

int GRBsetdblattr(GRBmodel* model, const char* attrname, double newvalue) {
    Call c(k_GRBsetdblattr);
    c.model("model", model);
    c.f("attrname", attrname).f("newvalue", newvalue);
    return c.done(c.check());
}

// Fills the elements the test set with fake_set_dbl_attr_element; leaves the others.
int GRBgetdblattrarray(GRBmodel* model, const char* attrname, int first, int len, double* values) {
    Call c(k_GRBgetdblattrarray);
    GRBmodel* m = c.model("model", model);
    c.f("attrname", attrname).f("first", first).f("len", len);
    int code = c.check();
    if (!code && (!attrname || (len > 0 && !values))) code = kNullArgument;
    if (!code && len < 0) code = kInvalidArgument;
    if (!code && (first < 0 || first + static_cast<long long>(len) > element_bound(*m, attrname)))
        code = kIndexOutOfRange;
    for (int i = 0; !code && i < len; ++i) {
        auto it = c.s().elem_attrs.find({attrname, first + i});
        if (it != c.s().elem_attrs.end()) values[i] = it->second;
    }
    return c.done(code);
}

int GRBgetstrattr(GRBmodel* model, const char* attrname, char** valueP) {
    Call c(k_GRBgetstrattr);
    c.model("model", model);
    c.f("attrname", attrname);
    int code = c.check();
    if (!code && !valueP) code = kNullArgument;
    static char empty[] = "";
    if (!code) *valueP = empty;  // string attributes are always ""
    return c.done(code);
}

int GRBsetstrattr(GRBmodel* model, const char* attrname, const char* newvalue) {
    Call c(k_GRBsetstrattr);
    c.model("model", model);
    c.f("attrname", attrname).f("newvalue", newvalue);
    return c.done(c.check());
}

int GRBoptimize(GRBmodel* model) {
    Call c(k_GRBoptimize);
    c.model("model", model);
    return c.done(c.check());
}

int GRBgetdblparam(GRBenv* env, const char* paramname, double* valueP) {
    Call c(k_GRBgetdblparam);
    GRBenv* e = c.env("env", env);
    c.f("paramname", paramname).preset(valueP);
    return get_param(c, e, paramname, PType::Dbl, valueP);
}

int GRBgetintparam(GRBenv* env, const char* paramname, int* valueP) {
    Call c(k_GRBgetintparam);
    GRBenv* e = c.env("env", env);
    c.f("paramname", paramname).preset(valueP);
    return get_param(c, e, paramname, PType::Int, valueP);
}

// Copies the value into valueP, which must hold GRB_MAX_STRLEN (512) bytes.
int GRBgetstrparam(GRBenv* env, const char* paramname, char* valueP) {
    Call c(k_GRBgetstrparam);
    GRBenv* e = c.env("env", env);
    c.f("paramname", paramname);
    int code = c.check();
    const ParamDef* p = find_param(paramname, PType::Str);
    if (!code && !p) code = kUnknownParameter;
    if (!code && !valueP) code = kNullArgument;
    const char* value = valueP;
    if (!code) {
        const std::string& v = e->params.strs[p->slot];
        std::size_t n = std::min(v.size(), kMaxStrLen - 1);
        std::memcpy(valueP, v.data(), n);
        valueP[n] = '\0';
    }
    return c.done_value(code, &value);
}

int GRBsetdblparam(GRBenv* env, const char* paramname, double value) {
    Call c(k_GRBsetdblparam);
    GRBenv* e = c.env("env", env);
    c.f("paramname", paramname).f("value", value);
    return set_param(c, e, paramname, PType::Dbl, value);
}

int GRBsetintparam(GRBenv* env, const char* paramname, int value) {
    Call c(k_GRBsetintparam);
    GRBenv* e = c.env("env", env);
    c.f("paramname", paramname).f("value", value);
    return set_param(c, e, paramname, PType::Int, value);
}

int GRBsetstrparam(GRBenv* env, const char* paramname, const char* value) {
    Call c(k_GRBsetstrparam);
    GRBenv* e = c.env("env", env);
    c.f("paramname", paramname).f("value", value);
    return set_param(c, e, paramname, PType::Str, value);
}

// Recorded only: stores nothing and accepts any name.
int GRBsetparam(GRBenv* env, const char* paramname, const char* value) {
    Call c(k_GRBsetparam);
    c.env("env", env);
    c.f("paramname", paramname).f("value", value);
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

int GRBgetdblattrelement(GRBmodel* model, const char* attrname, int element, double* valueP) {
    Call c(k_GRBgetdblattrelement);
    GRBmodel* m = c.model("model", model);
    c.f("attrname", attrname).f("element", element).preset(valueP);
    int code = c.check();
    if (!code && !attrname) code = kNullArgument;
    if (!code && (element < 0 || element >= element_bound(*m, attrname))) code = kIndexOutOfRange;
    return serve(c, code, c.s().elem_attrs, std::pair<std::string, int>(attrname ? attrname : "", element),
                 valueP);
}

// The setters check names and indices as the getters do: the real library
// refuses an element past the model's end with 10006.
int GRBsetdblattrelement(GRBmodel* model, const char* attrname, int element, double newvalue) {
    Call c(k_GRBsetdblattrelement);
    GRBmodel* m = c.model("model", model);
    c.f("attrname", attrname).f("element", element).f("newvalue", newvalue);
    int code = c.check();
    if (!code && !attrname) code = kNullArgument;
    if (!code && (element < 0 || element >= element_bound(*m, attrname))) code = kIndexOutOfRange;
    return c.done(code);
}

int GRBsetdblattrarray(GRBmodel* model, const char* attrname, int first, int len,
                       double* newvalues) {
    Call c(k_GRBsetdblattrarray);
    GRBmodel* m = c.model("model", model);
    c.f("attrname", attrname).f("first", first).f("len", len).arr("newvalues", newvalues, len);
    int code = c.check();
    if (!code && (!attrname || (len > 0 && !newvalues))) code = kNullArgument;
    if (!code && len < 0) code = kInvalidArgument;
    if (!code && (first < 0 || first + static_cast<long long>(len) > element_bound(*m, attrname)))
        code = kIndexOutOfRange;
    return c.done(code);
}

// ---------------------------------------------------------------------------
// The optional entry points: stopping a solve, attribute reads in bulk, the
// infeasible subsystem and model files.
//
// Attributes are those of a small table (names matched without regard to
// case, as the real library matches them). Element values come from
// fake_set_dbl_attr_element, whatever the type (an int or char attribute
// takes the value's integer part): an attribute of which no element was set
// has no data (10005), and the elements not set read 0. Text attributes read
// "<attribute><index>". A failure's words (GRBgeterrormsg) name the entry
// point and the code.

namespace {

struct AttrDef {
    const char* name;
    int datatype;  // 0 char, 1 int, 2 double, 3 string
    int attrtype;  // 0 model, 1 variable, 2 linear constraint
};
constexpr AttrDef kAttrs[] = {
    {"Status", 1, 0},     {"ObjVal", 2, 0},       {"ObjBound", 2, 0},  {"MIPGap", 2, 0},    {"Runtime", 2, 0},
    {"SolCount", 1, 0},   {"NodeCount", 2, 0},    {"IterCount", 2, 0}, {"BarIterCount", 1, 0},
    {"NumVars", 1, 0},    {"NumConstrs", 1, 0},   {"NumNZs", 1, 0},    {"NumIntVars", 1, 0},
    {"NumBinVars", 1, 0}, {"IsMIP", 1, 0},        {"ModelSense", 1, 0}, {"ObjCon", 2, 0},
    {"ModelName", 3, 0},  {"X", 2, 1},            {"RC", 2, 1},        {"LB", 2, 1},        {"UB", 2, 1},
    {"Obj", 2, 1},        {"VType", 0, 1},        {"VarName", 3, 1},   {"Start", 2, 1},     {"IISLB", 1, 1},
    {"IISUB", 1, 1},      {"Pi", 2, 2},           {"Slack", 2, 2},     {"RHS", 2, 2},       {"Sense", 0, 2},
    {"ConstrName", 3, 2}, {"IISConstr", 1, 2},    {"SOSType", 1, 3},
};

const AttrDef* find_attr(const char* name) {
    if (!name) return nullptr;
    for (const AttrDef& a : kAttrs)
        if (strcasecmp(a.name, name) == 0) return &a;
    return nullptr;
}

// Records the failure's words and returns its code.
int failed(Call& c, Entry e, int code) {
    if (code) c.s().last_error = std::string(kEntryNames[e]) + " failed with code " + std::to_string(code);
    return code;
}

// The checks every bulk read makes, in the order the real library makes them;
// `count` elements at `first` or at `ind`.
int check_read(Call& c, GRBmodel* m, const char* attrname, int datatype, int first, int len, const int* ind,
               const void* values) {
    int code = c.check();
    const AttrDef* a = find_attr(attrname);
    if (!code && !attrname) code = kNullArgument;
    if (!code && !a) code = 10004;  // unknown attribute
    if (!code && (a->datatype != datatype || a->attrtype == 0)) code = kInvalidArgument;
    if (!code && (len < 0 || (len > 0 && !values))) code = kInvalidArgument;
    const long long bound = code ? 0 : (a->attrtype == 2 ? m->rows : m->cols);
    for (int i = 0; !code && i < len; ++i) {
        const long long index = ind ? ind[i] : static_cast<long long>(first) + i;
        if (index < 0 || index >= bound) code = kIndexOutOfRange;
    }
    if (!code && datatype != 3) {
        bool any = false;
        for (const auto& [key, value] : c.s().elem_attrs) any = any || strcasecmp(key.first.c_str(), a->name) == 0;
        if (!any) code = kDataNotAvailable;
    }
    return code;
}

// The value of element `index` of attribute `attrname` (a known one).
double element_value(State& s, const char* attrname, int index) {
    const char* name = find_attr(attrname)->name;
    auto it = s.elem_attrs.find({name, index});
    return it == s.elem_attrs.end() ? 0.0 : it->second;
}

// The texts handed out by the string reads: they stay valid until the next read.
std::deque<std::string>& text_store() {
    static std::deque<std::string> texts;
    return texts;
}

template <class T>
int read_elements(Entry e, GRBmodel* model, const char* attrname, int datatype, int first, int len, int* ind,
                  T* values) {
    Call c(e);
    GRBmodel* m = c.model("model", model);
    c.f("attrname", attrname).f("len", len);
    if (ind) c.arr("ind", ind, len);
    else c.f("first", first);
    int code = check_read(c, m, attrname, datatype, first, len, ind, values);
    if (!code && datatype == 3) text_store().clear();
    for (int i = 0; !code && i < len; ++i) {
        const int index = ind ? ind[i] : first + i;
        if constexpr (std::is_same_v<T, char*>) {
            text_store().push_back(find_attr(attrname)->name + std::to_string(index));
            values[i] = text_store().back().data();
        } else {
            values[i] = static_cast<T>(element_value(c.s(), attrname, index));
        }
    }
    return c.done(failed(c, e, code));
}

// Writes `text` to `path`; false when the file cannot be written.
bool write_text(const char* path, const std::string& text) {
    FILE* file = std::fopen(path, "w");
    if (!file) return false;
    const bool whole = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && whole;
}

}  // namespace

// Stops nothing: no fake solve runs long enough.
void GRBterminate(GRBmodel* model) {
    Call c(k_GRBterminate);
    c.model("model", model);
    c.f("result", nullptr).finish();
}

int GRBgetattrinfo(GRBmodel* model, const char* attrname, int* datatypeP, int* attrtypeP, int* settableP) {
    Call c(k_GRBgetattrinfo);
    c.model("model", model);
    c.f("attrname", attrname);
    int code = c.check();
    const AttrDef* a = find_attr(attrname);
    if (!code && !a) code = 10004;
    if (!code) {
        if (datatypeP) *datatypeP = a->datatype;
        if (attrtypeP) *attrtypeP = a->attrtype;
        if (settableP) *settableP = 0;
    }
    return c.done(failed(c, k_GRBgetattrinfo, code));
}

int GRBgetintattrarray(GRBmodel* model, const char* attrname, int first, int len, int* values) {
    return read_elements(k_GRBgetintattrarray, model, attrname, 1, first, len, nullptr, values);
}
int GRBgetintattrlist(GRBmodel* model, const char* attrname, int len, int* ind, int* values) {
    return read_elements(k_GRBgetintattrlist, model, attrname, 1, 0, len, ind, values);
}
int GRBgetdblattrlist(GRBmodel* model, const char* attrname, int len, int* ind, double* values) {
    return read_elements(k_GRBgetdblattrlist, model, attrname, 2, 0, len, ind, values);
}
int GRBgetcharattrarray(GRBmodel* model, const char* attrname, int first, int len, char* values) {
    return read_elements(k_GRBgetcharattrarray, model, attrname, 0, first, len, nullptr, values);
}
int GRBgetcharattrlist(GRBmodel* model, const char* attrname, int len, int* ind, char* values) {
    return read_elements(k_GRBgetcharattrlist, model, attrname, 0, 0, len, ind, values);
}
int GRBgetstrattrarray(GRBmodel* model, const char* attrname, int first, int len, char** values) {
    return read_elements(k_GRBgetstrattrarray, model, attrname, 3, first, len, nullptr, values);
}
int GRBgetstrattrlist(GRBmodel* model, const char* attrname, int len, int* ind, char** values) {
    return read_elements(k_GRBgetstrattrlist, model, attrname, 3, 0, len, ind, values);
}

int GRBcomputeIIS(GRBmodel* model) {
    Call c(k_GRBcomputeIIS);
    c.model("model", model);
    return c.done(failed(c, k_GRBcomputeIIS, c.check()));
}

// Writes "fake model <cols> <rows>"; an injected code leaves a partial file
// behind, as a write that fails half-way would.
int GRBwrite(GRBmodel* model, const char* filename) {
    Call c(k_GRBwrite);
    GRBmodel* m = c.model("model", model);
    c.f("filename", filename);
    int code = c.check();
    if (!filename && !code) code = kNullArgument;
    if (code && c.handles_ok() && filename) write_text(filename, "fake mo");
    if (!code && !write_text(filename, "fake model " + std::to_string(m->cols) + " " + std::to_string(m->rows) + "\n"))
        code = 10013;
    return c.done(failed(c, k_GRBwrite, code));
}

// Reads what GRBwrite writes; any other content is refused with 10012.
int GRBreadmodel(GRBenv* env, const char* filename, GRBmodel** modelP) {
    Call c(k_GRBreadmodel);
    GRBenv* e = c.env("env", env);
    c.f("filename", filename);
    int code = c.check();
    if (!code && (!filename || !modelP)) code = kNullArgument;
    long long cols = 0, rows = 0;
    if (!code) {
        FILE* file = std::fopen(filename, "r");
        if (!file || std::fscanf(file, "fake model %lld %lld", &cols, &rows) != 2) code = 10012;
        if (file) std::fclose(file);
    }
    GRBmodel* m = code ? nullptr : new_model(c.s(), *e, static_cast<int>(cols));
    if (m) m->rows = rows;
    if (modelP) *modelP = m;
    return c.id("model", m).done(failed(c, k_GRBreadmodel, code));
}

const char* GRBgeterrormsg(GRBenv* env) {
    Call c(k_GRBgeterrormsg);
    c.env("env", env);
    const char* words = c.handles_ok() ? c.s().last_error.c_str() : "";
    c.f("result", words).finish();
    return words;
}

// ---------------------------------------------------------------------------
// The optional entry points that change a built model: attribute lists,
// coefficients, deletions. Checked as the reads are (attribute, type,
// indices); values set here are what the reads then give. Deletions count
// until the next GRBupdatemodel, which takes them off the model's size.

namespace {

template <class T, class Conv = Same>
int set_elements(Entry e, GRBmodel* model, const char* attrname, int datatype, int len, int* ind, T* values,
                 Conv conv = {}) {
    Call c(e);
    GRBmodel* m = c.model("model", model);
    c.f("attrname", attrname).f("len", len).arr("ind", ind, len).arr("newvalues", values, len, conv);
    int code = c.check();
    const AttrDef* a = find_attr(attrname);
    if (!code && (!attrname || (len > 0 && (!ind || !values)))) code = kNullArgument;
    if (!code && !a) code = 10004;
    if (!code && (a->datatype != datatype || a->attrtype == 0 || len < 0)) code = kInvalidArgument;
    const long long bound = code ? 0 : (a->attrtype == 2 ? m->rows : m->cols);
    for (int i = 0; !code && i < len; ++i)
        if (ind[i] < 0 || ind[i] >= bound) code = kIndexOutOfRange;
    if constexpr (!std::is_same_v<T, char*>) {
        for (int i = 0; !code && i < len; ++i) c.s().elem_attrs[{a->name, ind[i]}] = static_cast<double>(values[i]);
    }
    return c.done(failed(c, e, code));
}

int delete_elements(Entry e, GRBmodel* model, int numdel, int* ind, bool columns) {
    Call c(e);
    GRBmodel* m = c.model("model", model);
    c.f("numdel", numdel).arr("ind", ind, numdel);
    int code = c.check();
    if (!code && (numdel < 0 || (numdel > 0 && !ind))) code = kInvalidArgument;
    const long long bound = code ? 0 : (columns ? m->cols : m->rows);
    for (int i = 0; !code && i < numdel; ++i)
        if (ind[i] < 0 || ind[i] >= bound) code = kIndexOutOfRange;
    if (!code) (columns ? m->cols_deleted : m->rows_deleted) += numdel;
    return c.done(failed(c, e, code));
}

}  // namespace

int GRBsetdblattrlist(GRBmodel* model, const char* attrname, int len, int* ind, double* newvalues) {
    return set_elements(k_GRBsetdblattrlist, model, attrname, 2, len, ind, newvalues);
}
int GRBsetcharattrlist(GRBmodel* model, const char* attrname, int len, int* ind, char* newvalues) {
    return set_elements(k_GRBsetcharattrlist, model, attrname, 0, len, ind, newvalues, as_chr);
}
int GRBsetstrattrlist(GRBmodel* model, const char* attrname, int len, int* ind, char** newvalues) {
    return set_elements(k_GRBsetstrattrlist, model, attrname, 3, len, ind, newvalues);
}

int GRBchgcoeffs(GRBmodel* model, int cnt, int* cind, int* vind, double* val) {
    Call c(k_GRBchgcoeffs);
    GRBmodel* m = c.model("model", model);
    c.f("cnt", cnt).arr("cind", cind, cnt).arr("vind", vind, cnt).arr("val", val, cnt);
    int code = c.check();
    if (!code && (cnt < 0 || (cnt > 0 && (!cind || !vind || !val)))) code = kInvalidArgument;
    for (int i = 0; !code && i < cnt; ++i)
        if (cind[i] < 0 || cind[i] >= m->rows || vind[i] < 0 || vind[i] >= m->cols) code = kIndexOutOfRange;
    return c.done(failed(c, k_GRBchgcoeffs, code));
}

int GRBdelvars(GRBmodel* model, int numdel, int* ind) {
    return delete_elements(k_GRBdelvars, model, numdel, ind, true);
}
int GRBdelconstrs(GRBmodel* model, int numdel, int* ind) {
    return delete_elements(k_GRBdelconstrs, model, numdel, ind, false);
}

// ---------------------------------------------------------------------------
// Control API.

namespace {
using Lock = std::lock_guard<std::mutex>;
}

// Clears the log, injections, attribute values, counters and id numbering; turns
// recording back on; resets every live environment's parameters to the defaults.
// Keeps live environments and models: they stay valid, keep their ids (new ids
// start again at 1, so free everything first to keep ids unique) and are counted
// by fake_live_envs/fake_live_models. Also keeps the graveyard of freed objects.
FAKE_EXPORT void fake_reset(void) {
    State& s = state();
    Lock lock(s.mu);
    s.recording = true;
    std::string().swap(s.log);
    std::string().swap(s.log_json);
    s.inject = {};
    s.int_attrs.clear();
    s.dbl_attrs.clear();
    s.elem_attrs.clear();
    s.last_error.clear();
    for (auto& [p, e] : s.envs) e->params = Params{};
    for (auto& [p, m] : s.models) m->env->params = Params{};
    s.next_env = s.next_model = 1;
    s.calls = s.envs_created = s.models_created = s.envs_freed = s.models_freed = s.bad_handles = 0;
}

// From now on the first `after` calls of `entry` behave normally and the later
// ones return `code` with no other effect (GRBloadenv still hands back an env;
// GRBgetenv returns NULL; GRBversion and GRBfreeenv ignore injections).
// code == 0 removes the injection. An unknown entry name is reported on stderr.
FAKE_EXPORT void fake_set_result(const char* entry, int code, int after) {
    int i = entry ? entry_index(entry) : -1;
    if (i < 0) {
        std::fprintf(stderr, "fake_set_result: unknown entry point '%s'\n", entry ? entry : "(null)");
        return;
    }
    State& s = state();
    Lock lock(s.mu);
    s.inject[i] = Injection{code, code ? std::max(after, 0) : 0, 0};
}

FAKE_EXPORT void fake_set_int_attr(const char* name, int value) {
    State& s = state();
    Lock lock(s.mu);
    if (name) s.int_attrs[name] = value;
}

FAKE_EXPORT void fake_set_dbl_attr(const char* name, double value) {
    State& s = state();
    Lock lock(s.mu);
    if (name) s.dbl_attrs[name] = value;
}

FAKE_EXPORT void fake_set_dbl_attr_element(const char* name, int element, double value) {
    State& s = state();
    Lock lock(s.mu);
    if (name) s.elem_attrs[{name, element}] = value;
}

FAKE_EXPORT void fake_clear_attrs(void) {
    State& s = state();
    Lock lock(s.mu);
    s.int_attrs.clear();
    s.dbl_attrs.clear();
    s.elem_attrs.clear();
}

FAKE_EXPORT void fake_set_recording(int on) {
    State& s = state();
    Lock lock(s.mu);
    s.recording = on != 0;
}

// Valid until the next fake_log_json or fake_reset.
FAKE_EXPORT const char* fake_log_json(void) {
    State& s = state();
    Lock lock(s.mu);
    s.log_json = '[' + s.log + ']';
    return s.log_json.c_str();
}

FAKE_EXPORT void fake_clear_log(void) {
    State& s = state();
    Lock lock(s.mu);
    std::string().swap(s.log);
}

#define FAKE_COUNTER(type, name, expr) \
    FAKE_EXPORT type name(void) {      \
        State& s = state();            \
        Lock lock(s.mu);               \
        return static_cast<type>(expr); \
    }
FAKE_COUNTER(long long, fake_call_count, s.calls)
FAKE_COUNTER(int, fake_live_envs, s.envs.size())
FAKE_COUNTER(int, fake_live_models, s.models.size())
FAKE_COUNTER(long long, fake_envs_created, s.envs_created)
FAKE_COUNTER(long long, fake_models_created, s.models_created)
FAKE_COUNTER(long long, fake_envs_freed, s.envs_freed)
FAKE_COUNTER(long long, fake_models_freed, s.models_freed)
FAKE_COUNTER(long long, fake_bad_handles, s.bad_handles)
