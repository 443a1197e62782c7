/*
 * Keeps names as offsets into one buffer of NUL-terminated strings whose offset 0 holds the empty
 * name, so an unnamed element costs only its offset. Renames of flushed elements wait in a list
 * until commit, and erase rebuilds the buffer without erased or replaced names.
 */
#include "names.h"

#include <cstring>

#include "staged.h"

namespace velarix::highs {

std::size_t Names::store(const char* name) {
    if (name == nullptr || *name == '\0') return 0;
    const std::size_t at = chars_.size();
    chars_.append(name, std::strlen(name) + 1);
    return at;
}

void Names::push_back(const char* name) { start_.push_back(store(name)); }

void Names::rename(std::size_t i, const char* name, std::size_t flushed) {
    if (i >= flushed) {
        // The old name's bytes count as garbage. An unnamed element adds 0, since offset 0 holds
        // an empty string.
        garbage_ += std::strlen(chars_.c_str() + start_[i]);
        start_[i] = store(name);
    } else {
        renames_.emplace_back(i, name != nullptr ? name : "");
    }
}

void Names::commit() {
    for (const auto& [i, name] : renames_) {
        garbage_ += std::strlen(chars_.c_str() + start_[i]);
        start_[i] = store(name.c_str());
    }
    release(renames_);
}

void Names::erase(const std::vector<char>& marks) {
    erase_marked(start_, marks);
    // Rebuilt without the names of erased elements and those replaced.
    std::string packed(1, '\0');
    packed.reserve(chars_.size() - garbage_);
    for (std::size_t& s : start_) {
        if (s == 0) continue;
        const char* name = chars_.c_str() + s;
        s = packed.size();
        packed.append(name, std::strlen(name) + 1);
    }
    chars_.swap(packed);
    garbage_ = 0;
}

const char* Names::get(std::size_t i, std::deque<std::string>& scratch) const {
    if (named(i)) return chars_.c_str() + start_[i];
    // A deque never moves its strings when more are pushed, so names returned earlier stay valid.
    scratch.push_back(letter_ + std::to_string(i));
    return scratch.back().c_str();
}

}  // namespace velarix::highs
