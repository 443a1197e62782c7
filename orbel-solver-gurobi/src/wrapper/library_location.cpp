#include "library_location.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>

namespace orbel::gurobi {
namespace {

constexpr std::array<const char*, 2> fixed_install_paths = {
    "/usr/local/gurobi1203/lib/libgurobi1203.so",
    "/opt/gurobi1203/lib/libgurobi1203.so",
};

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        unsigned code = length == 1 ? byte : byte & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not Unicode.
        static constexpr unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

bool path_exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// The current folder, or empty when it cannot be read.
std::string current_folder() {
    std::unique_ptr<char, decltype(&::free)> folder(::getcwd(nullptr, 0), ::free);
    return folder ? std::string(folder.get()) : std::string();
}

// Whether two paths name the same folder (the same file, links followed).
bool same_folder(const std::string& a, const std::string& b) {
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// `directory` joined with `name`: a separator is added unless one ends it
// already, and an empty directory leaves the name relative.
std::string join(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    if (directory.back() == '/') return directory + std::string(name);
    return directory + "/" + std::string(name);
}

// The first entry, in listing order, that is named like a solver library.
std::optional<std::string> first_library_in(const std::string& directory) {
    struct stat info;
    if (::stat(directory.c_str(), &info) != 0) return std::nullopt;
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
    if (!listing) return std::nullopt;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (is_valid_utf8(name) && is_library_file_name(name)) return join(directory, name);
    }
    return std::nullopt;
}

}  // namespace

bool is_library_file_name(std::string_view name) {
    const bool has_digit = std::any_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    return name.find("gurobi") != std::string_view::npos && name.ends_with("so") &&
           name.find("_light") == std::string_view::npos && has_digit;
}

Outcome<LibrarySource, std::string> locate_library(const std::vector<std::string>& package_roots) {
    // A library named outright wins over every search, so that a deployment (or
    // CI) can switch solver libraries without touching code. Empty means unset.
    if (const char* chosen = std::getenv(library_variable); chosen != nullptr && *chosen != '\0' && is_valid_utf8(chosen)) {
        return LibrarySource{LibrarySource::Kind::FilePath, chosen, LibrarySource::Origin::LibraryVariable};
    }
    if (const char* home = std::getenv("GUROBI_HOME"); home != nullptr && is_valid_utf8(home)) {
        return LibrarySource{LibrarySource::Kind::GurobiHome, home, LibrarySource::Origin::GurobiHome};
    }
    for (const char* path : fixed_install_paths) {
        if (path_exists(path)) return LibrarySource{LibrarySource::Kind::FilePath, path, LibrarySource::Origin::FixedPath};
    }
    // A `pip install gurobipy` puts the library in the package's .libs folder;
    // found by path so that gurobipy itself is never imported.
    // Only installed packages: absolute folders other than the current one
    // (which the import path names as "" when Python runs a command), and a
    // gurobipy folder that is a package, holding __init__.py. A gurobipy/.libs
    // folder wherever the program happens to run is never loaded.
    const std::string current = current_folder();
    for (const std::string& root : package_roots) {
        if (root.empty() || root.front() != '/' || (!current.empty() && same_folder(root, current))) continue;
        const std::string package = join(root, "gurobipy");
        if (!path_exists(join(package, "__init__.py"))) continue;
        if (auto library = first_library_in(join(package, ".libs"))) {
            return LibrarySource{LibrarySource::Kind::FilePath, std::move(*library),
                                 LibrarySource::Origin::GurobipyPackage};
        }
    }
    return fail(std::string("Failed to load Gurobi library from any source"));
}

std::string_view found_where(LibrarySource::Origin origin) {
    switch (origin) {
        case LibrarySource::Origin::LibraryVariable: return "named by VELARIX_GUROBI_LIBRARY";
        case LibrarySource::Origin::GurobiHome: return "found under GUROBI_HOME";
        case LibrarySource::Origin::FixedPath: return "found at a fixed install path";
        case LibrarySource::Origin::GurobipyPackage: return "found in the gurobipy package";
    }
    return {};
}

bool fallback_allowed() {
    const char* off = std::getenv(no_fallback_variable);
    return off == nullptr || *off == '\0';
}

std::optional<std::string> engine_library_in(const std::string& module_directory) {
    std::string library = join(join(module_directory, "velarix_gurobi_highs"), "libvelarix_highs.so");
    if (!path_exists(library)) return std::nullopt;
    return library;
}

Outcome<std::string, std::string> resolve_library_path(const LibrarySource& source) {
    if (source.kind == LibrarySource::Kind::FilePath) return source.text;
    if (auto library = first_library_in(join(source.text, "lib"))) return std::move(*library);
    return fail("Gurobi library not found at expected path: " + source.text);
}

}  // namespace orbel::gurobi
