// Texts cross to the solver as NUL-terminated copies; a text that holds a NUL
// character cannot, and is refused with the position of the first one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "outcome.h"

namespace orbel::gurobi {

struct InteriorNul {
    std::size_t position;
    std::string bytes;

    // "interior NUL character at position P in the text of bytes B0, B1, ..."
    std::string render() const;
};

// The text unchanged when it holds no NUL character (std::string keeps the
// terminator), else the first NUL's position.
Outcome<std::string, InteriorNul> nul_terminated(std::string text);

// Position of the first NUL character, or npos.
inline std::size_t find_nul(std::string_view text) { return text.find('\0'); }

}  // namespace orbel::gurobi
