// Variable and constraint names, packed into one buffer of NUL-terminated
// strings. An element without a name reads as Gurobi's default, a letter and
// a number: the count of elements made before it, or, for a name set empty
// later, its index then (C0, R3).
#ifndef VELARIX_HIGHS_ENGINE_NAMES_H
#define VELARIX_HIGHS_ENGINE_NAMES_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/growable_array.h"

namespace velarix::highs {

class Names {
public:
    explicit Names(char default_letter) : letter_(default_letter) {}

    std::size_t size() const { return entry_.size(); }
    // Room for n more names of `bytes` characters in all, so that adding them cannot fail halfway.
    void reserve_more(std::size_t n, std::size_t bytes);
    // Null or empty: the default name.
    void push_back(const char* name);
    // Drops the last elements (a refused batch).
    void resize(std::size_t n);
    // Renames element i now when it is not flushed yet, else at the next commit.
    void rename(std::size_t i, const char* name, std::size_t flushed);
    void commit();
    void erase(const std::vector<char>& marks);

    // The name of element i. A default name is made in `scratch`, which keeps
    // it valid for as long as the scratch strings live.
    const char* get(std::size_t i, std::deque<std::string>& scratch) const;

    // The first of elements [0, count) that reads as `name` (a default name
    // too), or -1. Built on first use and kept until the names change.
    long find(const char* name, std::size_t count) const;

private:
    // An entry is the position of a name in chars_, or, for a name that is a
    // letter and a number (every default name, and the names callers number
    // as x0, x1, ... or c0, c1, ...), kCompact with the letter and the number:
    // a model of a million such names stores no text for them.
    static constexpr std::uint64_t kCompact = std::uint64_t{1} << 63;
    static constexpr int kLetterShift = 48;
    static constexpr std::uint64_t kNumberMask = (std::uint64_t{1} << kLetterShift) - 1;
    static std::uint64_t compact(char letter, std::size_t number);
    std::uint64_t store(const char* name, std::size_t number);

    char letter_;
    GrowableArray<char> chars_;
    GrowableArray<std::uint64_t> entry_;
    std::size_t made_ = 0;     // elements made so far, the next default number
    std::size_t garbage_ = 0;  // bytes of names replaced since the last compaction
    std::vector<std::pair<std::size_t, std::string>> renames_;
    mutable std::unordered_map<std::string, std::size_t> index_;
    mutable std::size_t indexed_ = 0;  // elements index_ covers; 0 while it is stale
};

}  // namespace velarix::highs

#endif
