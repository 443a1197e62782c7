// SOS constraints of type 1 (at most one member nonzero) and type 2 (at most
// two, consecutive in the order of their weights). HiGHS has none: for a solve
// each set becomes binaries and rows, which needs every member's bounds finite:
// its own, or those that its rows imply.
//   Type 1: z_k binary per member, l_k z_k <= x_k <= u_k z_k, sum z_k <= 1.
//   Type 2: y_s binary per pair of neighbours s, s+1, sum y_s <= 1, and member
//   k bounded by l_k, u_k times (y_{k-1} + y_k), the pairs it belongs to.
// Sets are taken at the next update, as Gurobi's are; a deleted variable
// leaves the sets it was in.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "model/buffers.h"
#include "model/erase_marked.h"
#include "model/implied_bounds.h"
#include "error_codes.h"
#include "model/model.h"
#include "solve/status.h"
#include "model/slice.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Gurobi's code for a set that names a variable twice.
constexpr int kSosDuplicate = 10018;

// One set's members, checked and sorted by weight: 0, or Gurobi's code for
// a column out of range, a weight that is NaN or a column named twice.
template <class Members>
int take_members(Members& members, const int* ind, const double* weight, int count, std::size_t cols) {
    using Member = typename Members::value_type;
    for (int k = 0; k < count; ++k) {
        if (ind[k] < 0 || static_cast<std::size_t>(ind[k]) >= cols) return kIndexOutOfRange;
        if (std::isnan(weight[k])) return kInvalidArgument;
        members.push_back({static_cast<std::size_t>(ind[k]), weight[k]});
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.weight < b.weight; });
    std::vector<std::size_t> columns(members.size());
    std::transform(members.begin(), members.end(), columns.begin(), [](const Member& m) { return m.col; });
    std::sort(columns.begin(), columns.end());
    return std::adjacent_find(columns.begin(), columns.end()) != columns.end() ? kSosDuplicate : kOk;
}

}  // namespace

int Model::add_sos(int numsos, int nummembers, const int* types, const int* beg, const int* ind,
                   const double* weight) {
    if (numsos < 0 || nummembers < 0) return kInvalidArgument;
    if (numsos == 0) return kOk;
    if (types == nullptr || beg == nullptr || (nummembers > 0 && (ind == nullptr || weight == nullptr)))
        return kNullArgument;
    std::vector<SosSet> sets(static_cast<std::size_t>(numsos));
    for (int s = 0; s < numsos; ++s) {
        const int begin = beg[s], end = slice_end(beg, s, numsos, nummembers);
        if (types[s] != 1 && types[s] != 2) return kInvalidArgument;
        if (begin < 0 || end < begin || end > nummembers) return kInvalidArgument;
        SosSet& set = sets[static_cast<std::size_t>(s)];
        set.type = types[s];
        if (int code = take_members(set.members, ind + begin, weight + begin, end - begin, obj_.size()); code != kOk)
            return code;
    }
    reserve_more(sos_pending_, sets.size());
    for (SosSet& set : sets) sos_pending_.push_back(std::move(set));
    changed_ = true;
    return kOk;
}

int Model::delete_sos(int len, const int* ind) {
    const int code = mark(len, ind, sos_.size(), doomed_sos_);
    if (code == kOk && len > 0) changed_ = true;
    return code;
}

// At the end of an update, before the columns it deletes are erased.
void Model::commit_sos() {
    erase_marked(sos_, doomed_sos_);
    release(doomed_sos_);
    for (SosSet& set : sos_pending_) sos_.push_back(std::move(set));
    release(sos_pending_);
    if (doomed_cols_.empty() || sos_.empty()) return;
    std::vector<std::size_t> renumbered(obj_.size());
    std::size_t next = 0;
    for (std::size_t j = 0; j < obj_.size(); ++j)
        renumbered[j] = j < doomed_cols_.size() && doomed_cols_[j] != 0 ? obj_.size() : next++;
    for (SosSet& set : sos_) {
        std::size_t kept = 0;
        for (SosMember m : set.members) {
            if (renumbered[m.col] == obj_.size()) continue;
            m.col = renumbered[m.col];
            set.members[kept++] = m;
        }
        set.members.resize(kept);
    }
    std::erase_if(sos_, [](const SosSet& set) { return set.members.empty(); });
}

