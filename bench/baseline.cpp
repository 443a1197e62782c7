// The C++ floor for building the benchmark model: the solver calls that
// velarix_gurobi makes for it, issued from arrays prepared before the clock
// starts, through the solver wrapper's own loader. Timed: one GRBaddvars per
// batch of variables, then the rows (one GRBaddconstr each with --rows single,
// one GRBaddconstrs per batch with --rows batch), then GRBupdatemodel, which
// makes a lazy engine hand the model to its solver. Environment and model
// set-up and teardown are not timed.
//
//   baseline --dll-path LIB [--n N] [--batch B] [--repeat K] [--rows single|batch] [--names on|off] [--log FILE]
//
// --names off passes no names (the solver names every column and row itself),
// as the module's matrix path does; with --batch N the whole model then takes
// the three calls that path makes.
//
// On the fake solver, --log FILE keeps the fake's call recording on and writes
// the timed calls of one run to FILE as JSON, for comparison with what the
// module makes; otherwise recording is turned off.
// Prints what it did and a last line
//   RESULT seconds=<best> peak_rss_kib=<kib> solver_calls=<timed calls, fake only>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "dynamic_library.h"
#include "gurobi_api.h"
#include "model_arrays.h"

namespace {

using orbel::DynamicLibrary;
using orbel::gurobi::GurobiApi;
using orbel::gurobi::SharedApi;

constexpr const char* program = "baseline";
constexpr const char* extra_usage = " [--rows single|batch] [--names on|off] [--log FILE]";

enum class RowCalls { Single, Batch };

struct Options {
    bench::CommonOptions common;
    RowCalls rows = RowCalls::Batch;
    bool names = true;
    std::string log_path;
};

Options parse(int argc, char** argv) {
    Options options;
    options.common = bench::parse_options(program, extra_usage, argc, argv, [&](auto option, auto value) {
        if (option == "--log") options.log_path = value;
        else if (option == "--names" && (value == "on" || value == "off")) options.names = value == "on";
        else if (option == "--rows" && (value == "single" || value == "batch"))
            options.rows = value == "single" ? RowCalls::Single : RowCalls::Batch;
        else return false;
        return true;
    });
    return options;
}

// The fake solver's control API, resolved from a second handle on the same
// library; absent on any other library.
class FakeControl {
public:
    explicit FakeControl(const std::string& path) {
        auto opened = DynamicLibrary::open(path);
        auto* library = std::get_if<DynamicLibrary>(&opened);
        if (library == nullptr) return;
        library_.emplace(std::move(*library));
        set_recording_ = entry<void (*)(int)>("fake_set_recording");
        call_count_ = entry<long long (*)()>("fake_call_count");
        clear_log_ = entry<void (*)()>("fake_clear_log");
        log_json_ = entry<const char* (*)()>("fake_log_json");
    }

    bool present() const { return set_recording_ && call_count_ && clear_log_ && log_json_; }
    void set_recording(bool on) const { set_recording_(on ? 1 : 0); }
    long long call_count() const { return call_count_(); }
    void clear_log() const { clear_log_(); }
    const char* log_json() const { return log_json_(); }

private:
    template <class Function>
    Function entry(const char* name) const {
        Function function = nullptr;
        orbel::LoaderMessage why;
        library_->resolve(name, function, why);
        return function;
    }

    std::optional<DynamicLibrary> library_;
    void (*set_recording_)(int) = nullptr;
    long long (*call_count_)() = nullptr;
    void (*clear_log_)() = nullptr;
    const char* (*log_json_)() = nullptr;
};

// Frees the environment and the model in reverse order of creation.
class SolverModel {
public:
    explicit SolverModel(SharedApi api) : api_(std::move(api)) {
        check("GRBloadenv", api_->GRBloadenv(&env_, nullptr));
        check("GRBstartenv", api_->GRBstartenv(env_));
        check("GRBnewmodel", api_->GRBnewmodel(env_, &model_, "bench", 0, nullptr, nullptr, nullptr, nullptr, nullptr));
    }
    SolverModel(const SolverModel&) = delete;
    SolverModel& operator=(const SolverModel&) = delete;
    ~SolverModel() { release(); }

    GRBmodel* get() const { return model_; }
    const GurobiApi& api() const { return *api_; }

    void check(const char* entry, int code) {
        if (code == 0) return;
        release();
        bench::die(program, std::string(entry) + " returned error code " + std::to_string(code));
    }

private:
    void release() {
        if (model_) api_->GRBfreemodel(std::exchange(model_, nullptr));
        if (env_) api_->GRBfreeenv(std::exchange(env_, nullptr));
    }

