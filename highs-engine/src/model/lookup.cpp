// Finding variables and constraints by name, and reading their coefficients
// back. Both see the model as the last update left it, as Gurobi's do.
#include <vector>

#include "error_codes.h"
#include "model/model.h"
#include "solve/status.h"

namespace velarix::highs {
namespace {

// The slice [start, start + len) of a matrix of `count` columns (or rows) in
// Gurobi's compressed form: beg[k] is where element start + k begins in ind and
// val. With beg, ind and val all null only the count of nonzeros is written.
// read(first, last, starts, index, value) is HiGHS's read of that slice,
// which gives only the number of nonzeros while index and value are null.
template <class Read>
int read_slice(Read read, std::size_t count, int* numnz, int* beg, int* ind, double* val, int start, int len) {
    if (numnz == nullptr) return kNullArgument;
    if (len < 0) return kInvalidArgument;
    if (start < 0 || static_cast<std::size_t>(start) + static_cast<std::size_t>(len) > count) return kIndexOutOfRange;
    const bool counting = beg == nullptr && ind == nullptr && val == nullptr;
    if (!counting && (beg == nullptr || ind == nullptr || val == nullptr)) return kNullArgument;
    *numnz = 0;
    if (len == 0) return kOk;
    const HighsInt first = start, last = start + len - 1;
    std::vector<HighsInt> starts(static_cast<std::size_t>(len));
    HighsInt nonzeros = 0;
    if (int code = call_code(read(first, last, nonzeros, starts.data(), nullptr, nullptr)); code != kOk) return code;
    if (!counting && nonzeros > 0) {
        std::vector<HighsInt> index(static_cast<std::size_t>(nonzeros));
        std::vector<double> value(static_cast<std::size_t>(nonzeros));
        if (int code = call_code(read(first, last, nonzeros, starts.data(), index.data(), value.data())); code != kOk)
            return code;
        for (std::size_t k = 0; k < index.size(); ++k) {
            ind[k] = static_cast<int>(index[k]);
            val[k] = value[k];
        }
    }
    if (!counting)
        for (std::size_t k = 0; k < starts.size(); ++k) beg[k] = static_cast<int>(starts[k]);
    *numnz = static_cast<int>(nonzeros);
    return kOk;
}

int found(long at, int* index) {
    *index = static_cast<int>(at);
    return kOk;
}

}  // namespace

int Model::find_var(const char* name, int* index) const {
    if (name == nullptr || index == nullptr) return kNullArgument;
    return found(col_names_.find(name, flushed_cols_), index);
}

int Model::find_constr(const char* name, int* index) const {
    if (name == nullptr || index == nullptr) return kNullArgument;
    return found(row_names_.find(name, flushed_rows_), index);
}

int Model::get_columns(int* numnz, int* beg, int* ind, double* val, int start, int len) const {
    auto read = [&](HighsInt first, HighsInt last, HighsInt& nonzeros, HighsInt* starts, HighsInt* index,
                    double* value) {
        // The costs and bounds HiGHS reads with the matrix are not wanted here.
        const auto n = static_cast<std::size_t>(last - first + 1);
        std::vector<double> cost(n), lower(n), upper(n);
        HighsInt got = 0;
        return api_.Highs_getColsByRange(highs_.get(), first, last, &got, cost.data(), lower.data(), upper.data(),
                                         &nonzeros, starts, index, value);
    };
    return read_slice(read, flushed_cols_, numnz, beg, ind, val, start, len);
}

int Model::get_rows(int* numnz, int* beg, int* ind, double* val, int start, int len) const {
    auto read = [&](HighsInt first, HighsInt last, HighsInt& nonzeros, HighsInt* starts, HighsInt* index,
                    double* value) {
        const auto n = static_cast<std::size_t>(last - first + 1);
        std::vector<double> lower(n), upper(n);
        HighsInt got = 0;
        return api_.Highs_getRowsByRange(highs_.get(), first, last, &got, lower.data(), upper.data(), &nonzeros,
                                         starts, index, value);
    };
    return read_slice(read, flushed_rows_, numnz, beg, ind, val, start, len);
}

}  // namespace velarix::highs
