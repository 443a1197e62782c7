// The entry points by number: required first, then optional, in header order.
#pragma once

#include <string_view>

#include "solver_contract.h"

namespace fake {

#define FAKE_ENUM(name, ret, params) k_##name,
enum Entry : int {
    ORBEL_SOLVER_ENTRY_POINTS(FAKE_ENUM) ORBEL_SOLVER_OPTIONAL_ENTRY_POINTS(FAKE_ENUM) kEntryCount
};
#undef FAKE_ENUM

#define FAKE_NAME(name, ret, params) #name,
inline constexpr const char* kEntryNames[] = {
    ORBEL_SOLVER_ENTRY_POINTS(FAKE_NAME) ORBEL_SOLVER_OPTIONAL_ENTRY_POINTS(FAKE_NAME)};
#undef FAKE_NAME

constexpr int entry_index(std::string_view name) {
    for (int i = 0; i < kEntryCount; ++i)
        if (name == kEntryNames[i]) return i;
    return -1;
}

}  // namespace fake
