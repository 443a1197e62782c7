// What the solver says of an attribute, and the values a read hands back.
#pragma once

#include <cstddef>
#include <optional>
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
using ElementValues =
    std::variant<std::vector<int>, std::vector<double>, std::vector<char>, std::vector<std::string>>;

// The elements a bulk read covers: solver indices 0 to count - 1, or those listed.
struct BulkSelection {
    std::size_t count = 0;
    std::optional<std::vector<int>> indices;
};

}  // namespace orbel::gurobi
