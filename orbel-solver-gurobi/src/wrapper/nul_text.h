// Texts cross to the solver as NUL-terminated copies; a text that holds a NUL
// character cannot, and is refused with the position of the first one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orbel::gurobi {

struct InteriorNul {
    std::size_t position;
    std::string bytes;  // the whole text, as it was given
};

// The refusal of a text that cannot cross as a C string, or nothing when it
// holds no NUL character. Every text bound for the solver passes through here.
inline std::optional<InteriorNul> refuse_interior_nul(std::string_view text) {
    if (const std::size_t position = text.find('\0'); position != std::string_view::npos)
        return InteriorNul{position, std::string(text)};
    return std::nullopt;
}

}  // namespace orbel::gurobi
