// SOS constraints of type 1 (at most one member nonzero) and type 2 (at most
// two, consecutive in the order of their weights). HiGHS has none: for a solve
// each set becomes binaries and rows (solve/sos_rows.cpp), which needs every
// member's bounds finite: its own, or those that its rows imply.
//   Type 1: z_k binary per member, l_k z_k <= x_k <= u_k z_k, sum z_k <= 1.
//   Type 2: y_s binary per pair of neighbours s, s+1, sum y_s <= 1, and member
//   k bounded by l_k, u_k times (y_{k-1} + y_k), the pairs it belongs to.
// Sets are taken at the next update, as Gurobi's are; a deleted variable
// leaves the sets it was in.
#include <algorithm>
#include <cmath>
#include <string>

#include "error_codes.h"
#include "model/buffers.h"
#include "model/erase_marked.h"
#include "model/model.h"
#include "model/slice.h"

namespace velarix::highs {
namespace {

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

}  // namespace velarix::highs
