// Why the solver library could not be loaded or one of its entry points resolved.
#pragma once

#include <optional>
#include <string>

namespace orbel::gurobi {

struct LoaderError {
    enum class Kind {
        InteriorZeroElements,  // the path holds a NUL before its end
        DlOpen,                // the loader refused the file, and said why
        DlOpenUnknown,         // ... and said nothing
        DlSym,                 // an entry point did not resolve, and the loader said why
        DlSymUnknown,          // ... and said nothing
    };

    Kind kind;
    std::string source;  // the loader's own description, for DlOpen and DlSym

    static LoaderError opening(std::optional<std::string> message) {
        if (!message) return {Kind::DlOpenUnknown, {}};
        return {Kind::DlOpen, std::move(*message)};
    }
    static LoaderError resolving(std::optional<std::string> message) {
        if (!message) return {Kind::DlSymUnknown, {}};
        return {Kind::DlSym, std::move(*message)};
    }
};

}  // namespace orbel::gurobi
