// A sparse matrix of constraint rows as its caller holds it (compressed rows,
// compressed columns or coordinates), and its rows in the form the solver's
// batch call reads.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model_types.h"
#include "outcome.h"

namespace orbel::gurobi {

struct SparseMatrix {
    enum class Layout { Rows, Columns, Coordinates };
    Layout layout = Layout::Rows;
    // Rows and Columns: `outer` holds one more entry than there are rows
    // (columns), where each one's entries begin, and `inner` each entry's
    // column (row). Coordinates: `outer` each entry's row, `inner` its column.
    // `inner` is read straight into the solver's ints: an index past them
    // is held as 0, and the first such in `inner_past_int`.
    std::vector<std::uint64_t> outer;
    std::vector<int> inner;
    std::optional<std::uint64_t> inner_past_int;
    std::vector<double> values;
    // The shape, where the caller states one.
    std::optional<std::uint64_t> rows;
    std::optional<std::uint64_t> columns;

    // The caller's names for the three arrays, for messages.
    const char* outer_name() const noexcept { return layout == Layout::Coordinates ? "row" : "indptr"; }
    const char* inner_name() const noexcept { return layout == Layout::Coordinates ? "col" : "indices"; }
};

// Rows as the solver's batch call reads them: row i holds the entries
// [starts[i], starts[i + 1]), each column at most once.
struct MatrixRows {
    std::vector<int> starts{0};
    std::vector<int> columns;  // variable ids, below the model's count
    std::vector<double> values;

    std::size_t size() const noexcept { return starts.size() - 1; }
};

// Checks the arrays against each other, the shape and the `variables` the
// model has, and gathers the rows: entries of one row and column are summed
// into the first of them, the others keep their order. Refuses every entry
// that is not finite, and every sum.
Outcome<MatrixRows, Fault> compressed_rows(SparseMatrix matrix, std::uint64_t variables);

}  // namespace orbel::gurobi
