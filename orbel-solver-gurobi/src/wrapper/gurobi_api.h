// The loaded solver library, its resolved entry points (solver_contract.h) and the optional ones it has. Immutable once
// built and shared by reference count: the library stays loaded while any
// environment or model made through it lives.
#pragma once

#include <memory>
#include <string_view>

#include "dynamic_library.h"
#include "loader_error.h"
#include "outcome.h"
#include "solver_contract.h"

namespace orbel::gurobi {

class GurobiApi {
public:
    // Loads the file at `path` and resolves every entry point in table order;
    // on any failure nothing stays loaded. Optional entries are looked up last
    // and never fail the load.
    static Outcome<std::shared_ptr<const GurobiApi>, LoaderError> load(std::string_view path);

#define ORBEL_DECLARE_ENTRY(name, result, parameters) result(*name) parameters = nullptr;
    ORBEL_SOLVER_ENTRY_POINTS(ORBEL_DECLARE_ENTRY)
    // Null when the library does not export them.
    ORBEL_SOLVER_OPTIONAL_ENTRY_POINTS(ORBEL_DECLARE_ENTRY)
#undef ORBEL_DECLARE_ENTRY

    explicit GurobiApi(DynamicLibrary library) : library_(std::move(library)) {}

private:
    DynamicLibrary library_;
};

using SharedApi = std::shared_ptr<const GurobiApi>;

}  // namespace orbel::gurobi
