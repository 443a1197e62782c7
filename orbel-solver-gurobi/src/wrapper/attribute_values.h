// What the solver says of an attribute, and the values a read hands back.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "model_types.h"

namespace orbel::gurobi {

enum class AttributeType { Char, Int, Double, String };

struct AttributeInfo {
    AttributeType type;
    AttributeOwner owner;
};

// One model attribute's value.
using AttributeScalar = std::variant<int, double, std::string>;

// One value per variable or constraint read, in the order asked for.
using AttributeValues =
    std::variant<std::vector<int>, std::vector<double>, std::vector<char>, std::vector<std::string>>;

}  // namespace orbel::gurobi
