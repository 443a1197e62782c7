// The parameters an environment holds: a fixed table of names and types.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace fake {

constexpr std::size_t kMaxStrLen = 512;  // GRB_MAX_STRLEN: size of GRBgetstrparam's buffer

// The parameter table: name, type and slot in that type's array.
enum class PType { Int, Dbl, Str };
struct ParamDef {
    const char* name;
    PType type;
    int slot;
};

struct Params {  // defaults: 0, 0.0, ""
    std::array<int, 8> ints{};
    std::array<double, 5> dbls{};
    std::array<std::string, 2> strs{};
};

// Case-insensitive, like the real library. Null if unknown or of another type.
const ParamDef* find_param(const char* name, PType type);

}  // namespace fake
