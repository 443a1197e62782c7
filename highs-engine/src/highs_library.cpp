// Finds libhighs.so: the path in VELARIX_HIGHS_LIBRARY, then the highsbox
// package installed beside our own package folder, then the loader's search,
// then the highsbox the engine was built against.
#include "highs_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace velarix::highs {
namespace {

// <site-packages>/velarix_gurobi_highs/libvelarix_highs.so -> <site-packages>/highsbox/...
std::string neighbouring_highsbox() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&neighbouring_highsbox), &info) == 0 || info.dli_fname == nullptr) return {};
    std::string self = info.dli_fname;
    auto slash = self.rfind('/');
    if (slash == std::string::npos) return {};
    return self.substr(0, slash) + "/../highsbox/highs_dist/lib/libhighs.so";
}

// A library that lacks a function, or was built with another integer width, is
// not one we can drive.
std::unique_ptr<HighsApi> resolve(void* handle) {
    auto api = std::make_unique<HighsApi>();
#define VELARIX_HIGHS_RESOLVE(name)                                                        \
    api->name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                \
    if (api->name == nullptr) return nullptr;
    VELARIX_HIGHS_FUNCTIONS(VELARIX_HIGHS_RESOLVE)
#undef VELARIX_HIGHS_RESOLVE
    void* probe = api->Highs_create();
    if (probe == nullptr) return nullptr;
    const bool same_width = api->Highs_getSizeofHighsInt(probe) == static_cast<HighsInt>(sizeof(HighsInt));
    api->Highs_destroy(probe);
    return same_width ? std::move(api) : nullptr;
}

std::unique_ptr<HighsApi> load_from(const std::string& path) {
    if (path.empty()) return nullptr;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    auto api = resolve(handle);
    if (!api) dlclose(handle);
    return api;
}

}  // namespace

const HighsApi* highs_api() {
    static std::mutex mutex;
    // Never destroyed, for the models that outlive static destruction.
    static std::unique_ptr<HighsApi>& loaded = *std::make_unique<std::unique_ptr<HighsApi>>().release();
    std::lock_guard lock(mutex);
    if (loaded) return loaded.get();
    if (const char* named = std::getenv("VELARIX_HIGHS_LIBRARY"); named != nullptr && *named != '\0') {
        // A named library is the user's choice: no fallback hides a wrong one.
        loaded = load_from(named);
        return loaded.get();
    }
    // Last, the highsbox the engine was built against: it serves an environment
    // that sees another site-packages folder (a virtualenv over the system's).
    for (const std::string& candidate :
         {neighbouring_highsbox(), std::string("libhighs.so"), std::string(VELARIX_BUILT_WITH_HIGHS)}) {
        if ((loaded = load_from(candidate))) break;
    }
    return loaded.get();
}

}  // namespace velarix::highs
