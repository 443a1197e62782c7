/*
 * Turns the loader's optional message into an error kind, the Unknown kind when it said nothing,
 * and renders each error as a debug-style text.
 */
#include "loader_error.h"

#include "quoted_text.h"

namespace orbel::gurobi {

LoaderError LoaderError::opening(std::optional<std::string> message) {
    if (!message) return {Kind::DlOpenUnknown, {}};
    return {Kind::DlOpen, std::move(*message)};
}

LoaderError LoaderError::resolving(std::optional<std::string> message) {
    if (!message) return {Kind::DlSymUnknown, {}};
    return {Kind::DlSym, std::move(*message)};
}

std::string LoaderError::render() const {
    switch (kind) {
        case Kind::InteriorZeroElements: return "InteriorZeroElements";
        // The message goes through quoted() inside the braces.
        case Kind::DlOpen: return "DlOpen { source: " + quoted(source) + " }";
        case Kind::DlOpenUnknown: return "DlOpenUnknown";
        case Kind::DlSym: return "DlSym { source: " + quoted(source) + " }";
        case Kind::DlSymUnknown: return "DlSymUnknown";
    }
    // Reached only for a value outside the enumerators, and gives empty text.
    return {};
}

}  // namespace orbel::gurobi
