// Stable ids. An id the module hands out names the same variable or
// constraint for the life of the model, while the solver's own index of it
// moves: the solver deletes at its next update and then closes the gaps.
//
// An IdMap keeps, for one kind (variables or constraints), the solver's
// current index of every id. Until the first removal every id is its own
// index and the map holds nothing but two counters, so that adding to a
// model that never removed anything costs a counter increment.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace orbel::gurobi {

// Why an id has no index: it was never handed out, or it was removed.
struct IdNotIssued {
    std::uint64_t id;
    std::uint64_t issued;  // how many ids were handed out
};
struct IdRemoved {
    std::uint64_t id;
};
using IdLookup = std::variant<int, IdNotIssued, IdRemoved>;

class IdMap {
public:
    // Ids handed out so far; the next id is this number.
    std::uint64_t issued() const noexcept { return issued_; }
    // Entries in the solver's current numbering: those it has, those added
    // since its last update, and those removed since then, which keep their
    // places until it updates.
    std::uint64_t solver_count() const noexcept { return solver_count_; }
    // Whether every id is still its own index.
    bool identity() const noexcept { return index_.empty(); }
    bool removals_pending() const noexcept { return !pending_.empty(); }

    // Room for n more ids and for n removals. Called before the solver call
    // that adds or removes them: whatever the map needs is allocated there, so
    // that once the solver has taken a change the map follows it without
    // allocating, and a failed allocation leaves both as they were.
    void reserve_additions(std::uint64_t n);
    void reserve_removals(std::size_t n);

    // n new ids, placed at the end of the solver's numbering, after
    // reserve_additions(n) or more.
    void add(std::uint64_t n) noexcept;

    // The solver's index of one id, or why there is none.
    IdLookup find(std::uint64_t id) const noexcept {
        if (id >= issued_) return IdNotIssued{id, issued_};
        if (index_.empty()) return static_cast<int>(id);
        const int index = index_[id];
        if (index < 0) return IdRemoved{id};
        return index;
    }

    // The solver's indices of `ids`, in order, or the first id that has none.
    std::variant<std::vector<int>, IdNotIssued, IdRemoved> indices(std::span<const std::uint64_t> ids) const;

    // Takes ids out of the map, after reserve_removals(indices.size()) or
    // more: each is refused from now on. `indices` are their solver indices,
    // as indices() gave them; the solver keeps those places until its next
    // update.
    void remove(std::span<const std::uint64_t> ids, std::span<const int> indices) noexcept;

    // The solver applied its pending changes: the places of removed entries
    // close up, and every later index moves down by the removals before it.
    // Allocates nothing: the solver has already moved.
    void update_applied() noexcept;

private:
    std::uint64_t issued_ = 0;
    std::uint64_t solver_count_ = 0;
    std::vector<int> index_;    // per id, its index or -1; empty while every id is its own index
    std::vector<int> pending_;  // indices removed since the solver's last update
};

}  // namespace orbel::gurobi
