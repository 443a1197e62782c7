// Codes a test injects: the first `after` calls of an entry point work, the
// later ones fail with `code` (fake_set_result).
#pragma once

#include <array>

#include "entry_table.h"

namespace fake {

struct Injection {
    int code = 0;  // 0: none
    long long after = 0, seen = 0;
};

struct Faults {
    std::array<Injection, kEntryCount> injections{};

    // The code this call of `entry` must fail with, or 0; counts the call.
    int next(Entry entry) {
        Injection& inj = injections[entry];
        return inj.code != 0 && inj.seen++ >= inj.after ? inj.code : 0;
    }
};

}  // namespace fake
