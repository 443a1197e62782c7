// Values Gurobi keeps per variable or constraint that the engine stores and
// reads back but HiGHS never sees (a branching priority, a row's lazy level).
#ifndef VELARIX_HIGHS_ENGINE_STORED_VALUES_H
#define VELARIX_HIGHS_ENGINE_STORED_VALUES_H

#include <cstddef>
#include <vector>

#include "model/attributes.h"
#include "model/buffers.h"
#include "model/erase_marked.h"

namespace velarix::highs {

// Empty until a value is set, so that a model that never sets one pays
// nothing; changes wait for the update, as Gurobi's do.
template <class T>
class StoredValues {
public:
    explicit StoredValues(T fallback) : fallback_(fallback) {}

    void read(const Selection& which, T* out) const {
        for (std::size_t k = 0; k < which.size(); ++k)
            out[k] = which[k] < values_.size() ? values_[which[k]] : fallback_;
    }
    void stage(const Selection& which, const T* values) {
        reserve_more(changes_, which.size());
        for (std::size_t k = 0; k < which.size(); ++k) changes_.push_back({which[k], values[k]});
    }
    // At the update: the logged values into place for `count` elements.
    void commit(std::size_t count) {
        if (changes_.empty()) return;
        if (values_.size() < count) values_.resize(count, fallback_);
        for (const Entry& c : changes_) values_[c.index] = c.value;
        release(changes_);
    }
    void erase(const std::vector<char>& doomed) { erase_marked(values_, doomed); }
    // Whether any element holds a value other than the fallback.
    bool any() const {
        for (const T& v : values_)
            if (v != fallback_) return true;
        return false;
    }
    T at(std::size_t i) const { return i < values_.size() ? values_[i] : fallback_; }
    // Whether each of the first count elements holds a value other than the fallback.
    bool complete(std::size_t count) const {
        if (values_.size() < count) return count == 0;
        for (std::size_t i = 0; i < count; ++i)
            if (values_[i] == fallback_) return false;
        return true;
    }
    void clear() {
        release(values_);
        release(changes_);
    }

private:
    struct Entry {
        std::size_t index;
        T value;
    };
    T fallback_;
    std::vector<T> values_;
    std::vector<Entry> changes_;
};

}  // namespace velarix::highs

#endif
