/*
 * Counts an attribute's elements on a model: rows for the eight listed constraint names, matched
 * exactly and with case, and columns for any other name.
 */
#include "attributes.h"

#include <string_view>

#include "handles.h"

namespace fake {

long long element_bound(const GRBmodel& m, const char* attr) {
    static constexpr std::string_view kRowAttrs[] = {"RHS",   "Pi",       "Slack",   "DStart",
                                                     "FarkasDual", "SARHSLow", "SARHSUp", "BarPi"};
    for (std::string_view a : kRowAttrs)
        if (a == attr) return m.rows;
    return m.cols;
}

}  // namespace fake
