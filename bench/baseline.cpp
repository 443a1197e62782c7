// The floor for building the benchmark model: the same solver calls that
// velarix_gurobi makes for it, issued from C++ out of arrays prepared before
// the clock starts. Only the adding is timed (GRBaddvars per batch of
// variables, GRBaddconstr per row); environment and model set-up and teardown
// are not.
//
//   baseline --dll-path LIB [--n N] [--batch B] [--repeat K] [--log FILE]
//
// On the fake solver, --log FILE keeps the fake's call recording on and writes
// the timed calls of one run to FILE as JSON, for comparison with what
// build_model.py --log makes; otherwise recording is turned off.
// Prints what it did and a last line
//   RESULT cpp_seconds=<best> peak_rss_kib=<kib> solver_calls=<timed calls, fake only>
#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "solver_c_api.h"

namespace {

// One function-pointer type per entry point, named <Entry>_fn.
#define BENCH_FUNCTION_TYPE(name, ret, params) using name##_fn = ret(*) params;
ORBEL_SOLVER_ENTRY_POINTS(BENCH_FUNCTION_TYPE)
#undef BENCH_FUNCTION_TYPE

using fake_set_recording_fn = void (*)(int);
using fake_call_count_fn = long long (*)();
using fake_clear_log_fn = void (*)();
using fake_log_json_fn = const char* (*)();

struct Options {
    std::string dll_path;
    long long n = 1'000'000;
    long long batch = 10'000;
    int repeat = 5;
    std::string log_path;
};

[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr, "baseline: %s\nusage: baseline --dll-path LIB [--n N] [--batch B] [--repeat K] [--log FILE]\n",
                 message);
    std::exit(2);
}

long long positive_number(std::string_view option, std::string_view text) {
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value <= 0)
        usage((std::string(option) + " takes a positive integer").c_str());
    return value;
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) usage((std::string(option) + " needs a value").c_str());
        const std::string_view value = argv[++i];
        if (option == "--dll-path") options.dll_path = value;
        else if (option == "--n") options.n = positive_number(option, value);
        else if (option == "--batch") options.batch = positive_number(option, value);
        else if (option == "--repeat") options.repeat = static_cast<int>(positive_number(option, value));
        else if (option == "--log") options.log_path = value;
        else usage(("unknown option " + std::string(option)).c_str());
    }
    if (options.dll_path.empty()) usage("--dll-path is required");
    // The solver counts columns and batch sizes in a C int.
    if (options.n > std::numeric_limits<int>::max()) usage("--n must fit a C int");
    return options;
}

struct LibraryCloser {
    void operator()(void* handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

class SolverLibrary {
public:
    explicit SolverLibrary(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) {
            const char* reason = dlerror();
            std::fprintf(stderr, "baseline: cannot load %s: %s\n", path.c_str(), reason ? reason : "unknown");
            std::exit(1);
        }
    }

    template <class Function>
    Function entry(const char* name) const {
        void* symbol = dlsym(handle_.get(), name);
        if (!symbol) {
            std::fprintf(stderr, "baseline: the library lacks %s\n", name);
            std::exit(1);
        }
        return reinterpret_cast<Function>(symbol);
    }

    // Only the fake solver exports its control API.
    template <class Function>
    std::optional<Function> optional_entry(const char* name) const {
        if (void* symbol = dlsym(handle_.get(), name)) return reinterpret_cast<Function>(symbol);
        return std::nullopt;
    }

private:
    LibraryHandle handle_;
};

struct SolverCalls {
    GRBloadenv_fn loadenv;
    GRBstartenv_fn startenv;
    GRBfreeenv_fn freeenv;
    GRBnewmodel_fn newmodel;
    GRBfreemodel_fn freemodel;
    GRBaddvars_fn addvars;
    GRBaddconstr_fn addconstr;

    explicit SolverCalls(const SolverLibrary& library)
        : loadenv(library.entry<GRBloadenv_fn>("GRBloadenv")),
          startenv(library.entry<GRBstartenv_fn>("GRBstartenv")),
          freeenv(library.entry<GRBfreeenv_fn>("GRBfreeenv")),
          newmodel(library.entry<GRBnewmodel_fn>("GRBnewmodel")),
          freemodel(library.entry<GRBfreemodel_fn>("GRBfreemodel")),
          addvars(library.entry<GRBaddvars_fn>("GRBaddvars")),
          addconstr(library.entry<GRBaddconstr_fn>("GRBaddconstr")) {}
};

// The fake solver's control API; every member is empty on the real library.
struct FakeControl {
    std::optional<fake_set_recording_fn> set_recording;
    std::optional<fake_call_count_fn> call_count;
    std::optional<fake_clear_log_fn> clear_log;
    std::optional<fake_log_json_fn> log_json;

    explicit FakeControl(const SolverLibrary& library)
        : set_recording(library.optional_entry<fake_set_recording_fn>("fake_set_recording")),
          call_count(library.optional_entry<fake_call_count_fn>("fake_call_count")),
          clear_log(library.optional_entry<fake_clear_log_fn>("fake_clear_log")),
          log_json(library.optional_entry<fake_log_json_fn>("fake_log_json")) {}

