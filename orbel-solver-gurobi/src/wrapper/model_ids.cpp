/*
 * Tracks, for one kind of element, the solver's current index of each stable id, and turns failed
 * lookups into the model's refusals. index_ stays empty while ids are their own indices.
 * reserve_removals builds it, remove marks ids -1 and queues their indices in pending_, and
 * update_applied shifts the rest once the solver has closed its gaps. The noexcept add and remove
 * rely on room reserved before the solver call.
 */
#include "model_ids.h"

#include <algorithm>
#include <numeric>

#include "gurobi_model.h"

namespace orbel::gurobi {

void IdMap::reserve_additions(std::uint64_t n) {
    // In identity mode there is no table to grow; otherwise the room lets add push_back without
    // allocating.
    if (!index_.empty()) index_.reserve(index_.size() + n);
}

void IdMap::reserve_removals(std::size_t n) {
    if (n == 0) return;
    if (index_.empty()) {
        // The first removal: from here on every id carries its index. Made
        // now, while refusing the removal still changes nothing.
        index_.resize(issued_);
        // Before any removal each id is its index, so ids 0 to issued_ - 1 fill the table with
        // themselves.
        std::iota(index_.begin(), index_.end(), 0);
    }
    pending_.reserve(pending_.size() + n);
}

void IdMap::add(std::uint64_t n) noexcept {
    if (!index_.empty()) {
        // The new ids land after every place the solver still holds, removed ones included: with 5
        // places and n = 2 they get 5 and 6.
        for (std::uint64_t k = 0; k < n; ++k) index_.push_back(static_cast<int>(solver_count_ + k));
    }
    issued_ += n;
    solver_count_ += n;
}

std::variant<std::vector<int>, IdNotIssued, IdRemoved> IdMap::indices(std::span<const std::uint64_t> ids) const {
    std::vector<int> out(ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const IdLookup found = find(ids[k]);
        if (const int* index = std::get_if<int>(&found)) {
            out[k] = *index;
            continue;
        }
        // The first id without an index ends the lookup, and the partly filled result is dropped.
        if (const auto* removed = std::get_if<IdRemoved>(&found)) return *removed;
        return std::get<IdNotIssued>(found);
    }
    return out;
}

void IdMap::remove(std::span<const std::uint64_t> ids, std::span<const int> indices) noexcept {
    if (ids.empty()) return;
    for (std::uint64_t id : ids) index_[id] = -1;
    pending_.insert(pending_.end(), indices.begin(), indices.end());
}

void IdMap::update_applied() noexcept {
    if (pending_.empty()) return;
    // Sorted in place, then each live index moves down by the removed places
    // before it, found by bisection.
    std::sort(pending_.begin(), pending_.end());
    // Duplicates count once, so an index queued twice moves later ones, and solver_count_, by one
    // only.
    pending_.erase(std::unique(pending_.begin(), pending_.end()), pending_.end());
    for (int& index : index_) {
        // Example: pending 1 and 3 move index 2 to 1 and index 4 to 2, while removed entries stay
        // -1.
        if (index >= 0) index -= static_cast<int>(std::lower_bound(pending_.begin(), pending_.end(), index) - pending_.begin());
    }
    solver_count_ -= pending_.size();
    pending_.clear();
}

// ---------------------------------------------------------------------------
// The model's two maps.

namespace {

template <class Unknown, class Removed>
Outcome<std::vector<int>, OperationError> solver_indices(const IdMap& map, std::span<const std::uint64_t> ids,
                                                         Input input) {
    auto found = map.indices(ids);
    if (auto* indices = std::get_if<std::vector<int>>(&found)) return std::move(*indices);
    if (const auto* removed = std::get_if<IdRemoved>(&found)) return refuse(input, Removed{removed->id});
    const auto& unknown = std::get<IdNotIssued>(found);
    return refuse(input, Unknown{unknown.id, unknown.issued});
}

}  // namespace

Outcome<std::vector<int>, OperationError> GurobiModel::variable_indices(std::span<const std::uint64_t> ids,
                                                                        Input input) const {
    return solver_indices<UnknownVariable, RemovedVariable>(variables_, ids, input);
}

Outcome<std::vector<int>, OperationError> GurobiModel::constraint_indices(std::span<const std::uint64_t> ids,
                                                                          Input input) const {
    return solver_indices<UnknownConstraint, RemovedConstraint>(constraints_, ids, input);
}

void GurobiModel::update_applied() {
    variables_.update_applied();
    constraints_.update_applied();
}

}  // namespace orbel::gurobi
