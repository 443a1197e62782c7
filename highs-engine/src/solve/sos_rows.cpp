/*
 * Turns the model's SOS sets into binaries and rows that HiGHS can hold. check_bounds finds a
 * finite range for each member. It widens a semi column's range to take in 0, and where a member
 * has no finite bound of its own it narrows the range by what the flushed rows imply. It then
 * keeps those ranges for add, so add must follow a successful check_bounds. add appends each set's
 * binaries after HiGHS's current columns, with one row letting at most one of them be 1 and rows
 * tying each member to the binaries that allow it.
 */
#include "solve/sos_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "model/implied_bounds.h"
#include "solve/status.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

int SosRows::check_bounds() {
    // With no sets, lower_ and upper_ are left as they were; add visits no member then, so it
    // reads nothing from them.
    if (m_.sos_.empty()) return kOk;
    // Each column's range; a semi column's takes in 0.
    std::vector<double> lower(m_.flushed_cols_), upper(m_.flushed_cols_);
    for (std::size_t j = 0; j < m_.flushed_cols_; ++j) {
        const bool semi = m_.vtype_[j] == 'S' || m_.vtype_[j] == 'N';
        // Example: a semi column with lb 2 and ub 5 gets the range [0, 5], since it may also be 0.
        lower[j] = semi ? std::min(0.0, m_.lb_[j]) : m_.lb_[j];
        upper[j] = semi ? std::max(0.0, m_.ub_[j]) : m_.ub_[j];
    }
    auto unbounded = [&](std::size_t j) { return !std::isfinite(lower[j]) || !std::isfinite(upper[j]); };
    bool any_unbounded = false;
    for (const Model::SosSet& set : m_.sos_)
        for (const Model::SosMember& m : set.members) any_unbounded = any_unbounded || unbounded(m.col);
    // A member without a finite bound of its own may still have one that its rows imply.
    if (any_unbounded && m_.flushed_rows_ > 0) {
        // The flushed rows are read only when some member needs them; HiGHS's total nonzero count
        // is enough room for the entries of those rows.
        RowMatrix rows;
        const auto nr = static_cast<HighsInt>(m_.flushed_rows_);
        const auto nz = static_cast<std::size_t>(m_.api_.Highs_getNumNz(m_.highs_.get()));
        rows.start.resize(m_.flushed_rows_ + 1);
        rows.index.resize(nz);
        rows.value.resize(nz);
        rows.lower.resize(m_.flushed_rows_);
        rows.upper.resize(m_.flushed_rows_);
        HighsInt got = 0, nonzeros = 0;
        if (int code = call_code(m_.api_.Highs_getRowsByRange(m_.highs_.get(), 0, nr - 1, &got, rows.lower.data(),
                                                           rows.upper.data(), &nonzeros, rows.start.data(),
                                                           rows.index.data(), rows.value.data()));
            code != kOk)
            return code;
        // HiGHS fills one start per row read; this closing start, the entry count, ends the last
        // row.
        rows.start[m_.flushed_rows_] = nonzeros;
        // A member whose own bound is infinite may come out finite here.
        tighten_by_rows(rows, lower, upper);
    }
    for (const Model::SosSet& set : m_.sos_)
        for (const Model::SosMember& m : set.members)
            if (unbounded(m.col)) {
                const std::string message = "SOS constraints on variable '" +
                                            std::string(m_.col_names_.get(m.col, m_.scratch_)) +
                                            "', which has an infinite bound that no constraint limits, are not "
                                            "supported by the HiGHS engine";
                return m_.not_supported(message.c_str());
            }
    // Kept only on success, indexed by column, for add.
    lower_ = std::move(lower);
    upper_ = std::move(upper);
    return kOk;
}

int SosRows::add() const {
    void* h = m_.highs_.get();
    std::vector<double> row_lower, row_upper, value;
    std::vector<HighsInt> starts, index;
    auto row = [&](double lower, double upper) {
        starts.push_back(static_cast<HighsInt>(index.size()));
        row_lower.push_back(lower);
        row_upper.push_back(upper);
    };
    auto entry = [&](HighsInt col, double v) {
        index.push_back(col);
        value.push_back(v);
    };
    // Binaries take the indices after every column HiGHS holds now; a set's first binary z is
    // first plus the count of binaries given to the sets before it.
    const HighsInt first = m_.api_.Highs_getNumCol(h);
    HighsInt binaries = 0;
    for (const Model::SosSet& set : m_.sos_) {
        const std::size_t n = set.members.size();
        // Type 1 needs 2 members and type 2 needs 3 before any point can break the set; smaller
        // sets get no binaries and no rows.
        if (n < static_cast<std::size_t>(set.type) + 1) continue;  // a set no point can break
        // One binary per member (type 1) or per pair of neighbours (type 2).
        const std::size_t count = set.type == 1 ? n : n - 1;
        const HighsInt z = first + binaries;
        binaries += static_cast<HighsInt>(count);
        // The sum of the set's binaries is at most 1, so only one member (type 1) or one
        // neighbouring pair (type 2) can be switched on.
        row(-kInf, 1.0);
        for (std::size_t k = 0; k < count; ++k) entry(z + static_cast<HighsInt>(k), 1.0);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t col = set.members[k].col;
            // The binaries that let member k be nonzero.
            std::vector<HighsInt> allow;
            if (set.type == 1) {
                allow.push_back(z + static_cast<HighsInt>(k));
            } else {
                if (k > 0) allow.push_back(z + static_cast<HighsInt>(k - 1));
                if (k + 1 < n) allow.push_back(z + static_cast<HighsInt>(k));
            }
            // The member's bounds, or those its rows imply (check_bounds).
            const double upper = upper_[col], lower = lower_[col];
            // Row x - upper * sum(allow) <= 0 keeps x at or below 0 while every allowing binary is
            // 0, and at or below upper when one is 1. With upper 5 the row is x - 5z <= 0. No row
            // is needed when upper <= 0.
            if (upper > 0.0) {
                row(-kInf, 0.0);
                entry(static_cast<HighsInt>(col), 1.0);
                for (HighsInt b : allow) entry(b, -upper);
            }
            // Mirror row for a member that can go negative: with lower -3 it is x + 3z >= 0.
            if (lower < 0.0) {
                row(0.0, kInf);
                entry(static_cast<HighsInt>(col), 1.0);
                for (HighsInt b : allow) entry(b, -lower);
            }
        }
    }
    // Every set kept yields at least one binary, so no binaries also means there are no rows to
    // add.
    if (binaries == 0) return kOk;
    const std::vector<double> zero(static_cast<std::size_t>(binaries), 0.0), one(zero.size(), 1.0);
    const std::vector<HighsInt> integer(zero.size(), kHighsVarTypeInteger);
    // The columns go in first, with bounds [0, 1], cost 0 and no entries, because the rows below
    // refer to them by index.
    if (int code = call_code(
            m_.api_.Highs_addCols(h, binaries, zero.data(), zero.data(), one.data(), 0, nullptr, nullptr, nullptr));
        code != kOk)
        return code;
    if (int code = call_code(m_.api_.Highs_changeColsIntegralityByRange(h, first, first + binaries - 1, integer.data()));
        code != kOk)
        return code;
    // Each row's entries run in index and value from its start to the next row's start.
    return call_code(m_.api_.Highs_addRows(h, static_cast<HighsInt>(row_lower.size()), row_lower.data(),
                                        row_upper.data(), static_cast<HighsInt>(index.size()), starts.data(),
                                        index.data(), value.data()));
}

}  // namespace velarix::highs
