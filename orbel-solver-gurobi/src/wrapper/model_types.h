// Values that cross the wrapper's model operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "nul_text.h"
#include "outcome.h"
#include "solver_contract.h"
#include "solver_error.h"

namespace orbel::gurobi {

// Identifier of a variable: numbered from 0 per model in creation order, and
// also the solver's column index of that variable.
using VarId = std::uint64_t;

// The inputs of the model operations that a check can refuse.
enum class Input {
    Count,           // how many variables a batch adds
    VariableNames,   // their names, or the prefix of a single variable's name
    VariableTypes,
    LowerBounds,
    UpperBounds,
    TermVariables,   // the variables of a function's terms (constraints, objective)
    RowNames,        // the names of constraints
    ParameterName,
    ParameterValue,
    // Changes to a built model.
    AttributeName,
    VariableIds,
    ConstraintIds,
    AttributeValues,     // one value per id
    Coefficients,        // one per (constraint, variable) pair
    // Reads and files.
    OutBuffer,    // the caller's array that a read fills
    Path,
    ModelName,
    // The matrix path.
    Matrix,              // a sparse matrix of constraint rows
    Senses,              // one per row, or one for all
    RightHandSides,      // one per row, or one for all
    ObjectiveCoefficients,
};

// What was wrong with the refused input.
struct OverLimit {  // a count above what the solver can take
    std::uint64_t count;
    std::uint64_t limit;
};
struct TooShort {  // fewer entries than the operation needs
    std::size_t length;
    std::uint64_t needed;
};
struct UnknownVariable {  // an id past the model's last variable
    VarId id;
    std::uint64_t variables;
};
struct UnknownConstraint {  // an id past the model's last constraint
    std::uint64_t id;
    std::uint64_t constraints;
};
struct RemovedVariable {  // an id whose variable was removed
    VarId id;
};
struct RemovedConstraint {  // an id whose constraint was removed
    std::uint64_t id;
};
struct LengthDiffers {  // a list that must hold one entry per entry of another
    std::size_t length;
    std::size_t expected;
    Input other;  // that other list
};
struct NotANumber {  // a NaN where the solver refuses one
    std::size_t position;
};
struct InvalidCharacter {  // a type or sense letter the attribute does not take
    std::size_t position;
    char32_t character;
    const char* accepted;  // the letters it takes, for the message
};
struct NameTooLong {  // a name longer than the solver takes
    std::size_t position;
    std::size_t length;
    std::size_t limit;
};
struct NotFinite {  // an infinite value or NaN where only finite values are taken
    std::size_t position;
    double value;
};
enum class Element { Variable, Constraint };
struct UnsettableAttribute {  // no attribute of that name can be set on this kind of element
    enum class Why { Unknown, ReadOnly, OtherElement };
    std::string name;
    Element element;  // the kind it was to be set on
    Why why;
};
struct UnsupportedValue {};  // a value of a kind the setting cannot take
struct OutsideInt {          // a whole number for an integer parameter that the solver's int cannot hold
    std::int64_t value;
    std::string parameter;
};
// Which type a parameter has, as the solver answers a read of it.
enum class ParameterType { Int, Double, Text };
struct UnknownParameter {  // the solver has no parameter of that name
    std::string parameter;
};
struct WrongParameterType {  // the parameter holds another type than the value given
    std::string parameter;
    ParameterType type;
};
// Reads.
struct UnknownAttribute {  // a name the solver has no attribute of
    std::string name;
};
enum class AttributeOwner { Model, Variable, Constraint, Other };
struct WrongOwner {  // an attribute of other things than the read asks for
    std::string name;
    AttributeOwner owner;
};
struct NotNumeric {  // a text attribute asked to fill an array of floats
    std::string name;
};
struct WrongLength {  // an array that must hold exactly `needed` entries
    std::size_t length;
    std::uint64_t needed;
};
// A sparse matrix's arrays that do not fit together (sparse_matrix.h). Each
// names the arrays by the caller's names for them ("indptr", "row", ...).
struct BadPointer {  // a pointer array that is no valid compression of the entries
    enum class Why { FirstNotZero, Decreases, LastNotCount };
    const char* array;
    std::size_t position;
    std::uint64_t value;
    std::uint64_t bound;  // the entry before it (Decreases), or the number of entries (LastNotCount)
    Why why;
};
struct ArrayLengthDiffers {  // one array of a matrix against what another, or its shape, says
    const char* array;
    std::size_t length;
    std::string expected;  // what it should hold, in words: "shape[0] + 1 = 5"
};
struct OutsideShape {  // a row or column index past the matrix's shape
    const char* array;
    std::optional<std::size_t> position;  // unknown for an index past the solver's ints
    std::uint64_t index;
    int dimension;  // 0 rows, 1 columns
    std::uint64_t extent;
};
struct ShapeOverVariables {  // more columns than the model has variables
    std::uint64_t columns;
    std::uint64_t variables;
};
struct SumNotFinite {  // entries of one row and column whose sum is no finite coefficient
    std::size_t row;
    std::uint64_t column;
    double sum;
};
using Fault = std::variant<OverLimit, TooShort, InteriorNul, UnknownVariable, UnsupportedValue, OutsideInt,
                           UnknownConstraint, RemovedVariable, RemovedConstraint, LengthDiffers, NotANumber,
                           InvalidCharacter, NameTooLong, NotFinite, UnsettableAttribute, UnknownAttribute,
                           WrongOwner, NotNumeric, WrongLength, UnknownParameter, WrongParameterType, BadPointer,
                           ArrayLengthDiffers, OutsideShape, ShapeOverVariables, SumNotFinite>;

// An input the wrapper refuses before anything reaches the solver, and why.
struct Refusal {
    Input input;
    Fault fault;
};

// A solver call that returned an error code: what was asked (`request`, for
// example "the variables"), and the code. A batch of rows stops at the row
// refused: the rows before it stay in the solver and keep their indices.
struct SolverRefusal {
    std::string request;
    int code = 0;
    std::optional<std::uint64_t> row;  // the batch position of the refused row
    std::uint64_t first_index = 0;     // the index of the batch's first row

