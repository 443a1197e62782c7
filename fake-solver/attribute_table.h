// The attributes the optional entry points know (reads in bulk and changes),
// and the words GRBgeterrormsg gives for their last failure.
#pragma once

#include "entry_table.h"

namespace fake {

struct AttrDef {
    const char* name;
    int datatype;  // 0 char, 1 int, 2 double, 3 string
    int attrtype;  // 0 model, 1 variable, 2 linear constraint
};

// The attribute of that name, matched without regard to case as the real
// library matches names; null when there is none.
const AttrDef* find_attr(const char* name);

// Records a failure's words for GRBgeterrormsg and returns its code; the
// caller's Call holds the lock that guards them.
int failed(Entry e, int code);

}  // namespace fake
