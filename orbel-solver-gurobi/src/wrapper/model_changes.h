// The attributes a change can set on variables and constraints, and the
// values it carries.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "letters.h"
#include "model_types.h"
#include "outcome.h"

namespace orbel::gurobi {

enum class ValueKind { Real, Character, Text };

struct SettableAttribute {
    const char* name;  // as the solver spells it
    Element element;
    ValueKind kind;
    // Character attributes: the letters taken and what each becomes for the
    // solver (letters.h); null for the others.
    const LetterMap* letters;
};

// The settable attribute of that name on `element`, matched as the solver
// matches names (without regard to case); else a refusal of `name` that
// says whether it is unknown, read-only or set on the other kind.
Outcome<const SettableAttribute*, OperationError> settable_attribute(Element element, std::string_view name);

// Every settable attribute, variables' first, for messages that list them.
std::span<const SettableAttribute> settable_attributes();

// One value per id: reals, characters or texts, by the attribute's kind.
using AttributeValues = std::variant<std::vector<double>, std::vector<char32_t>, std::vector<std::string>>;

}  // namespace orbel::gurobi
