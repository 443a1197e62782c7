// Renders a text between double quotes, escaping what would break a one-line message.
#pragma once

#include <string>
#include <string_view>

namespace velarix {

// Backslash, double quote and control characters are escaped by a backslash
// (\t, \r, \n, \0 by name, other control characters as \u{XX}); everything else
// is copied unchanged.
std::string quoted(std::string_view text);

}  // namespace velarix
