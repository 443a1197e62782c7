#include "model_ids.h"

#include <algorithm>
#include <numeric>

#include "gurobi_model.h"

namespace orbel::gurobi {

void IdMap::add(std::uint64_t n) {
    if (!index_.empty()) {
        index_.reserve(index_.size() + n);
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
        if (const auto* removed = std::get_if<IdRemoved>(&found)) return *removed;
        return std::get<IdNotIssued>(found);
    }
    return out;
}

void IdMap::remove(std::span<const std::uint64_t> ids, std::span<const int> indices) {
    if (ids.empty()) return;
    if (index_.empty()) {
        // The first removal: from here on every id carries its index.
        index_.resize(issued_);
        std::iota(index_.begin(), index_.end(), 0);
    }
    for (std::uint64_t id : ids) {
        if (index_[id] >= 0) ++removed_;
        index_[id] = -1;
    }
    pending_.insert(pending_.end(), indices.begin(), indices.end());
}

void IdMap::update_applied() {
    if (pending_.empty()) return;
    std::sort(pending_.begin(), pending_.end());
    pending_.erase(std::unique(pending_.begin(), pending_.end()), pending_.end());
    // shift[i]: how many removed places lie before place i.
    std::vector<int> shift(solver_count_, 0);
    std::size_t removed = 0;
    for (std::uint64_t place = 0; place < solver_count_; ++place) {
        while (removed < pending_.size() && static_cast<std::uint64_t>(pending_[removed]) < place) ++removed;
        shift[place] = static_cast<int>(removed);
    }
    for (int& index : index_) {
        if (index >= 0) index -= shift[static_cast<std::size_t>(index)];
    }
    solver_count_ -= pending_.size();
    pending_.clear();
}

std::optional<std::vector<int>> IdMap::live_indices() const {
    if (pending_.empty()) return std::nullopt;
    std::vector<int> out;
    out.reserve(index_.size());
    for (int index : index_) {
        if (index >= 0) out.push_back(index);
    }
    return out;
}

// ---------------------------------------------------------------------------
// The model's two maps.

Outcome<std::vector<int>, OperationError> solver_indices(const GurobiModel& model, IdKind kind,
                                                         std::span<const std::uint64_t> ids, Input input) {
    auto found = model.ids(kind).indices(ids);
    if (auto* indices = std::get_if<std::vector<int>>(&found)) return std::move(*indices);
    if (const auto* removed = std::get_if<IdRemoved>(&found)) {
        if (kind == IdKind::Variable) return refuse(input, RemovedVariable{removed->id});
        return refuse(input, RemovedConstraint{removed->id});
    }
    const auto& unknown = std::get<IdNotIssued>(found);
    if (kind == IdKind::Variable) return refuse(input, UnknownVariable{unknown.id, unknown.issued});
    return refuse(input, UnknownConstraint{unknown.id, unknown.issued});
}

std::uint64_t live_count(const GurobiModel& model, IdKind kind) { return model.ids(kind).live(); }

std::optional<std::vector<int>> live_indices(const GurobiModel& model, IdKind kind) {
    return model.ids(kind).live_indices();
}

void GurobiModel::update_applied() {
    variables_.update_applied();
    constraints_.update_applied();
}

Outcome<Done, OperationError> GurobiModel::apply_pending_removals() {
    if (!variables_.removals_pending() && !constraints_.removals_pending()) return Done{};
    if (const int code = api_->GRBupdatemodel(model_); code != 0) return fail(OperationError(solver_code(code)));
    update_applied();
    return Done{};
}

}  // namespace orbel::gurobi
