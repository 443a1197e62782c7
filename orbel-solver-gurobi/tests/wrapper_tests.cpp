// The wrapper's NUL refusal and its loader, checked without Python. Run with
// the fake solver's folder as the only argument; exits non-zero on a failure.
#include <cstdio>
#include <string>

#include "gurobi_api.h"
#include "loader_error.h"
#include "nul_text.h"

using namespace orbel::gurobi;

namespace {

// Both expect helpers update these counters, and main reports checks minus failures as passed.
int failures = 0;
int checks = 0;

void expect_equal(const std::string& got, const std::string& want, const char* what) {
    ++checks;
    if (got != want) {
        ++failures;
        std::printf("FAIL %s: got [%s] want [%s]\n", what, got.c_str(), want.c_str());
    }
}

void expect(bool condition, const char* what) {
    ++checks;
    if (!condition) {
        ++failures;
        std::printf("FAIL %s\n", what);
    }
}

void nul_refusal() {
    // The length 3 keeps the NUL at index 1 inside the string; built from the literal alone, the
    // string would end after 'a'.
    auto refused = refuse_interior_nul(std::string("a\0b", 3));
    expect(refused.has_value(), "NUL refused");
    if (refused) {
        expect(refused->position == 1, "NUL position");
        expect_equal(refused->bytes, std::string("a\0b", 3), "the whole text is kept for the message");
    }
    expect(!refuse_interior_nul("plain").has_value(), "plain text accepted");
    expect(!refuse_interior_nul("").has_value(), "empty text accepted");
}

void loader(const std::string& fake_dir) {
    // A missing system message yields the Unknown kinds.
    expect(LoaderError::opening(std::nullopt).kind == LoaderError::Kind::DlOpenUnknown, "DlOpenUnknown");
    expect(LoaderError::resolving(std::nullopt).kind == LoaderError::Kind::DlSymUnknown, "DlSymUnknown");

    auto missing = GurobiApi::load(fake_dir + "/no-such-library.so");
    expect(!missing && missing.error().kind == LoaderError::Kind::DlOpen, "missing file is DlOpen");
    // The length 8 keeps the NUL at index 3 inside the path, which must be refused before any
    // open.
    auto nul = GurobiApi::load(std::string("lib\0x.so", 8));
    expect(!nul && nul.error().kind == LoaderError::Kind::InteriorZeroElements, "interior NUL");
    // A valid path followed by one NUL must still load, because a final NUL counts as the
    // terminator.
    auto terminated = GurobiApi::load(fake_dir + "/libfakegurobi.so" + std::string(1, '\0'));
    expect(terminated.has_value(), "a trailing NUL is the terminator");
    // This library lacks that one entry, and the error's source must name it.
    auto lacking = GurobiApi::load(fake_dir + "/libfakegurobi_without_GRBsetdblattrarray.so");
    expect(!lacking && lacking.error().kind == LoaderError::Kind::DlSym, "missing entry is DlSym");
    if (!lacking) {
        expect(lacking.error().source.find("GRBsetdblattrarray") != std::string::npos,
               "DlSym names the loader's description");
    }
    auto loaded = GurobiApi::load(fake_dir + "/libfakegurobi.so");
    expect(loaded.has_value(), "the fake solver loads");
    if (loaded) {
        int major = 0;
        // Only the major number is asked for, and a value above zero shows that the resolved entry
        // really ran.
        loaded.value()->GRBversion(&major, nullptr, nullptr);
        expect(major > 0, "entries are callable");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks bad usage, apart from 1, which marks failed checks.
    if (argc != 2) {
        std::printf("usage: wrapper_tests FAKE_SOLVER_DIR\n");
        return 2;
    }
    nul_refusal();
    loader(argv[1]);
    std::printf("%d passed, %d failed\n", checks - failures, failures);
    // Returns 0 only when no check failed.
    return failures == 0 ? 0 : 1;
}
