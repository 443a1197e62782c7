// Model data as Gurobi shows it: changes wait for the next update, and until
// then reads see the values the last update left.
#ifndef VELARIX_HIGHS_ENGINE_STAGED_H
#define VELARIX_HIGHS_ENGINE_STAGED_H

#include <cstddef>
#include <vector>

namespace velarix::highs {

// Returns a buffer's memory, not just its contents.
template <class T>
void release(std::vector<T>& buffer) {
    std::vector<T>().swap(buffer);
}

// Keeps the elements whose mark is 0, in order.
template <class T>
void erase_marked(std::vector<T>& values, const std::vector<char>& marks) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (i >= marks.size() || marks[i] == 0) values[kept++] = std::move(values[i]);
    values.resize(kept);
}

// One value per column or row. Elements not yet flushed by an update are
// written in place (nothing reads them); the first change to a flushed one
// copies the whole vector, and the next update installs the copy.
template <class T>
class Staged {
public:
    const std::vector<T>& now() const { return now_; }
    const T& operator[](std::size_t i) const { return now_[i]; }
    const T* data() const { return now_.data(); }
    std::size_t size() const { return now_.size(); }
    bool changed() const { return staged_; }

    void push_back(const T& value) {
        now_.push_back(value);
        if (staged_) next_.push_back(value);
    }
    void resize(std::size_t n) {
        now_.resize(n);
        if (staged_) next_.resize(n);
    }
    // The value the next update installs.
    const T& latest(std::size_t i) const { return staged_ ? next_[i] : now_[i]; }
    T& next(std::size_t i, std::size_t flushed) {
        if (!staged_ && i < flushed) {
            next_ = now_;
            staged_ = true;
        }
        return staged_ ? next_[i] : now_[i];
    }
    // Installs the staged values; true when there were any.
    bool commit() {
        if (!staged_) return false;
        now_.swap(next_);
        release(next_);
        staged_ = false;
        return true;
    }
    // After a commit: drops the marked elements.
    void erase(const std::vector<char>& marks) { erase_marked(now_, marks); }

private:
    std::vector<T> now_, next_;
    bool staged_ = false;
};

}  // namespace velarix::highs

#endif
