#include "dynamic_library.h"

#include <dlfcn.h>

#include <string>
#include <utility>

#include "elf_extent.h"
#include "library_path.h"

namespace orbel::gurobi {
namespace {

LoaderMessage last_loader_message() {
    const char* message = dlerror();
    if (message == nullptr || *message == '\0') return std::nullopt;
    return std::string(message);
}

}  // namespace

Outcome<DynamicLibrary, LoaderMessage> DynamicLibrary::open(const char* named) {
    // Only the file named is loaded, never one the loader finds by searching.
    const std::string file = elf::library_path(named);
    const char* path = file.c_str();
    // The file is measured first: one cut short would crash the loader.
    if (auto reason = elf::truncation_reason(path)) return fail(std::move(reason));
    dlerror();  // a stale message from an earlier call must not be reported as ours
    // RTLD_NOW: every symbol the library needs is bound now, so a broken
    // library fails here, at construction, not in the middle of a solve.
    // RTLD_LOCAL: its symbols stay out of the process's global namespace, where
    // they could clash with another copy of the solver (gurobipy's, say).
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return fail(last_loader_message());
    return DynamicLibrary(handle);
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

Outcome<void*, LoaderMessage> DynamicLibrary::symbol(const char* name) const {
    dlerror();
    void* address = dlsym(handle_, name);
    // A null address is of no use to a caller that will call through it, so it
    // fails too, with whatever the loader said (possibly nothing).
    if (address == nullptr) return fail(last_loader_message());
    return address;
}

}  // namespace orbel::gurobi
