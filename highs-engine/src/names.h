// Variable and constraint names, packed into one buffer of NUL-terminated
// strings. An element without a name reads as Gurobi's default, a letter and
// its current index (C0, R3).
#ifndef VELARIX_HIGHS_ENGINE_NAMES_H
#define VELARIX_HIGHS_ENGINE_NAMES_H

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace velarix::highs {

class Names {
public:
    explicit Names(char default_letter) : letter_(default_letter) {}

    std::size_t size() const { return start_.size(); }
    // Null or empty: the default name.
    void push_back(const char* name);
    void resize(std::size_t n) { start_.resize(n); }
    // Renames element i now when it is not flushed yet, else at the next commit.
    void rename(std::size_t i, const char* name, std::size_t flushed);
    void commit();
    void erase(const std::vector<char>& marks);

    // The name of element i. A default name is made in `scratch`, which keeps
    // it valid for as long as the scratch strings live.
    const char* get(std::size_t i, std::deque<std::string>& scratch) const;
    // True when element i has a name of its own.
    bool named(std::size_t i) const { return chars_[start_[i]] != '\0'; }

private:
    std::size_t store(const char* name);

    char letter_;
    std::string chars_{std::string(1, '\0')};  // position 0: the empty name
    std::vector<std::size_t> start_;
    std::size_t garbage_ = 0;  // bytes of names replaced since the last compaction
    std::vector<std::pair<std::size_t, std::string>> renames_;
};

}  // namespace velarix::highs

#endif
