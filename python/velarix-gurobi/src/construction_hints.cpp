/*
 * Builds the text that follows a failed construction step's message: the library's own words, then
 * at most one hint line. environment_hint adds a hint only for the no-license code, and which hint
 * depends on whether the refusing library is the HiGHS engine. The other two wrap a reason given
 * by the caller. Each piece starts with a newline, so callers append it straight after the step's
 * message.
 */
#include "construction_hints.h"

namespace velarix {
namespace {

// The fix for an engine that cannot load HiGHS, as docs/engine.md gives it.
constexpr char install_highs[] =
    "reinstall velarix-gurobi (pip install . builds HiGHS 1.16.1 and installs its libhighs.so beside the "
    "engine), or name a libhighs.so of HiGHS 1.16.1 or later in VELARIX_HIGHS_LIBRARY";

// This text is shared by the license hint and search_hint, so both point to the same ways of
// reaching the engine.
constexpr char use_the_engine[] =
    "to solve without a Gurobi license, use the HiGHS engine installed with this module: Model() without "
    "dll_path falls back to it when VELARIX_GUROBI_LIBRARY and VELARIX_GUROBI_NO_FALLBACK are unset, and "
    "Model(dll_path=velarix_gurobi_highs.library_path()) loads it outright";

}  // namespace

std::string library_says(const orbel::gurobi::EnvFailure& failure) {
    // With no solver message this returns an empty string, so nothing is appended.
    return failure.solver_message.empty() ? std::string() : "\nthe library says: " + failure.solver_message;
}

std::string environment_hint(const orbel::gurobi::EnvFailure& failure, bool engine) {
    std::string hint = library_says(failure);
    // Any other code gets only the library's words and no hint line.
    if (failure.code == solver_contract::kNoLicense) {
        hint += engine ? std::string("\nhint: the HiGHS engine could not load HiGHS; ") + install_highs
                       : std::string("\nhint: this library's license does not let this program start an "
                                     "environment (the license in the pip gurobipy wheel serves gurobipy alone); ") +
                             use_the_engine;
    }
    return hint;
}

std::string search_hint(const std::string& why) { return "\nhint: " + why + "; " + use_the_engine; }

std::string engine_missing_hint(const std::string& why) {
    return "\nhint: " + why +
           ", and the HiGHS engine that Model() falls back to is not installed beside this module; reinstall "
           "velarix-gurobi, which installs it";
}

}  // namespace velarix
