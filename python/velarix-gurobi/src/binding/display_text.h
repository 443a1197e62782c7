// A Python str made fit for a message: every message that quotes one of the
// caller's texts (a keyword, a type's name) reads it through here.
#pragma once

#include <string>

#include "python.h"

namespace velarix {

// The text as UTF-8, characters that UTF-8 cannot hold (lone surrogates)
// escaped with backslashes; `fallback` when `object` is not a str or cannot be
// read at all. Never leaves an exception set.
std::string display_text(PyObject* object, const char* fallback);

}  // namespace velarix
