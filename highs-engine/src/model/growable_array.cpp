#include "model/growable_array.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace velarix::highs {
namespace {

bool mapped(std::size_t bytes) { return bytes >= Storage::kMappedBytes; }

// Mappings are whole huge pages long, which the kernel also places on a huge
// page's boundary, so that every page of them can be a huge one.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
std::size_t length(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

void* map(std::size_t bytes) {
    void* block = mmap(nullptr, length(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    // Advice only: where huge pages are off, or refused, the block works as is.
    (void)madvise(block, length(bytes), MADV_HUGEPAGE);
    return block;
}

}  // namespace

void* Storage::resize(void* block, std::size_t old_bytes, std::size_t bytes) {
    if (bytes == old_bytes) return block;
    if (bytes == 0) {
        release(block, old_bytes);
        return nullptr;
    }
    if (!mapped(bytes) && !mapped(old_bytes)) {
        void* grown = std::realloc(block, bytes);
        if (grown == nullptr) throw std::bad_alloc();
        return grown;
    }
    if (mapped(bytes) && mapped(old_bytes)) {
        if (length(bytes) == length(old_bytes)) return block;
        void* grown = mremap(block, length(old_bytes), length(bytes), MREMAP_MAYMOVE);
        if (grown == MAP_FAILED) throw std::bad_alloc();
        return grown;
    }
    // Across the threshold: a new block of the other kind, the bytes kept copied into it.
    void* moved = mapped(bytes) ? map(bytes) : std::malloc(bytes);
    if (moved == nullptr) throw std::bad_alloc();
    if (block != nullptr) std::memcpy(moved, block, std::min(old_bytes, bytes));
    release(block, old_bytes);
    return moved;
}

void Storage::release(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (mapped(bytes)) munmap(block, length(bytes));
    else std::free(block);
}

}  // namespace velarix::highs
