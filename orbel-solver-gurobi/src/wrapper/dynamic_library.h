// Sole owner of one dlopen handle: opened once, closed when the owner goes.
#pragma once

#include <optional>
#include <string>

#include "outcome.h"

namespace orbel::gurobi {

// What the system loader said about a failure; empty when it said nothing.
using LoaderMessage = std::optional<std::string>;

class DynamicLibrary {
public:
    // Loads the file at `path`; a path that is not absolute is taken in the
    // current folder (library_path.h), never searched for.
    static Outcome<DynamicLibrary, LoaderMessage> open(const char* path);

    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();

    Outcome<void*, LoaderMessage> symbol(const char* name) const;

private:
    explicit DynamicLibrary(void* handle) noexcept : handle_(handle) {}
    void* handle_;
};

}  // namespace orbel::gurobi
