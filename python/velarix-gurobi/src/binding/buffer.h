// Reading a contiguous buffer (a numpy array, an array.array, a memoryview,
// a bytes-like object) in one copy, with no Python object per element.
//
// Only C-contiguous buffers in the machine's own byte order are read so:
// formats 'i', 'l' and 'q' (4 or 8 bytes) as ids, 'd' as reals, 4-byte
// one-character strings as characters. Everything
// else, bool and float32 arrays included, is left to the element-by-element
// path, so that it behaves exactly as it did before buffers were read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "py_ref.h"
#include "python.h"

namespace velarix {

class Converter;

namespace buffer {

enum class Read {
    Appended,       // the values were appended to `out`
    NotApplicable,  // not a buffer of the wanted kind: read it element by element
    Failed,         // an exception is set and `out` is as it was
};

// Rows and columns of a 2-D buffer; a 1-D buffer has `rows` entries and 1 column.
struct Shape {
    std::size_t rows = 0;
    std::size_t columns = 1;
};

// Appends every element of a `dimensions`-D buffer of reals, row after row.
Read append_reals(PyObject* object, int dimensions, std::vector<double>& out, Shape& shape);

// The same for ids; a negative id raises what `converter` raises for it as an int.
Read append_ids(const Converter& converter, PyObject* object, int dimensions, std::vector<std::uint64_t>& out,
                Shape& shape);

// Ids read as the solver's 32-bit columns, checked as they are read: a
// negative id raises what `converter` raises for it as an int; an id at or
// past `limit` is appended as 0 and, if the first such, kept in `past_limit`.
Read append_columns(const Converter& converter, PyObject* object, int dimensions, std::uint64_t limit,
                    std::vector<int>& out, std::optional<std::uint64_t>& past_limit, Shape& shape);

// A 1-D buffer of one-character strings (a numpy 'U1' array): one code point
// each. An empty string (code point 0) raises what reading it as a character
// raises.
Read append_code_points(PyObject* object, std::vector<char32_t>& out);

// A caller's array that a read fills in place (an `out=` argument): a
// writable, C-contiguous, one-dimensional buffer of native float64.
class RealsOut {
public:
    // Nothing, with a TypeError set (unprefixed), for anything else.
    static std::optional<RealsOut> open(PyObject* object);
    std::size_t size() const noexcept { return size_; }
    // Copies exactly size() values in, in one copy; false with an exception set.
    bool fill(const std::vector<double>& values) const;

private:
    RealsOut(PyRef view, std::size_t size) noexcept : view_(std::move(view)), size_(size) {}
    PyRef view_;
    std::size_t size_;
};

}  // namespace buffer
}  // namespace velarix
