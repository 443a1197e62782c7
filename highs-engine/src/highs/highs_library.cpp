// Loads libhighs.so from one of two places and from nowhere else: the file that
// VELARIX_HIGHS_LIBRARY names, or else the libhighs.so installed beside the
// engine's own file. Never through the loader's search and never from a path of
// the machine the engine was built on: a file planted at either would run its
// code inside the caller's process.
#include "highs/highs_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>

#include "dynamic_library.h"
#include "library_path.h"

namespace velarix::highs {
namespace {

struct LoadedHighs {
    explicit LoadedHighs(orbel::DynamicLibrary opened) : library(std::move(opened)) {}
    orbel::DynamicLibrary library;
    HighsApi api;
};

std::string said(const orbel::LoaderMessage& message) {
    return message.value_or("the system loader gave no reason");
}

std::string version_text(const int (&version)[3]) {
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]);
}

// The HiGHS at `path`, or null with `why` saying what was wrong with it.
std::unique_ptr<LoadedHighs> load(const std::string& path, std::string& why) {
    auto opened = orbel::DynamicLibrary::open(path);
    if (const auto* failure = std::get_if<orbel::LoaderMessage>(&opened)) {
        why = said(*failure);
        return nullptr;
    }
    auto loaded = std::make_unique<LoadedHighs>(std::get<orbel::DynamicLibrary>(std::move(opened)));
    const orbel::DynamicLibrary& library = loaded->library;
    orbel::LoaderMessage missing;
    const std::string needed = "the engine needs HiGHS " + version_text(kOldestHighs) + " or later";
    decltype(&Highs_versionMajor) major = nullptr;
    decltype(&Highs_versionMinor) minor = nullptr;
    decltype(&Highs_versionPatch) patch = nullptr;
    if (!library.resolve("Highs_versionMajor", major, missing) ||
        !library.resolve("Highs_versionMinor", minor, missing) ||
        !library.resolve("Highs_versionPatch", patch, missing)) {
        why = "it reports no HiGHS version (" + said(missing) + "); " + needed;
        return nullptr;
    }
    const int found[3] = {static_cast<int>(major()), static_cast<int>(minor()), static_cast<int>(patch())};
    if (std::lexicographical_compare(std::begin(found), std::end(found), std::begin(kOldestHighs),
                                     std::end(kOldestHighs))) {
        why = "found HiGHS " + version_text(found) + ", but " + needed;
        return nullptr;
    }
#define VELARIX_HIGHS_RESOLVE(name)                                                                      \
    if (!library.resolve(#name, loaded->api.name, missing)) {                                            \
        why = "HiGHS " + version_text(found) + " lacks a function the engine calls (" + said(missing) + ")"; \
        return nullptr;                                                                                  \
    }
    VELARIX_HIGHS_FUNCTIONS(VELARIX_HIGHS_RESOLVE)
#undef VELARIX_HIGHS_RESOLVE
    // A library built with another integer width passes every array wrongly.
    void* probe = loaded->api.Highs_create();
    if (probe == nullptr) {
        why = "HiGHS " + version_text(found) + " could not create a solver instance";
        return nullptr;
    }
    const auto width = loaded->api.Highs_getSizeofHighsInt(probe);
    loaded->api.Highs_destroy(probe);
    if (width != static_cast<HighsInt>(sizeof(HighsInt))) {
        why = "HiGHS " + version_text(found) + " was built with " + std::to_string(width) +
              "-byte integers; the engine needs " + std::to_string(sizeof(HighsInt));
        return nullptr;
    }
    return loaded;
}

// <folder>/libvelarix_highs.so -> <folder>/libhighs.so; empty when the engine
// cannot tell where its own file is.
std::string beside_engine() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&beside_engine), &info) == 0 || info.dli_fname == nullptr) return {};
    const std::string self = info.dli_fname;
    const auto slash = self.rfind('/');
    if (slash == std::string::npos) return {};
    return self.substr(0, slash + 1) + "libhighs.so";
}

}  // namespace

const HighsApi* highs_api(std::string* why) {
    static std::mutex mutex;
    // Never freed, for the models that outlive static destruction.
    static LoadedHighs* loaded = nullptr;
    std::lock_guard lock(mutex);
    if (loaded != nullptr) return &loaded->api;

    std::string path;
    std::string where;
    if (const char* named = std::getenv(kHighsLibraryVariable); named != nullptr && *named != '\0') {
        // The user's choice: no fallback hides a wrong one. A name that is not
        // an absolute path is taken in the current folder, never searched for.
        path = orbel::elf::library_path(named);
        where = std::string(" (named by ") + kHighsLibraryVariable + ")";
    } else {
        path = beside_engine();
        where = std::string(" (beside the engine; set ") + kHighsLibraryVariable +
                " to the path of another libhighs.so)";
    }
    std::string reason = "the engine's own location is unknown";
    std::unique_ptr<LoadedHighs> fresh = path.empty() ? nullptr : load(path, reason);
    if (!fresh) {
        if (why != nullptr) *why = "HiGHS could not be loaded from " + path + where + ": " + reason;
        return nullptr;
    }
    loaded = fresh.release();
    return &loaded->api;
}

}  // namespace velarix::highs