int Model::check_sos_bounds() {
    release(sos_lower_);
    release(sos_upper_);
    if (sos_.empty()) return kOk;
    // Each column's range; a semi column's takes in 0.
    std::vector<double> lower(flushed_cols_), upper(flushed_cols_);
    for (std::size_t j = 0; j < flushed_cols_; ++j) {
        const bool semi = vtype_[j] == 'S' || vtype_[j] == 'N';
        lower[j] = semi ? std::min(0.0, lb_[j]) : lb_[j];
        upper[j] = semi ? std::max(0.0, ub_[j]) : ub_[j];
    }
    auto unbounded = [&](std::size_t j) { return !std::isfinite(lower[j]) || !std::isfinite(upper[j]); };
    bool any_unbounded = false;
    for (const SosSet& set : sos_)
        for (const SosMember& m : set.members) any_unbounded = any_unbounded || unbounded(m.col);
    // A member without a finite bound of its own may still have one that its rows imply.
    if (any_unbounded && flushed_rows_ > 0) {
        RowMatrix rows;
        const auto nr = static_cast<HighsInt>(flushed_rows_);
        const auto nz = static_cast<std::size_t>(api_.Highs_getNumNz(highs_.get()));
        rows.start.resize(flushed_rows_ + 1);
        rows.index.resize(nz);
        rows.value.resize(nz);
        rows.lower.resize(flushed_rows_);
        rows.upper.resize(flushed_rows_);
        HighsInt got = 0, nonzeros = 0;
        if (int code = call_code(api_.Highs_getRowsByRange(highs_.get(), 0, nr - 1, &got, rows.lower.data(),
                                                           rows.upper.data(), &nonzeros, rows.start.data(),
                                                           rows.index.data(), rows.value.data()));
            code != kOk)
            return code;
        rows.start[flushed_rows_] = nonzeros;
        tighten_by_rows(rows, lower, upper);
    }
    for (const SosSet& set : sos_)
        for (const SosMember& m : set.members)
            if (unbounded(m.col)) {
                const std::string message = "SOS constraints on variable '" +
                                            std::string(col_names_.get(m.col, scratch_)) +
                                            "', which has an infinite bound that no constraint limits, are not "
                                            "supported by the HiGHS engine";
                return not_supported(message.c_str());
            }
    sos_lower_ = std::move(lower);
    sos_upper_ = std::move(upper);
    return kOk;
}

int Model::add_sos_rows() {
    void* h = highs_.get();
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
    const HighsInt first = api_.Highs_getNumCol(h);
    HighsInt binaries = 0;
    for (const SosSet& set : sos_) {
        const std::size_t n = set.members.size();
        if (n < static_cast<std::size_t>(set.type) + 1) continue;  // a set no point can break
        // One binary per member (type 1) or per pair of neighbours (type 2).
        const std::size_t count = set.type == 1 ? n : n - 1;
        const HighsInt z = first + binaries;
        binaries += static_cast<HighsInt>(count);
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
            // The member's bounds, or those its rows imply (check_sos_bounds).
            const double upper = sos_upper_[col], lower = sos_lower_[col];
            if (upper > 0.0) {
                row(-kInf, 0.0);
                entry(static_cast<HighsInt>(col), 1.0);
                for (HighsInt b : allow) entry(b, -upper);
            }
            if (lower < 0.0) {
                row(0.0, kInf);
                entry(static_cast<HighsInt>(col), 1.0);
                for (HighsInt b : allow) entry(b, -lower);
            }
        }
    }
    if (binaries == 0) return kOk;
    const std::vector<double> zero(static_cast<std::size_t>(binaries), 0.0), one(zero.size(), 1.0);
    const std::vector<HighsInt> integer(zero.size(), kHighsVarTypeInteger);
    if (int code = call_code(
            api_.Highs_addCols(h, binaries, zero.data(), zero.data(), one.data(), 0, nullptr, nullptr, nullptr));
        code != kOk)
        return code;
    if (int code = call_code(api_.Highs_changeColsIntegralityByRange(h, first, first + binaries - 1, integer.data()));
        code != kOk)
        return code;
    return call_code(api_.Highs_addRows(h, static_cast<HighsInt>(row_lower.size()), row_lower.data(),
                                        row_upper.data(), static_cast<HighsInt>(index.size()), starts.data(),
                                        index.data(), value.data()));
}

}  // namespace velarix::highs
