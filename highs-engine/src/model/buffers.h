// Growing and freeing the engine's buffers.
#ifndef VELARIX_HIGHS_ENGINE_BUFFERS_H
#define VELARIX_HIGHS_ENGINE_BUFFERS_H

#include <algorithm>
#include <cstddef>
#include <vector>

namespace velarix::highs {

// Makes room for extra more elements ahead of a change, so that the change
// itself cannot fail halfway for want of memory. Grows geometrically, as
// push_back would.
template <class Buffer>
void reserve_more(Buffer& buffer, std::size_t extra) {
    const std::size_t needed = buffer.size() + extra;
    if (needed > buffer.capacity()) buffer.reserve(std::max(needed, 2 * buffer.capacity()));
}

// Returns a buffer's memory, not just its contents: a flushed model holds its
// data once, in HiGHS.
template <class Buffer>
void release(Buffer& buffer) {
    Buffer().swap(buffer);
}

}  // namespace velarix::highs

#endif
