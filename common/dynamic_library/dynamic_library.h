// Sole owner of one dlopen handle: opened once, closed when the owner goes.
// The wrapper loads the solver library with it, the engine its HiGHS; both get
// the same steps: the named file and no other, measured before the loader maps
// it, every symbol bound at once and none put in the global namespace.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace orbel {

// What the system loader said about a failure; empty when it said nothing.
using LoaderMessage = std::optional<std::string>;

class DynamicLibrary {
public:
    // Loads the file `named`. A path that is not absolute is taken in the
    // current folder (library_path.h), never searched for. On failure: what
    // the loader (or the look at the file) said.
    static std::variant<DynamicLibrary, LoaderMessage> open(const std::string& named);

    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();

    // The address of `name`; null, with `why` set to what the loader said,
    // when the library lacks it. A null address counts as lacking: a caller
    // would call through it.
    void* symbol(const char* name, LoaderMessage& why) const;

    // Sets `function` to the library's `name` and returns true; false, leaving
    // `function` as it was, when the library lacks it.
    template <class Function>
    bool resolve(const char* name, Function& function, LoaderMessage& why) const {
        void* address = symbol(name, why);
        if (address == nullptr) return false;
        // Object-to-function pointer conversion: what dlsym's contract is for.
        function = reinterpret_cast<Function>(address);
        return true;
    }

private:
    explicit DynamicLibrary(void* handle) noexcept : handle_(handle) {}
    void* handle_;
};

}  // namespace orbel
