// HiGHS's own floor for the benchmark model: one Highs_addVars, one
// Highs_changeColsIntegralityByRange and one Highs_addRows through the C
// interface of a HiGHS shared library, from arrays prepared before the clock
// starts (row bounds made from senses and right-hand sides, row starts). Only
// those three calls are timed. The library is loaded at run time; the few
// entry points used are declared here.
//
//   highs_floor --dll-path LIBHIGHS [--n N] [--repeat K]
//
// Prints what it did and a last line  RESULT seconds=<best> peak_rss_kib=<kib>
#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "dynamic_library.h"
#include "model_arrays.h"

namespace {

using orbel::DynamicLibrary;

constexpr const char* program = "highs_floor";

// HiGHS's integer type; checked against Highs_getSizeofHighsInt at start.
using HighsInt = int;

struct HighsCalls {
    void* (*create)() = nullptr;
    void (*destroy)(void*) = nullptr;
    HighsInt (*sizeof_highs_int)(const void*) = nullptr;
    HighsInt (*set_bool_option)(void*, const char*, HighsInt) = nullptr;
    HighsInt (*add_vars)(void*, HighsInt, const double*, const double*) = nullptr;
    HighsInt (*change_integrality)(void*, HighsInt, HighsInt, const HighsInt*) = nullptr;
    HighsInt (*add_rows)(void*, HighsInt, const double*, const double*, HighsInt, const HighsInt*, const HighsInt*,
                         const double*) = nullptr;

    explicit HighsCalls(const DynamicLibrary& library) {
        resolve(library, "Highs_create", create);
        resolve(library, "Highs_destroy", destroy);
        resolve(library, "Highs_getSizeofHighsInt", sizeof_highs_int);
        resolve(library, "Highs_setBoolOptionValue", set_bool_option);
        resolve(library, "Highs_addVars", add_vars);
        resolve(library, "Highs_changeColsIntegralityByRange", change_integrality);
        resolve(library, "Highs_addRows", add_rows);
    }

private:
    template <class Function>
    static void resolve(const DynamicLibrary& library, const char* name, Function& entry) {
        orbel::LoaderMessage why;
        if (!library.resolve(name, entry, why)) bench::die(program, std::string("the library lacks ") + name);
    }
};

struct HighsDestroyer {
    const HighsCalls* calls;
    void operator()(void* highs) const { calls->destroy(highs); }
};

// The model as HiGHS takes it: row bounds instead of senses, row starts, and
// the integrality of every column.
struct HighsArrays {
    bench::ModelArrays arrays;
    std::vector<double> row_lower, row_upper;
    std::vector<HighsInt> starts, integrality;

    explicit HighsArrays(long long n) : arrays(n) {
        constexpr double infinity = std::numeric_limits<double>::infinity();
        for (long long i = 0; i < n; ++i) {
            const double rhs = arrays.rhs[i];
            row_lower.push_back(arrays.sense[i] == '<' ? -infinity : rhs);
            row_upper.push_back(arrays.sense[i] == '>' ? infinity : rhs);
            starts.push_back(static_cast<HighsInt>(bench::ModelArrays::terms_per_row * i));
            integrality.push_back(arrays.vtype[i] == 'I' ? 1 : 0);
        }
    }
};

void check(const char* entry, HighsInt status) {
    // HiGHS returns -1 for an error, 0 for ok and 1 for a warning.
    if (status < 0) bench::die(program, std::string(entry) + " returned status " + std::to_string(status));
}

double build_once(const HighsCalls& calls, const HighsArrays& data, long long n) {
    std::unique_ptr<void, HighsDestroyer> highs(calls.create(), HighsDestroyer{&calls});
    if (!highs) bench::die(program, "Highs_create returned nothing");
    calls.set_bool_option(highs.get(), "output_flag", 0);
    const auto count = static_cast<HighsInt>(n);
    const auto start = std::chrono::steady_clock::now();
    check("Highs_addVars", calls.add_vars(highs.get(), count, data.arrays.lb.data(), data.arrays.ub.data()));
    check("Highs_changeColsIntegralityByRange",
          calls.change_integrality(highs.get(), 0, count - 1, data.integrality.data()));
    check("Highs_addRows", calls.add_rows(highs.get(), count, data.row_lower.data(), data.row_upper.data(),
                                          static_cast<HighsInt>(data.arrays.cind.size()), data.starts.data(),
                                          data.arrays.cind.data(), data.arrays.cval.data()));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

}  // namespace

int main(int argc, char** argv) {
    const bench::CommonOptions options =
        bench::parse_options(program, "", argc, argv, [](auto, auto) { return false; });
    auto opened = DynamicLibrary::open(options.library);
    if (const auto* why = std::get_if<orbel::LoaderMessage>(&opened))
        bench::die(program, "cannot load " + options.library + ": " + why->value_or("unknown"));
    const HighsCalls calls(std::get<DynamicLibrary>(opened));
    {
        std::unique_ptr<void, HighsDestroyer> probe(calls.create(), HighsDestroyer{&calls});
        if (calls.sizeof_highs_int(probe.get()) != sizeof(HighsInt))
            bench::die(program, "this HiGHS build uses a 64-bit HighsInt; only 32-bit builds are supported");
    }
    std::printf("library: %s\n", options.library.c_str());
    const HighsArrays data(options.n);
    double best = std::numeric_limits<double>::infinity();
    for (int index = 0; index < options.repeat; ++index) {
        const double seconds = build_once(calls, data, options.n);
        std::printf("run %d: %.4f s\n", index + 1, seconds);
        best = std::min(best, seconds);
    }
    std::printf("RESULT seconds=%.6f peak_rss_kib=%ld\n", best, bench::peak_rss_kib());
    return 0;
}
