// Reading a contiguous buffer (a numpy array, an array.array, a memoryview,
// a bytes-like object) in one copy, with no Python object per element.
//
// Only C-contiguous buffers in the machine's own byte order are read so:
// formats 'i', 'l' and 'q' (4 or 8 bytes) as ids, 'd' as reals. Everything
// else, bool and float32 arrays included, is left to the element-by-element
// path, so that it behaves exactly as it did before buffers were read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

}  // namespace buffer
}  // namespace velarix
