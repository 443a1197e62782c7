// How failures reach Python: argument and solver errors become ordinary
// exceptions; anything else is an internal failure, raised as one fatal
// exception class that derives from BaseException so that `except Exception`
// lets it pass. Nothing may unwind into the interpreter.
#pragma once

#include <exception>
#include <new>
#include <source_location>
#include <string>
#include <string_view>

#include "python.h"

namespace velarix {

// Writes a notice (source position and message) to the process's standard
// error, then sets the fatal exception. Returns null for `return raise_...`.
PyObject* raise_internal_failure(std::string_view message,
                                 std::source_location where = std::source_location::current());

// Runs a method body; a C++ exception that escapes it becomes an exception
// here instead of unwinding through the interpreter.
template <class Body>
PyObject* boundary(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    } catch (const std::exception& error) {
        return raise_internal_failure(error.what());
    } catch (...) {
        return raise_internal_failure("unknown internal failure");
    }
}

}  // namespace velarix
