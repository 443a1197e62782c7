#include "gurobi_api.h"

#include <string>
#include <variant>

namespace orbel::gurobi {

Outcome<SharedApi, LoaderError> GurobiApi::load(std::string_view path) {
    // A trailing NUL is taken as the terminator; one anywhere else would cut the path short.
    if (!path.empty() && path.back() == '\0') path.remove_suffix(1);
    if (path.find('\0') != std::string_view::npos) {
        return fail(LoaderError{LoaderError::Kind::InteriorZeroElements, {}});
    }
    const std::string terminated(path);
    auto opened = DynamicLibrary::open(terminated);
    if (auto* why = std::get_if<LoaderMessage>(&opened)) return fail(LoaderError::opening(std::move(*why)));

    auto api = std::make_shared<GurobiApi>(std::get<DynamicLibrary>(std::move(opened)));
    LoaderMessage why;
    // Stops at the first missing entry; releasing `api` then unloads the library.
#define ORBEL_RESOLVE_ENTRY(name, result, parameters) \
    if (!api->library_.resolve(#name, api->name, why)) return fail(LoaderError::resolving(std::move(why)));
    ORBEL_SOLVER_ENTRY_POINTS(ORBEL_RESOLVE_ENTRY)
#undef ORBEL_RESOLVE_ENTRY
    // A missing optional entry stays null.
#define ORBEL_RESOLVE_OPTIONAL_ENTRY(name, result, parameters) api->library_.resolve(#name, api->name, why);
    ORBEL_SOLVER_OPTIONAL_ENTRY_POINTS(ORBEL_RESOLVE_OPTIONAL_ENTRY)
#undef ORBEL_RESOLVE_OPTIONAL_ENTRY
    return SharedApi(std::move(api));
}

}  // namespace orbel::gurobi