    // A request refused as a whole.
    static SolverRefusal whole(std::string request, int code) { return {std::move(request), code, std::nullopt, 0}; }
};

// An optional entry point that the operation needs and the library lacks.
struct MissingEntryPoint {
    const char* name;
};
// A solver call that returned an error code, with the library's own words
// for it (empty when it offers none).
struct SolverCode {
    int code;
    std::string words;
};
// The file system refused a path: `error` is the errno value.
struct FileError {
    std::string path;
    int error;
};

// Failure of a model operation: a refused input (the model is unchanged), a
// solver call that returned an error code, a call the library cannot make,
// or a path the file system refused.
using OperationError = std::variant<Refusal, SolverRefusal, MissingEntryPoint, SolverCode, FileError>;

inline Failure<OperationError> refuse(Input input, Fault fault) {
    return fail(OperationError(Refusal{input, std::move(fault)}));
}

// Names for a batch of variables: a prefix ("p" names variable i "p_i") or one per variable.
struct NamePrefix {
    std::string prefix;
};
// Or none at all: the solver's own default names.
struct SolverNames {};
using VariableNames = std::variant<NamePrefix, std::vector<std::string>, SolverNames>;

// Bounds for a batch of variables: one value for all, or one per variable.
using BoundValues = std::variant<double, std::vector<double>>;
// n values from one for all, or absent, or the list itself (handed over, not copied).
inline std::vector<double> bound_array(std::optional<BoundValues> bounds, std::uint64_t n, double absent) {
    if (!bounds) return std::vector<double>(n, absent);
    if (auto* all = std::get_if<double>(&*bounds)) return std::vector<double>(n, *all);
    return std::get<std::vector<double>>(std::move(*bounds));
}
// The same for the senses of a batch of rows (a ConstraintSense's character).
using SenseValues = std::variant<char, std::vector<char>>;

struct Term {
    VarId var;
    double coeff;
};

struct AffineFunction {
    std::vector<Term> terms;
    double constant = 0.0;
};

// Each sense is the solver's own character for it.
enum class ConstraintSense : char { GreaterThan = '>', LessThan = '<', EqualTo = '=' };
// Read from a caller's character by constraint_sense (letters.h).

struct ConstraintSet {
    ConstraintSense sense;
    double bound;
};

// A row's right-hand side: the bound with the function's constant moved
// across (a zero constant leaves the bound exactly as given).
constexpr double right_hand_side(double bound, double constant) noexcept {
    return constant == 0.0 ? bound : bound - constant;
}

// A batch of rows in the very arrays the solver reads, so that nothing is held
// twice: row i owns the terms [starts[i], starts[i + 1]), its sense is a
// ConstraintSense's character and its right-hand side already has the
// function's constant moved across (right_hand_side). Whoever fills a batch
// checks its arguments as it reads them and hands on only a complete one:
// every array one entry per row, coeffs beside columns. Ids are checked as
// they are read, against the model's columns at that moment; an id past them
// keeps a placeholder column and is reported when the batch is added.
struct RowBatch {
    explicit RowBatch(std::uint64_t column_count) noexcept : column_count(column_count) {}

    std::vector<int> columns;
    std::vector<double> coeffs;
    std::vector<std::size_t> starts{0};
    std::vector<char> senses;
    std::vector<double> rhs;
    std::uint64_t column_count;     // ids below it are columns, and fit a C int
    std::optional<VarId> unknown;   // the first id at or past column_count

    std::size_t size() const noexcept { return starts.size() - 1; }
    // The column of one term; called once per term, hence inline.
    int column(VarId id) noexcept {
        if (id < column_count) return static_cast<int>(id);
        if (!unknown) unknown = id;
        return 0;
    }
    // Closes the row whose terms were appended since the last call.
    void end_row() { starts.push_back(columns.size()); }
};

// Indices first, first + 1, ..., first + count - 1.
struct IndexRange {
    std::uint64_t first;
    std::uint64_t count;
};

struct Silent {};
struct TimeLimit {};
struct RawParameter {
    std::string name;
};
using OptimizerAttribute = std::variant<Silent, TimeLimit, RawParameter>;

struct Text {
    std::string value;
};
using AttributeValue = std::variant<Text, std::int64_t, double, bool>;

enum class TerminationStatus { Other = 0, Optimal = 1, Infeasible = 2, Unbounded = 3, Suboptimal = 4 };

}  // namespace orbel::gurobi
