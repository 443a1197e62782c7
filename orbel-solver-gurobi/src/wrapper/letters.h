// The two rules by which the wrapper turns a caller's characters into the
// letters the solver takes, side by side on purpose: they differ, and each is
// what its callers were promised.
//
// Adding variables and constraints: a variable type goes to the solver as the
// low 8 bits of the character, and is known when those bits are one of the
// solver's type letters in either case; a sense is '<', '=' or '>' exactly.
//
// Setting the "VType" and "Sense" attributes of built elements: the character
// itself must be one of the letters taken, in either case (a sense also as L,
// G or E), and is mapped to the solver's letter.
#pragma once

#include <optional>
#include <string_view>

#include "model_types.h"
#include "solver_contract.h"

namespace orbel::gurobi {

// --- Adding ---------------------------------------------------------------

// The byte the solver gets for a variable type character.
constexpr char added_type_byte(char32_t character) noexcept { return static_cast<char>(character & 0xFF); }

// Whether the solver knows the type that byte stands for.
constexpr bool added_type_known(char32_t character) noexcept {
    const char byte = added_type_byte(character);
    const char upper = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
    return upper != '\0' && std::string_view(ORBEL_SOLVER_VARIABLE_TYPES).find(upper) != std::string_view::npos;
}

// The one reading of an added constraint's sense character.
constexpr std::optional<ConstraintSense> constraint_sense(char32_t character) noexcept {
    switch (character) {
        case U'<': return ConstraintSense::LessThan;
        case U'=': return ConstraintSense::EqualTo;
        case U'>': return ConstraintSense::GreaterThan;
        default: return std::nullopt;
    }
}

// --- Setting --------------------------------------------------------------

// The letters a character attribute takes, and what each becomes for the
// solver: taken[i] (in either case) becomes solver[i].
struct LetterMap {
    const char* taken;
    const char* solver;
};

inline constexpr LetterMap kTypeLetters{ORBEL_SOLVER_VARIABLE_TYPES, ORBEL_SOLVER_VARIABLE_TYPES};
// A sense letter L, G or E becomes its sign.
inline constexpr LetterMap kSenseLetters{ORBEL_SOLVER_SENSES "LGE", ORBEL_SOLVER_SENSES ORBEL_SOLVER_SENSES};

// The solver's letter for `character`, or nothing when `map` does not take it.
constexpr std::optional<char> set_letter(const LetterMap& map, char32_t character) noexcept {
    const char32_t upper = character >= U'a' && character <= U'z' ? character - U'a' + U'A' : character;
    if (upper == 0 || upper >= 0x80) return std::nullopt;
    const std::size_t at = std::string_view(map.taken).find(static_cast<char>(upper));
    if (at == std::string_view::npos) return std::nullopt;
    return map.solver[at];
}

}  // namespace orbel::gurobi