    SharedApi api_;
    GRBenv* env_ = nullptr;
    GRBmodel* model_ = nullptr;
};

// The arrays, names included, and the row starts of one batch (every row has
// three terms, so the starts of any batch are 0, 3, 6, ...).
struct PreparedModel {
    bench::ModelArrays arrays;
    bench::NameArray var_names;
    bench::NameArray constr_names;
    std::vector<int> batch_starts;

    PreparedModel(long long n, long long batch) : arrays(n), var_names('x', n), constr_names('c', n) {
        for (long long k = 0; k < std::min(batch, n); ++k)
            batch_starts.push_back(static_cast<int>(bench::ModelArrays::terms_per_row * k));
    }
};

double build_once(const SharedApi& api, const FakeControl& fake, PreparedModel& data, const Options& options) {
    SolverModel model(api);
    const GurobiApi& calls = model.api();
    bench::ModelArrays& a = data.arrays;
    constexpr int terms = bench::ModelArrays::terms_per_row;
    const long long n = options.common.n;
    const long long batch = options.common.batch;
    if (fake.present()) fake.clear_log();

    const auto start = std::chrono::steady_clock::now();
    for (long long first = 0; first < n; first += batch) {
        const int count = static_cast<int>(std::min(batch, n - first));
        model.check("GRBaddvars", calls.GRBaddvars(model.get(), count, 0, nullptr, nullptr, nullptr, nullptr,
                                                   a.lb.data() + first, a.ub.data() + first, a.vtype.data() + first,
                                                   options.names ? data.var_names.data() + first : nullptr));
    }
    if (options.rows == RowCalls::Single) {
        for (long long row = 0; row < n; ++row) {
            model.check("GRBaddconstr", calls.GRBaddconstr(model.get(), terms, a.cind.data() + terms * row,
                                                           a.cval.data() + terms * row, a.sense[row], a.rhs[row],
                                                           data.constr_names.data()[row]));
        }
    } else {
        for (long long first = 0; first < n; first += batch) {
            const int count = static_cast<int>(std::min(batch, n - first));
            model.check("GRBaddconstrs",
                        calls.GRBaddconstrs(model.get(), count, terms * count, data.batch_starts.data(),
                                            a.cind.data() + terms * first, a.cval.data() + terms * first,
                                            a.sense.data() + first, a.rhs.data() + first,
                                            options.names ? data.constr_names.data() + first : nullptr));
        }
    }
    model.check("GRBupdatemodel", calls.GRBupdatemodel(model.get()));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    if (fake.present() && !options.log_path.empty()) {
        struct FileCloser {
            void operator()(std::FILE* file) const { std::fclose(file); }
        };
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(options.log_path.c_str(), "w"));
        if (!file || std::fputs(fake.log_json(), file.get()) < 0)
            bench::die(program, "cannot write " + options.log_path);
    }
    return elapsed.count();
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    auto api = GurobiApi::load(options.common.library);
    if (!api) {
        const std::string& said = api.error().source;
        bench::die(program, "cannot load " + options.common.library + ": " +
                                (said.empty() ? "the file or one of its entry points is missing" : said));
    }
    const FakeControl fake(options.common.library);
    std::printf("library: %s\n", options.common.library.c_str());
    if (fake.present() && !options.log_path.empty()) {
        options.common.repeat = 1;
        std::printf("fake solver: recording the calls of one run into %s\n", options.log_path.c_str());
    } else if (fake.present()) {
        // The fake would otherwise log every call and every array element as JSON.
        fake.set_recording(false);
    } else if (!options.log_path.empty()) {
        bench::die(program, "--log needs the fake solver");
    }

    PreparedModel data(options.common.n, options.common.batch);
    double best = std::numeric_limits<double>::infinity();
    long long timed_calls = -1;
    for (int index = 0; index < options.common.repeat; ++index) {
        const long long before = fake.present() ? fake.call_count() : 0;
        const double seconds = build_once(api.value(), fake, data, options);
        // Set-up takes 3 calls and teardown 2; the rest were timed.
        if (fake.present()) timed_calls = fake.call_count() - before - 5;
        std::printf("run %d: %.4f s\n", index + 1, seconds);
        best = std::min(best, seconds);
    }
    const std::string calls_text = timed_calls < 0 ? "unknown" : std::to_string(timed_calls);
    std::printf("RESULT seconds=%.6f peak_rss_kib=%ld solver_calls=%s\n", best, bench::peak_rss_kib(),
                calls_text.c_str());
    return 0;
}
