#include "gurobi_api.h"

#include <string>

namespace orbel::gurobi {
namespace {

template <class Function>
bool resolve(const DynamicLibrary& library, const char* name, Function& entry, LoaderError& error) {
    auto address = library.symbol(name);
    if (!address) {
        error = LoaderError::resolving(address.error());
        return false;
    }
    // Object-to-function pointer conversion: what dlsym's contract is for.
    entry = reinterpret_cast<Function>(address.value());
    return true;
}

}  // namespace

Outcome<SharedApi, LoaderError> GurobiApi::load(std::string_view path) {
    // A trailing NUL is taken as the terminator; one anywhere else would cut the path short.
    if (!path.empty() && path.back() == '\0') path.remove_suffix(1);
    if (path.find('\0') != std::string_view::npos) {
        return fail(LoaderError{LoaderError::Kind::InteriorZeroElements, {}});
    }
    const std::string terminated(path);
    auto library = DynamicLibrary::open(terminated.c_str());
    if (!library) return fail(LoaderError::opening(library.error()));

    auto api = std::make_shared<GurobiApi>(std::move(library).value());
    LoaderError error{LoaderError::Kind::DlSymUnknown, {}};
    // Stops at the first missing entry; releasing `api` then unloads the library.
#define ORBEL_RESOLVE_ENTRY(name, result, parameters) \
    if (!resolve(api->library_, #name, api->name, error)) return fail(std::move(error));
    ORBEL_SOLVER_ENTRY_POINTS(ORBEL_RESOLVE_ENTRY)
#undef ORBEL_RESOLVE_ENTRY
#define ORBEL_RESOLVE_OPTIONAL_ENTRY(name, result, parameters) \
    if (auto address = api->library_.symbol(#name)) api->name = reinterpret_cast<decltype(api->name)>(address.value());
    ORBEL_SOLVER_OPTIONAL_ENTRY_POINTS(ORBEL_RESOLVE_OPTIONAL_ENTRY)
#undef ORBEL_RESOLVE_OPTIONAL_ENTRY
    return SharedApi(std::move(api));
}

}  // namespace orbel::gurobi
