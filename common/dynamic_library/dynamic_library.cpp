#include "dynamic_library.h"

#include <dlfcn.h>

#include <utility>

#include "elf_extent.h"
#include "library_path.h"

namespace orbel {
namespace {

LoaderMessage last_loader_message() {
    const char* message = dlerror();
    if (message == nullptr || *message == '\0') return std::nullopt;
    return std::string(message);
}

}  // namespace

std::variant<DynamicLibrary, LoaderMessage> DynamicLibrary::open(const std::string& named) {
    // Only the file named is loaded, never one the loader finds by searching.
    const std::string path = elf::library_path(named);
    // The file is measured first: one cut short would crash the loader (SIGBUS).
    if (auto reason = elf::truncation_reason(path.c_str())) return LoaderMessage(std::move(reason));
    dlerror();  // a stale message from an earlier call must not be reported as ours
    // RTLD_NOW: every symbol the library needs is bound now, so a broken
    // library fails here, not in the middle of a solve. RTLD_LOCAL: its symbols
    // stay out of the process's global namespace, where they could clash with
    // another copy of the same library (gurobipy's, say).
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return last_loader_message();
    return DynamicLibrary(handle);
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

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

void* DynamicLibrary::symbol(const char* name, LoaderMessage& why) const {
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr) why = last_loader_message();
    return address;
}

}  // namespace orbel
