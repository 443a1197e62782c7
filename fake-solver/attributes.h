// Attribute values a test sets for the getters to serve (fake_set_*_attr).
#pragma once

#include <map>
#include <string>
#include <utility>

#include "solver_contract.h"

namespace fake {

struct AttributeValues {
    std::map<std::string, int> ints;
    std::map<std::string, double> dbls;
    std::map<std::pair<std::string, int>, double> elements;

    void clear() {
        ints.clear();
        dbls.clear();
        elements.clear();
    }
};

// How many elements an attribute has on `m`: rows for the constraint
// attributes, columns for every other.
long long element_bound(const GRBmodel& m, const char* attr);

}  // namespace fake
