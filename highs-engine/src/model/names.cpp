/*
 * Each name is an entry that is either an offset into one shared character buffer or a packed
 * letter-and-number tag, so numbered names store no text. push_back and rename go through store.
 * Renames of flushed elements wait in renames_ until commit. erase drops marked entries and
 * repacks the buffer. find builds its map lazily, and any renaming resets it.
 */
#include "model/names.h"

#include <algorithm>
#include <cstring>

#include "model/buffers.h"
#include "model/erase_marked.h"

namespace velarix::highs {

std::uint64_t Names::compact(char letter, std::size_t number) {
    return kCompact | (std::uint64_t{static_cast<unsigned char>(letter)} << kLetterShift) | number;
}

std::uint64_t Names::store(const char* name, std::size_t number) {
    if (name == nullptr || *name == '\0') return compact(letter_, number);
    // A letter and a number written as it prints (no sign, no leading zero) reads back the same.
    const bool letter = (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
    // The number may start with 0 only when it is the whole of it: "x12" packs as 'x', 12 and "x0"
    // packs, but "x012" stays text, since it would read back as "x12".
    if (letter && name[1] >= '0' && name[1] <= '9' &&
        (name[1] != '0' || name[2] == '\0')) {
        std::uint64_t value = 0;
        const char* p = name + 1;
        // At most 14 digits are read, and 10^14 fits in the 48 number bits; a longer run stops on
        // a digit and falls through to text.
        for (; *p >= '0' && *p <= '9' && p - name <= 14; ++p) value = value * 10 + static_cast<unsigned>(*p - '0');
        if (*p == '\0') return compact(name[0], value);
    }
    const std::size_t at = chars_.size();
    chars_.append(name, name + std::strlen(name) + 1);
    return at;
}

void Names::reserve_more(std::size_t n, std::size_t bytes) {
    velarix::highs::reserve_more(entry_, n);
    velarix::highs::reserve_more(chars_, bytes);
}

void Names::push_back(const char* name) {
    entry_.push_back(store(name, made_));
    ++made_;
}

void Names::resize(std::size_t n) {
    // made_ drops by the number of entries cut, so the next default number carries on from where
    // the refused batch began.
    made_ -= entry_.size() - n;
    entry_.resize(n);
    if (indexed_ > n) indexed_ = 0;
}

void Names::rename(std::size_t i, const char* name, std::size_t flushed) {
    if (i < flushed) {
        renames_.emplace_back(i, name != nullptr ? name : "");
        return;
    }
    // The replaced text stays in chars_, counted in garbage_ until erase repacks the buffer.
    if ((entry_[i] & kCompact) == 0) garbage_ += std::strlen(chars_.data() + entry_[i]) + 1;
    entry_[i] = store(name, i);
    indexed_ = 0;
}

void Names::commit() {
    for (const auto& [i, name] : renames_) {
        if ((entry_[i] & kCompact) == 0) garbage_ += std::strlen(chars_.data() + entry_[i]) + 1;
        entry_[i] = store(name.c_str(), i);
    }
    if (!renames_.empty()) indexed_ = 0;
    release(renames_);
}

void Names::erase(const std::vector<char>& marks) {
    erase_marked(entry_, marks);
    // Rebuilt without the names of erased elements and those replaced.
    GrowableArray<char> packed;
    packed.reserve(chars_.size() - garbage_);
    for (std::uint64_t& e : entry_) {
        if ((e & kCompact) != 0) continue;
        const char* name = chars_.data() + e;
        e = packed.size();
        packed.append(name, name + std::strlen(name) + 1);
    }
    chars_.swap(packed);
    garbage_ = 0;
    indexed_ = 0;
}

const char* Names::get(std::size_t i, std::deque<std::string>& scratch) const {
    const std::uint64_t e = entry_[i];
    if ((e & kCompact) == 0) return chars_.data() + e;
    // A default name is built anew on each call; its pointer lasts as long as that scratch string.
    scratch.push_back(static_cast<char>((e >> kLetterShift) & 0xff) + std::to_string(e & kNumberMask));
    return scratch.back().c_str();
}

long Names::find(const char* name, std::size_t count) const {
    // Elements appended since the index was built leave the indexed ones as they were.
    if (indexed_ > count) indexed_ = 0;
    if (indexed_ == 0) index_.clear();
    std::deque<std::string> scratch;
    for (; indexed_ < count; ++indexed_) {
        // emplace keeps the first index for a repeated name, so find returns the lowest one.
        index_.emplace(get(indexed_, scratch), indexed_);
        scratch.clear();
    }
    const auto it = index_.find(name);
    return it == index_.end() ? -1 : static_cast<long>(it->second);
}

}  // namespace velarix::highs
