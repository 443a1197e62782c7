// Default names "<prefix><n>", "<prefix><n + 1>", ... for a batch: each step
// adds one to the decimal digits in place, which mostly touches the last
// digit, where writing every number anew costs a division per digit.
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace orbel::gurobi {

class NumberedName {
public:
    NumberedName(std::string_view prefix, std::uint64_t first) : text_(prefix), prefix_(prefix.size()) {
        // Room for the longest number now: next() then never allocates, so a
        // batch cannot fail for memory between two rows the solver took.
        text_.reserve(prefix_ + std::numeric_limits<std::uint64_t>::digits10 + 1);
        char digits[24];
        text_.append(digits, std::to_chars(digits, digits + sizeof digits, first).ptr);
    }

    std::string_view view() const noexcept { return text_; }
    const char* c_str() const noexcept { return text_.c_str(); }

    void next() noexcept {
        for (std::size_t i = text_.size(); i-- > prefix_;) {
            if (text_[i] != '9') {
                ++text_[i];
                return;
            }
            text_[i] = '0';
        }
        text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(prefix_), '1');  // 99 -> 100
    }

private:
    std::string text_;
    std::size_t prefix_;
};

}  // namespace orbel::gurobi