    bool present() const { return set_recording && call_count && clear_log && log_json; }
};

// Texts stored back to back, NUL-terminated, with the pointer array the solver reads.
class NameArray {
public:
    NameArray(char prefix, long long count) {
        offsets_.reserve(static_cast<std::size_t>(count));
        for (long long i = 0; i < count; ++i) {
            offsets_.push_back(buffer_.size());
            buffer_.push_back(prefix);
            char digits[24];
            auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
            buffer_.append(digits, end);
            buffer_.push_back('\0');
        }
        pointers_.reserve(offsets_.size());
        for (std::size_t offset : offsets_) pointers_.push_back(buffer_.data() + offset);
    }
    char** data() { return pointers_.data(); }

private:
    std::string buffer_;
    std::vector<std::size_t> offsets_;
    std::vector<char*> pointers_;
};

// The model's data, generated the same way as build_model.py generates its lists.
struct ModelData {
    std::vector<double> lb, ub;
    std::vector<char> vtype;
    NameArray var_names;
    std::vector<int> cind;
    std::vector<double> cval;
    std::vector<char> sense;
    std::vector<double> rhs;
    NameArray constr_names;

    explicit ModelData(long long n) : var_names('x', n), constr_names('c', n) {
        const auto count = static_cast<std::size_t>(n);
        lb.assign(count, 0.0);
        ub.resize(count);
        vtype.resize(count);
        for (long long i = 0; i < n; ++i) {
            ub[i] = static_cast<double>(1 + i % 100);
            vtype[i] = i % 10 == 0 ? 'I' : 'C';
        }
        constexpr char senses[] = {'<', '>', '='};
        cind.reserve(3 * count);
        cval.reserve(3 * count);
        sense.reserve(count);
        rhs.reserve(count);
        for (long long i = 0; i < n; ++i) {
            for (long long column : {i, (i + 1) % n, (i + 7) % n}) cind.push_back(static_cast<int>(column));
            for (double value : {1.0, -2.0, 0.5}) cval.push_back(value);
            sense.push_back(senses[i % 3]);
            rhs.push_back(static_cast<double>(i % 10));
        }
    }
};

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // KiB on Linux
}

// Frees the environment and the model in reverse order of creation.
class SolverModel {
public:
    explicit SolverModel(const SolverCalls& calls) : calls_(calls) {
        if (int code = calls_.loadenv(&env_, nullptr)) fail("GRBloadenv", code);
        if (int code = calls_.startenv(env_)) fail("GRBstartenv", code);
        if (int code = calls_.newmodel(env_, &model_, "bench", 0, nullptr, nullptr, nullptr, nullptr, nullptr))
            fail("GRBnewmodel", code);
    }
    SolverModel(const SolverModel&) = delete;
    SolverModel& operator=(const SolverModel&) = delete;
    ~SolverModel() { release(); }

    GRBmodel* get() const { return model_; }

    [[noreturn]] void fail(const char* entry, int code) {
        std::fflush(stdout);
        std::fprintf(stderr, "baseline: %s returned error code %d\n", entry, code);
        release();
        std::exit(1);
    }

private:
    void release() {
        if (model_) calls_.freemodel(std::exchange(model_, nullptr));
        if (env_) calls_.freeenv(std::exchange(env_, nullptr));
    }

    const SolverCalls& calls_;
    GRBenv* env_ = nullptr;
    GRBmodel* model_ = nullptr;
};

void write_log(const std::string& path, const char* json) {
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "w"));
    if (!file || std::fputs(json, file.get()) < 0) {
        std::fprintf(stderr, "baseline: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

double build_once(const SolverCalls& calls, const FakeControl& fake, ModelData& data, const Options& options) {
    SolverModel model(calls);
    if (fake.present()) (*fake.clear_log)();
    const auto start = std::chrono::steady_clock::now();
    for (long long first = 0; first < options.n; first += options.batch) {
        const int count = static_cast<int>(std::min(options.batch, options.n - first));
        if (int code = calls.addvars(model.get(), count, 0, nullptr, nullptr, nullptr, nullptr, data.lb.data() + first,
                                     data.ub.data() + first, data.vtype.data() + first, data.var_names.data() + first))
            model.fail("GRBaddvars", code);
    }
    for (long long row = 0; row < options.n; ++row) {
        if (int code = calls.addconstr(model.get(), 3, data.cind.data() + 3 * row, data.cval.data() + 3 * row,
                                       data.sense[row], data.rhs[row], data.constr_names.data()[row]))
            model.fail("GRBaddconstr", code);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (fake.present() && !options.log_path.empty()) write_log(options.log_path, (*fake.log_json)());
    return elapsed.count();
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    const SolverLibrary library(options.dll_path);
    const SolverCalls calls(library);
    std::printf("library: %s\n", options.dll_path.c_str());
    const FakeControl fake(library);
    Options run = options;
    if (fake.present() && !options.log_path.empty()) {
        run.repeat = 1;
        std::printf("fake solver detected: recording the calls of one run into %s\n", options.log_path.c_str());
    } else if (fake.present()) {
        // The fake would otherwise log every call and every array element as JSON.
        (*fake.set_recording)(0);
        std::printf("fake solver detected: call recording turned off\n");
    } else if (!options.log_path.empty()) {
        usage("--log needs the fake solver");
    }

    ModelData data(options.n);
    double best = std::numeric_limits<double>::infinity();
    long long timed_calls = -1;
    for (int index = 0; index < run.repeat; ++index) {
        const long long before = fake.present() ? (*fake.call_count)() : 0;
        const double seconds = build_once(calls, fake, data, run);
        // Set-up takes 3 calls and teardown 2; the rest were timed.
        if (fake.present()) timed_calls = (*fake.call_count)() - before - 5;
        std::printf("run %d: %.3f s\n", index + 1, seconds);
        best = std::min(best, seconds);
    }
    std::printf("n=%lld batch=%lld: best of %d = %.3f s\n", run.n, run.batch, run.repeat, best);
    const std::string calls_text = timed_calls < 0 ? "unknown" : std::to_string(timed_calls);
    std::printf("RESULT cpp_seconds=%.6f peak_rss_kib=%ld solver_calls=%s\n", best, peak_rss_kib(),
                calls_text.c_str());
    return 0;
}
