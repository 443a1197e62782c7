// The benchmark model as ready arrays, generated exactly as model_data.py
// generates it for the Python side, and the option parsing and reporting that
// the two C++ floors share.
#pragma once

#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Texts stored back to back, NUL-terminated, with the pointer array the solver reads.
class NameArray {
public:
    NameArray(char prefix, long long count) {
        std::vector<std::size_t> offsets;
        offsets.reserve(static_cast<std::size_t>(count));
        for (long long i = 0; i < count; ++i) {
            offsets.push_back(buffer_.size());
            buffer_.push_back(prefix);
            char digits[24];
            auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
            buffer_.append(digits, end);
            buffer_.push_back('\0');
        }
        pointers_.reserve(offsets.size());
        for (std::size_t offset : offsets) pointers_.push_back(buffer_.data() + offset);
    }
    char** data() { return pointers_.data(); }

private:
    std::string buffer_;
    std::vector<char*> pointers_;
};

// N variables (lb 0, ub 1 + i % 100, type I for every tenth, else C) and N rows
// x[i] - 2 x[(i+1)%N] + 0.5 x[(i+7)%N]  <sense>  i % 10, senses <, >, = in turn.
struct ModelArrays {
    static constexpr int terms_per_row = 3;

    std::vector<double> lb, ub;
    std::vector<char> vtype;
    std::vector<int> cind;
    std::vector<double> cval;
    std::vector<char> sense;
    std::vector<double> rhs;

    explicit ModelArrays(long long n) {
        const auto count = static_cast<std::size_t>(n);
        lb.assign(count, 0.0);
        ub.resize(count);
        vtype.resize(count);
        cind.reserve(terms_per_row * count);
        cval.reserve(terms_per_row * count);
        sense.reserve(count);
        rhs.reserve(count);
        constexpr char senses[] = {'<', '>', '='};
        for (long long i = 0; i < n; ++i) {
            ub[i] = static_cast<double>(1 + i % 100);
            vtype[i] = i % 10 == 0 ? 'I' : 'C';
            for (long long column : {i, (i + 1) % n, (i + 7) % n}) cind.push_back(static_cast<int>(column));
            for (double value : {1.0, -2.0, 0.5}) cval.push_back(value);
            sense.push_back(senses[i % 3]);
            rhs.push_back(static_cast<double>(i % 10));
        }
    }
};

struct CommonOptions {
    std::string library;
    long long n = 1'000'000;
    long long batch = 10'000;
    int repeat = 3;
};

[[noreturn]] inline void usage(const char* program, const char* extra, const std::string& message) {
    std::fprintf(stderr, "%s: %s\nusage: %s --dll-path LIB [--n N] [--batch B] [--repeat K]%s\n", program,
                 message.c_str(), program, extra);
    std::exit(2);
}

inline long long positive_number(const char* program, std::string_view option, std::string_view text) {
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The solver counts columns, rows and nonzeros in a C int.
    if (error != std::errc{} || end != text.data() + text.size() || value <= 0 ||
        value > std::numeric_limits<int>::max() / ModelArrays::terms_per_row)
        usage(program, "", std::string(option) + " takes a positive integer below 2**31 / 3");
    return value;
}

// Takes the common options; hands any other option and its value to `other`,
// which returns false for an option it does not know either.
template <class Other>
CommonOptions parse_options(const char* program, const char* extra, int argc, char** argv, Other other) {
    CommonOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) usage(program, extra, std::string(option) + " needs a value");
        const std::string_view value = argv[++i];
        if (option == "--dll-path") options.library = value;
        else if (option == "--n") options.n = positive_number(program, option, value);
        else if (option == "--batch") options.batch = positive_number(program, option, value);
        else if (option == "--repeat") options.repeat = static_cast<int>(positive_number(program, option, value));
        else if (!other(option, value)) usage(program, extra, "unknown option " + std::string(option));
    }
    if (options.library.empty()) usage(program, extra, "--dll-path is required");
    return options;
}

inline long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // KiB on Linux
}

[[noreturn]] inline void die(const char* program, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    std::exit(1);
}

}  // namespace bench
