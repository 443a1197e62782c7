// Gathering a caller's sparse matrix into rows: every array checked before
// anything is built, one pass to gather, and repeated columns merged only
// when some row is not already in increasing column order.
#include "sparse_matrix.h"

#include <cmath>
#include <limits>
#include <string>

namespace orbel::gurobi {
namespace {

using Layout = SparseMatrix::Layout;

// The solver's batch call counts rows and entries in C ints.
constexpr std::uint64_t most = static_cast<std::uint64_t>(std::numeric_limits<int>::max());

std::string holds(const char* array, std::size_t length) {
    return std::string(array) + " holds " + std::to_string(length);
}

// indptr: starts at 0, never decreases, ends at the number of entries.
std::optional<Fault> check_pointers(const SparseMatrix& m) {
    const std::vector<std::uint64_t>& p = m.outer;
    const char* name = m.outer_name();
    if (p.empty()) {
        const char* unit = m.layout == Layout::Rows ? "rows" : "columns";
        return ArrayLengthDiffers{name, 0, std::string("at least 1 (one more than the ") + unit + ")"};
    }
    if (p[0] != 0) return BadPointer{name, 0, p[0], 0, BadPointer::Why::FirstNotZero};
    for (std::size_t k = 1; k < p.size(); ++k) {
        if (p[k] < p[k - 1]) return BadPointer{name, k, p[k], p[k - 1], BadPointer::Why::Decreases};
    }
    if (p.back() != m.inner.size())
        return BadPointer{name, p.size() - 1, p.back(), m.inner.size(), BadPointer::Why::LastNotCount};
    return std::nullopt;
}

// The extent of one dimension: the shape's, which the compressed dimension
// must match, else what the arrays imply.
struct Extents {
    std::uint64_t rows = 0;
    std::optional<std::uint64_t> columns;  // unknown for rows given without a shape
};

std::optional<Fault> compressed_extent(const SparseMatrix& m, std::optional<std::uint64_t> shape, int dimension,
                                       std::uint64_t& out) {
    out = m.outer.size() - 1;
    if (shape && *shape != out) {
        return ArrayLengthDiffers{m.outer_name(), m.outer.size(),
                                  "shape[" + std::to_string(dimension) + "] + 1 = " + std::to_string(*shape + 1)};
    }
    return std::nullopt;
}

// One past the largest index, for a dimension the shape does not state.
template <class Index>
std::uint64_t implied_extent(const std::vector<Index>& indices) {
    std::uint64_t extent = 0;
    for (Index index : indices) extent = std::max(extent, static_cast<std::uint64_t>(index) + 1);
    return extent;
}

std::optional<Fault> check_extents(const SparseMatrix& m, Extents& e) {
    switch (m.layout) {
        case Layout::Rows: {
            if (auto fault = compressed_extent(m, m.rows, 0, e.rows)) return fault;
            e.columns = m.columns;
            break;
        }
        case Layout::Columns: {
            std::uint64_t columns = 0;
            if (auto fault = compressed_extent(m, m.columns, 1, columns)) return fault;
            e.columns = columns;
            e.rows = m.rows ? *m.rows : m.inner_past_int ? *m.inner_past_int + 1 : implied_extent(m.inner);
            break;
        }
        case Layout::Coordinates: {
            if (m.outer.size() != m.inner.size())
                return ArrayLengthDiffers{m.inner_name(), m.inner.size(), holds(m.outer_name(), m.outer.size())};
            e.rows = m.rows ? *m.rows : implied_extent(m.outer);
            e.columns = m.columns;
            break;
        }
    }
    if (m.values.size() != m.inner.size())
        return ArrayLengthDiffers{"data", m.values.size(), holds(m.inner_name(), m.inner.size())};
    return std::nullopt;
}

// Every index inside its dimension, columns also inside the model's variables.
std::optional<Fault> check_indices(const SparseMatrix& m, const Extents& e, std::uint64_t variables) {
    const auto within = [&]<class Index>(const std::vector<Index>& indices, const char* name, int dimension,
                                         std::uint64_t extent) -> std::optional<Fault> {
        for (std::size_t k = 0; k < indices.size(); ++k) {
            const auto index = static_cast<std::uint64_t>(indices[k]);
            if (index >= extent) return OutsideShape{name, k, index, dimension, extent};
        }
        return std::nullopt;
    };
    // `inner` holds columns (Rows, Coordinates) or rows (Columns); one past the ints is past every extent.
    const int inner_dimension = m.layout == Layout::Columns ? 0 : 1;
    if (m.inner_past_int) {
        if (inner_dimension == 1 && !e.columns) return UnknownVariable{*m.inner_past_int, variables};
        const std::uint64_t extent = inner_dimension == 0 ? e.rows : *e.columns;
        return OutsideShape{m.inner_name(), std::nullopt, *m.inner_past_int, inner_dimension, extent};
    }
    if (m.layout == Layout::Coordinates) {
        if (auto fault = within(m.outer, m.outer_name(), 0, e.rows)) return fault;
    }
    if (inner_dimension == 0) return within(m.inner, m.inner_name(), 0, e.rows);
    if (e.columns) return within(m.inner, m.inner_name(), 1, *e.columns);
    for (int id : m.inner) {
        if (static_cast<std::uint64_t>(id) >= variables) return UnknownVariable{static_cast<std::uint64_t>(id), variables};
    }
    return std::nullopt;
}

// Row lengths counted, then each entry placed at its row's next free place:
// a stable bucket sort, so a row keeps its entries' order.
template <class RowOf, class ColumnOf>
MatrixRows gather(std::uint64_t rows, std::size_t entries, const std::vector<double>& values, RowOf row_of,
                  ColumnOf column_of) {
    MatrixRows out;
    out.starts.assign(rows + 1, 0);
    for (std::size_t k = 0; k < entries; ++k) ++out.starts[row_of(k) + 1];
    for (std::uint64_t i = 0; i < rows; ++i) out.starts[i + 1] += out.starts[i];
    std::vector<int> next(out.starts.begin(), out.starts.end() - 1);
    out.columns.resize(entries);
    out.values.resize(entries);
    for (std::size_t k = 0; k < entries; ++k) {
        const int place = next[row_of(k)]++;
        out.columns[place] = static_cast<int>(column_of(k));
        out.values[place] = values[k];
    }
    return out;
}

MatrixRows rows_of(SparseMatrix& m, std::uint64_t rows) {
    switch (m.layout) {
        case Layout::Rows: {
            MatrixRows out;
            out.starts.assign(m.outer.begin(), m.outer.end());
            out.columns = std::move(m.inner);
            out.values = std::move(m.values);
            return out;
        }
        case Layout::Columns: {
            // The column of entry k: the last column whose start is at or before k.
            std::vector<int> column(m.inner.size());
            for (std::size_t j = 0; j + 1 < m.outer.size(); ++j) {
                for (std::uint64_t k = m.outer[j]; k < m.outer[j + 1]; ++k) column[k] = static_cast<int>(j);
            }
            return gather(rows, m.inner.size(), m.values,
                          [&](std::size_t k) { return static_cast<std::uint64_t>(m.inner[k]); },
                          [&](std::size_t k) { return column[k]; });
        }
        case Layout::Coordinates:
            return gather(rows, m.inner.size(), m.values, [&](std::size_t k) { return m.outer[k]; },
                          [&](std::size_t k) { return m.inner[k]; });
    }
    return {};
}

// Whether the entries [begin, end) have increasing columns, so that none repeats.
bool increasing(const std::vector<int>& columns, int begin, int end) {
    for (int k = begin + 1; k < end; ++k) {
        if (columns[k] <= columns[k - 1]) return false;
    }
    return true;
}

// Entries of one row and column summed into the first of them, in place.
// A row where a column repeats keeps no zero: the solver keeps no entry for
// a sum of zero. Rows in increasing column order are left as they are (or
// moved down over the entries merged before them).
std::optional<Fault> merge_repeats(MatrixRows& r, std::uint64_t column_bound) {
    const std::size_t rows = r.size();
    std::size_t i = 0;
    while (i < rows && increasing(r.columns, r.starts[i], r.starts[i + 1])) ++i;
    if (i == rows) return std::nullopt;
    // Where the current row keeps each column's entry; a place before the row's first is an earlier row's.
    std::vector<int> place(column_bound, -1);
    int out = r.starts[i];
    for (; i < rows; ++i) {
        const int begin = r.starts[i], end = r.starts[i + 1], first = out;
        r.starts[i] = first;
        if (increasing(r.columns, begin, end)) {
            // `out` never passes `begin`: the entries move down, if at all.
            if (first != begin) {
                std::copy(r.columns.begin() + begin, r.columns.begin() + end, r.columns.begin() + first);
                std::copy(r.values.begin() + begin, r.values.begin() + end, r.values.begin() + first);
            }
            out += end - begin;
            continue;
        }
        bool repeats = false;
        for (int k = begin; k < end; ++k) {
            const int column = r.columns[k];
            if (place[column] >= first) {
                r.values[place[column]] += r.values[k];
                repeats = true;
                continue;
            }
            place[column] = out;
            r.columns[out] = column;
            r.values[out] = r.values[k];
            ++out;
        }
        if (!repeats) continue;
        const int merged_end = out;
        out = first;
        for (int k = first; k < merged_end; ++k) {
            if (!std::isfinite(r.values[k]))
                return SumNotFinite{i, static_cast<std::uint64_t>(r.columns[k]), r.values[k]};
            if (r.values[k] == 0.0) continue;
            r.columns[out] = r.columns[k];
            r.values[out] = r.values[k];
            ++out;
        }
    }
    r.starts[rows] = out;
    r.columns.resize(static_cast<std::size_t>(out));
    r.values.resize(static_cast<std::size_t>(out));
    return std::nullopt;
}

}  // namespace

Outcome<MatrixRows, Fault> compressed_rows(SparseMatrix matrix, std::uint64_t variables) {
    if (matrix.layout != Layout::Coordinates) {
        if (auto fault = check_pointers(matrix)) return fail(std::move(*fault));
    }
    Extents extents;
    if (auto fault = check_extents(matrix, extents)) return fail(std::move(*fault));
    if (extents.columns && *extents.columns > variables)
        return fail(Fault(ShapeOverVariables{*extents.columns, variables}));
    if (auto fault = check_indices(matrix, extents, variables)) return fail(std::move(*fault));
    if (extents.rows > most) return fail(Fault(OverLimit{extents.rows, most}));
    if (matrix.values.size() > most) return fail(Fault(OverLimit{matrix.values.size(), most}));
    // One branch-free pass over the values; the entry at fault is looked for only when there is one.
    bool finite = true;
    for (double value : matrix.values) finite &= std::abs(value) <= std::numeric_limits<double>::max();
    for (std::size_t k = 0; !finite && k < matrix.values.size(); ++k) {
        if (!std::isfinite(matrix.values[k])) return fail(Fault(NotFinite{k, matrix.values[k]}));
    }

    MatrixRows rows = rows_of(matrix, extents.rows);
    if (auto fault = merge_repeats(rows, extents.columns.value_or(variables))) return fail(std::move(*fault));
    return rows;
}

}  // namespace orbel::gurobi
