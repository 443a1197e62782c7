#include "library_choice.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "binding/convert.h"
#include "binding/process_output.h"
#include "construction_hints.h"
#include "gurobi_api.h"
#include "library_location.h"
#include "messages.h"
#include "quoted_text.h"
#include "refused_libraries.h"

namespace velarix {
namespace {

using namespace orbel::gurobi;

constexpr char search_notice[] =
    "No DLL path provided, attempting to load Gurobi library from environment variables and common locations.\n";

// The interpreter's import path, where a pip-installed gurobipy would live.
std::vector<std::string> import_path() {
    std::vector<std::string> roots;
    PyObject* path = PySys_GetObject("path");  // borrowed
    if (path == nullptr || !PyList_Check(path)) return roots;
    for (Py_ssize_t i = 0; i < PyList_Size(path); ++i) {
        std::string root;
        if (raw::text(PyList_GetItem(path, i), root)) {
            roots.push_back(std::move(root));
        } else {
            PyErr_Clear();
        }
    }
    return roots;
}

// The folder of this module's own file: the engine's package is installed beside it.
std::string module_directory() {
    static const char anchor = 0;
    Dl_info info{};
    if (::dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) return {};
    const std::string file = info.dli_fname;
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

std::string real_path(const std::string& path) {
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), ::free);
    return resolved ? std::string(resolved.get()) : path;
}

std::optional<std::string> engine_library() { return engine_library_in(module_directory()); }

bool is_engine(const std::string& path) {
    const auto engine = engine_library();
    return engine && real_path(*engine) == real_path(path);
}

// The one line of ours, after the specified notice: only when the engine stands
// in for a Gurobi that did not serve, on standard error so that a program's own
// output stays its own, and never when VELARIX_GUROBI_QUIET is set (to anything
// but "" or "0").
void say_fallback(const std::string& why) {
    const char* quiet = ::getenv("VELARIX_GUROBI_QUIET");
    if (quiet != nullptr && quiet[0] != '\0' && std::string_view(quiet) != "0") return;
    write_to_descriptor(STDERR_FILENO, "Using the HiGHS engine: " + why + ".\n");
}

// Why no environment started on a library: it did not load, or it refused.
using NotStarted = std::variant<LoaderError, EnvFailure>;

Outcome<std::shared_ptr<GurobiEnv>, NotStarted> load_and_start(const std::string& path) {
    auto api = GurobiApi::load(path);
    if (!api) return fail(NotStarted(std::move(api).error()));
    auto env = GurobiEnv::create(std::move(api).value());
    if (!env) return fail(NotStarted(std::move(env).error()));
    return std::move(env).value();
}

// Raises the fatal exception for the library at `path`; `context` ends the message.
std::nullptr_t raise_not_started(const NotStarted& error, const std::string& path, const std::string& context = {}) {
    if (const auto* loader = std::get_if<LoaderError>(&error)) {
        step_failed(render(*loader) + context);
    } else {
        const auto& refused = std::get<EnvFailure>(error);
        step_failed(quoted(refused.text) + environment_hint(refused, is_engine(path)) + context);
    }
    return nullptr;
}

std::shared_ptr<GurobiEnv> start_on(const std::string& path) {
    auto env = load_and_start(path);
    return env ? std::move(env).value() : raise_not_started(env.error(), path);
}

// The fallback: the engine, because of `why`; `failure` is the message the
// search would have ended with.
std::shared_ptr<GurobiEnv> start_on_engine(const std::string& why, const std::string& failure) {
    const auto engine = engine_library();
    if (!engine) {
        raise_internal_failure(failure + engine_missing_hint(why));
        return nullptr;
    }
    auto env = load_and_start(*engine);
    if (!env) return raise_not_started(env.error(), *engine, "\n(the HiGHS engine was tried because " + why + ")");
    say_fallback(why);
    return std::move(env).value();
}

std::shared_ptr<GurobiEnv> start_on_found() {
    write_to_descriptor(STDOUT_FILENO, search_notice);
    auto located = locate_library(import_path());
    // A library named in VELARIX_GUROBI_LIBRARY is pinned, as dll_path is.
    const bool may_fall_back =
        fallback_allowed() && !(located && located.value().origin == LibrarySource::Origin::LibraryVariable);
    if (!located) {
        const std::string failure = "Failed to load Gurobi library: " + located.error();
        if (may_fall_back) return start_on_engine("no Gurobi library was found", failure);
        raise_internal_failure(failure + search_hint("no Gurobi library was found"));
        return nullptr;
    }
    const LibrarySource& source = located.value();
    auto path = resolve_library_path(source);
    if (!path) {
        const std::string why = "no Gurobi library was found under GUROBI_HOME";
        if (may_fall_back) return start_on_engine(why, step_message(quoted(path.error())));
        step_failed(quoted(path.error()) + search_hint(why));
        return nullptr;
    }

    const bool engine = is_engine(path.value());
    const std::string where(found_where(source.origin));
    const auto fall_back = [&](const EnvFailure& refused) {
        return start_on_engine("the Gurobi library " + where + " has no license for this program (error code " +
                                   std::to_string(solver_contract::kNoLicense) + ")",
                               step_message(quoted(refused.text)) + library_says(refused));
    };
    if (may_fall_back && !engine) {
        if (const auto refused = remembered_refusal(path.value())) return fall_back(*refused);
    }
    auto env = load_and_start(path.value());
    if (env) return std::move(env).value();
    // Only a license that does not serve this program is mended; every other fault is the caller's to see.
    const auto* refused = std::get_if<EnvFailure>(&env.error());
    if (may_fall_back && !engine && refused != nullptr && refused->code == solver_contract::kNoLicense) {
        remember_refusal(path.value(), *refused);
        return fall_back(*refused);
    }
    return raise_not_started(env.error(), path.value());
}

}  // namespace

std::shared_ptr<GurobiEnv> start_environment(const std::optional<std::string>& dll_path) {
    // A path given outright is loaded as it is: no notice, no search, no fallback.
    if (dll_path) return start_on(*dll_path);
    return start_on_found();
}

}  // namespace velarix
