// The attributes a change can set on variables and constraints, and the
// values it carries.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model_types.h"
#include "outcome.h"

namespace orbel::gurobi {

enum class ValueKind { Real, Character, Text };

struct SettableAttribute {
    const char* name;  // as the solver spells it
    IdKind owner;
    ValueKind value;
    // Character attributes: the letters taken, and what each becomes for
    // the solver (a sense letter becomes its sign); null for the others.
    const char* letters;
    const char* solver_letters;
};

// The settable attribute of that name on elements of that kind, matched as the solver
// matches names (without regard to case); else a refusal of `name` that
// says whether it is unknown, read-only or set on the other kind.
Outcome<const SettableAttribute*, OperationError> settable_attribute(IdKind kind, std::string_view name);

// Every settable attribute, variables' first, for messages that list them.
std::span<const SettableAttribute> settable_attributes();

// One value per id: reals, characters or texts, by the attribute's kind.
using ChangeValues = std::variant<std::vector<double>, std::vector<char32_t>, std::vector<std::string>>;

}  // namespace orbel::gurobi
