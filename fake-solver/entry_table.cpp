// fake_entry_points: the fake's own list of entry points, so that tests take
// names and C signatures from the one declaration instead of copying them.
#include <string>

#include "entry_table.h"
#include "fake_solver.h"

namespace {

std::string describe_entry_points() {
    std::string out = "[";
    int index = 0;
    auto add = [&](const char* name, const char* result, const char* parameters) {
        if (index > 0) out += ',';
        const bool required = index++ < orbel_solver_required_entry_count;
        out += std::string("{\"name\":\"") + name + "\",\"required\":" + (required ? "true" : "false") +
               ",\"result\":\"" + result + "\",\"parameters\":\"" + parameters + "\"}";
    };
#define FAKE_DESCRIBE(name, result, parameters) add(#name, #result, #parameters);
    ORBEL_SOLVER_ENTRY_POINTS(FAKE_DESCRIBE)
    ORBEL_SOLVER_OPTIONAL_ENTRY_POINTS(FAKE_DESCRIBE)
#undef FAKE_DESCRIBE
    return out + "]";
}

}  // namespace

// A JSON list, one object per entry point in table order: "name", "required",
// and the C "result" type and "(parameters)" as the header declares them.
FAKE_EXPORT const char* fake_entry_points(void) {
    static const std::string described = describe_entry_points();
    return described.c_str();
}
