// The engine's own arrays of plain values: the columns' and rows' fields, the
// rows that wait for an update, the names.
#ifndef VELARIX_HIGHS_ENGINE_GROWABLE_ARRAY_H
#define VELARIX_HIGHS_ENGINE_GROWABLE_ARRAY_H

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace velarix::highs {

// Raw storage for GrowableArray: small blocks from malloc, large ones mapped
// straight from the kernel and grown by remapping their pages (mremap), which
// neither copies the bytes stored nor touches them again. Large blocks ask
// for transparent huge pages where the system offers them on request.
struct Storage {
    // Returns the block (null for 0 bytes), grown or shrunk to `bytes`, or
    // throws std::bad_alloc with the old block still valid.
    static void* resize(void* block, std::size_t old_bytes, std::size_t bytes);
    static void release(void* block, std::size_t bytes) noexcept;
    // Blocks of this size and more are mapped; smaller ones cost less to copy
    // than a mapping costs in system calls.
    static constexpr std::size_t kMappedBytes = std::size_t{1} << 20;
};

// A growable array, as std::vector, for values that copy as bytes. A vector
// grown to N bytes has touched about 2N bytes of fresh pages and copied each
// value at every doubling; this one touches N bytes once. Models of a million
// rows spend more time on those pages than on anything else the engine does
// with them.
template <class T>
class GrowableArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "the values move as bytes");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    GrowableArray() = default;
    GrowableArray(const GrowableArray&) = delete;
    GrowableArray& operator=(const GrowableArray&) = delete;
    GrowableArray(GrowableArray&& other) noexcept { swap(other); }
    GrowableArray& operator=(GrowableArray&& other) noexcept {
        GrowableArray(std::move(other)).swap(*this);
        return *this;
    }
    ~GrowableArray() { Storage::release(data_, capacity_ * sizeof(T)); }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    // Throws std::bad_alloc, leaving the array as it was, when memory runs out.
    void reserve(std::size_t n) {
        if (n > capacity_) grow_to(n);
    }
    void push_back(T value) {
        if (size_ == capacity_) grow_to(std::max<std::size_t>(8, 2 * capacity_));
        data_[size_++] = value;
    }
    // [first, last) must lie outside this array: growing may move it.
    void append(const T* first, const T* last) {
        const auto n = static_cast<std::size_t>(last - first);
        if (n > capacity_ - size_) grow_to(std::max(size_ + n, 2 * capacity_));
        if (n > 0) std::copy_n(first, n, data_ + size_);
        size_ += n;
    }
    // New elements are value-initialised (zero), as a vector's are.
    void resize(std::size_t n) { resize(n, T{}); }
    void resize(std::size_t n, T value) {
        reserve(n);
        if (n > size_) std::fill(data_ + size_, data_ + n, value);
        size_ = n;
    }
    void swap(GrowableArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    void grow_to(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        data_ = static_cast<T*>(Storage::resize(data_, capacity_ * sizeof(T), n * sizeof(T)));
        capacity_ = n;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace velarix::highs

#endif
