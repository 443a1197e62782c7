// The wrapper's renderings and its loader, checked without Python. Run with
// the fake solver's folder as the only argument; exits non-zero on a failure.
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include "gurobi_api.h"
#include "loader_error.h"
#include "nul_text.h"
#include "quoted_text.h"
#include "solver_error.h"

using namespace orbel::gurobi;

namespace {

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

void shortest_decimals() {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1.0"},       {0.0, "0.0"},           {-0.0, "-0.0"},        {2.5, "2.5"},
        {0.1, "0.1"},       {1e-4, "0.0001"},       {0.00001, "1e-5"},     {2.5e-7, "2.5e-7"},
        {1e16, "1e16"},     {9999999999999998.0, "9999999999999998.0"},    {-1.5e300, "-1.5e300"},
        {123.456, "123.456"}, {1.0 / 3.0, "0.3333333333333333"},           {-42.0, "-42.0"},
        {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e308"},
    };
    for (const auto& c : cases) expect_equal(shortest_decimal(c.value), c.text, "shortest_decimal");
}

void solver_error_renderings() {
    expect_equal(SolverError{SolverError::UnsupportedConstraint{"A", "B"}}.render(),
                 R"(UnsupportedConstraint { func: "A", set: "B" })", "UnsupportedConstraint");
    expect_equal(SolverError{SolverError::AddConstraintNotAllowed{}}.render(), "AddConstraintNotAllowed",
                 "AddConstraintNotAllowed");
    expect_equal(SolverError{SolverError::UnsupportedAttribute{}}.render(), "UnsupportedAttribute",
                 "UnsupportedAttribute");
    expect_equal(SolverError{SolverError::SetAttributeNotAllowed{}}.render(), "SetAttributeNotAllowed",
                 "SetAttributeNotAllowed");
    expect_equal(SolverError{SolverError::ScalarFunctionConstantNotZero{1.0}}.render(),
                 "ScalarFunctionConstantNotZero { value: 1.0 }", "constant 1");
    expect_equal(SolverError{SolverError::ScalarFunctionConstantNotZero{0.00001}}.render(),
                 "ScalarFunctionConstantNotZero { value: 1e-5 }", "constant 1e-5");
    expect_equal(SolverError::with_code("Failed to update model", 17).render(), R"(Msg("Failed to update model: 17"))",
                 "update 17");
    expect_equal(SolverError::with_code("Failed to update model", -1).render(), R"(Msg("Failed to update model: -1"))",
                 "update -1");
    expect_equal(SolverError::message("a \"b\"\\\t\r\n").render(), R"(Msg("a \"b\"\\\t\r\n"))", "Msg escapes");
}

void quoting_and_nul_rendering() {
    expect_equal(quoted("C:\\gurobi\x01"), R"("C:\\gurobi\u{1}")", "quoted control character");
    expect_equal(quoted("é"), "\"é\"", "quoted keeps non-ASCII");
    auto refused = nul_terminated(std::string("a\0b", 3));
    expect(!refused.has_value(), "NUL refused");
    if (!refused) {
        expect(refused.error().position == 1, "NUL position");
        expect_equal(refused.error().render(), "interior NUL character at position 1 in the text of bytes 97, 0, 98",
                     "NUL rendering");
    }
    expect(nul_terminated("plain").has_value(), "plain text accepted");
}

void loader(const std::string& fake_dir) {
    expect_equal(LoaderError::opening(std::nullopt).render(), "DlOpenUnknown", "DlOpenUnknown");
    expect_equal(LoaderError::resolving(std::nullopt).render(), "DlSymUnknown", "DlSymUnknown");
    expect_equal(LoaderError::opening(std::string("x: \"y\"")).render(), R"(DlOpen { source: "x: \"y\"" })",
                 "DlOpen");

    auto missing = GurobiApi::load(fake_dir + "/no-such-library.so");
    expect(!missing && missing.error().kind == LoaderError::Kind::DlOpen, "missing file is DlOpen");
    auto nul = GurobiApi::load(std::string("lib\0x.so", 8));
    expect(!nul && nul.error().kind == LoaderError::Kind::InteriorZeroElements, "interior NUL");
    auto terminated = GurobiApi::load(fake_dir + "/libfakegurobi.so" + std::string(1, '\0'));
    expect(terminated.has_value(), "a trailing NUL is the terminator");
    auto lacking = GurobiApi::load(fake_dir + "/libfakegurobi_without_GRBsetdblattrarray.so");
    expect(!lacking && lacking.error().kind == LoaderError::Kind::DlSym, "missing entry is DlSym");
    if (!lacking) {
        expect(lacking.error().render().find("GRBsetdblattrarray") != std::string::npos,
               "DlSym names the loader's description");
    }
    auto loaded = GurobiApi::load(fake_dir + "/libfakegurobi.so");
    expect(loaded.has_value(), "the fake solver loads");
    if (loaded) {
        int major = 0;
        loaded.value()->GRBversion(&major, nullptr, nullptr);
        expect(major > 0, "entries are callable");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: wrapper_tests FAKE_SOLVER_DIR\n");
        return 2;
    }
    shortest_decimals();
    solver_error_renderings();
    quoting_and_nul_rendering();
    loader(argv[1]);
    std::printf("%d passed, %d failed\n", checks - failures, failures);
    return failures == 0 ? 0 : 1;
}
