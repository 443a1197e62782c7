// Why the solver library could not be loaded or one of its entry points resolved.
#pragma once

#include <optional>
#include <string>

namespace orbel::gurobi {

struct LoaderError {
    enum class Kind { InteriorZeroElements, DlOpen, DlOpenUnknown, DlSym, DlSymUnknown };

    Kind kind;
    std::string source;  // the loader's own description, for DlOpen and DlSym

    static LoaderError opening(std::optional<std::string> message);
    static LoaderError resolving(std::optional<std::string> message);

    // DlOpen { source: "..." }, DlSymUnknown, InteriorZeroElements, ...
    std::string render() const;
};

}  // namespace orbel::gurobi
