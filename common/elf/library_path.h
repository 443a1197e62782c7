// The path the system loader is handed for a library file that a user named.
// dlopen searches for a name without a '/' (LD_LIBRARY_PATH, its cache, the
// system folders), so a bare name could load a file the user never named.
// A user who names a file means that file: a path that is not absolute is
// taken against the current folder, as a relative path with a '/' already
// is, and never searched for. Self-contained, so that the wrapper's loader
// and the engine's loader of HiGHS share the rule.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>

namespace orbel::elf {

// `path` when absolute, else the current folder joined with it ("./" joined
// when the current folder cannot be read, which still keeps the loader from
// searching).
inline std::string library_path(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::unique_ptr<char, decltype(&::free)> folder(::getcwd(nullptr, 0), ::free);
    const std::string base = folder ? std::string(folder.get()) : std::string(".");
    return base + (base.ends_with('/') ? "" : "/") + path;
}

}  // namespace orbel::elf
