// Adding variables: one GRBaddvars call per batch.
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "gurobi_model.h"
#include "letters.h"
#include "numbered_name.h"

namespace orbel::gurobi {
namespace {

constexpr std::uint64_t max_batch = static_cast<std::uint64_t>(std::numeric_limits<int>::max());

// All names of a batch in one buffer of fixed size, each NUL-terminated, and
// the pointer array the solver reads, filled as the names are added. The
// buffer never moves, so the pointers stay valid; `bytes` must cover the
// names and their terminators (a name past it is a fault of the caller).
class NameTable {
public:
    NameTable(std::size_t count, std::size_t bytes)
        : buffer_(std::make_unique_for_overwrite<char[]>(bytes)), capacity_(bytes) {
        pointers_.reserve(count);
    }

    void add(std::string_view name) {
        if (name.size() >= capacity_ - used_) throw std::length_error("name table too small");
        char* place = buffer_.get() + used_;
        std::memcpy(place, name.data(), name.size());
        place[name.size()] = '\0';
        pointers_.push_back(place);
        used_ += name.size() + 1;
    }
    // n names counted up from `name`.
    void add_numbered(NumberedName name, std::uint64_t n) {
        for (std::uint64_t i = 0; i < n; ++i, name.next()) add(name.view());
    }

    char** pointers() noexcept { return pointers_.data(); }

private:
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::vector<char*> pointers_;
};

// Bytes of the names "<prefix><first>" ... "<prefix><first + n - 1>" with their terminators.
std::size_t numbered_name_bytes(std::size_t prefix_length, std::uint64_t first, std::uint64_t n) {
    char digits[24];
    const auto widest = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, first + n).ptr - digits);
    return static_cast<std::size_t>(n) * (prefix_length + widest + 1);
}

std::size_t bound_length(const std::optional<BoundValues>& bounds) {
    if (!bounds) return std::numeric_limits<std::size_t>::max();
    if (auto* each = std::get_if<std::vector<double>>(&*bounds)) return each->size();
    return std::numeric_limits<std::size_t>::max();
}

}  // namespace

Outcome<IndexRange, OperationError> GurobiModel::add_variables(
    std::uint64_t n, std::optional<VariableNames> names, std::optional<std::vector<char32_t>> vtypes,
    std::optional<BoundValues> lbs, std::optional<BoundValues> ubs, std::optional<BoundValues> objective) {
    // The solver counts columns in a C int.
    if (n > max_batch) return refuse(Input::Count, OverLimit{n, max_batch});
    // Every array the solver reads must hold n entries; longer ones are fine.
    auto* name_list = names ? std::get_if<std::vector<std::string>>(&*names) : nullptr;
    if (name_list && name_list->size() < n) return refuse(Input::VariableNames, TooShort{name_list->size(), n});
    if (vtypes && vtypes->size() < n) return refuse(Input::VariableTypes, TooShort{vtypes->size(), n});
    if (bound_length(lbs) < n) return refuse(Input::LowerBounds, TooShort{bound_length(lbs), n});
    if (bound_length(ubs) < n) return refuse(Input::UpperBounds, TooShort{bound_length(ubs), n});
    if (bound_length(objective) < n)
        return refuse(Input::ObjectiveCoefficients, TooShort{bound_length(objective), n});

    const VarId base = variables_.issued();
    std::optional<NameTable> table;
    if (!names) {
        table.emplace(n, numbered_name_bytes(1, base, n));
        table->add_numbered(NumberedName("x", base), n);
    } else if (auto* prefix = std::get_if<NamePrefix>(&*names)) {
        const std::string stem = prefix->prefix + "_";
        // The generated name is reported, suffix included, as the solver would have seen it.
        if (auto nul = refuse_interior_nul(stem + "0")) return refuse(Input::VariableNames, std::move(*nul));
        table.emplace(n, numbered_name_bytes(stem.size(), 0, n));
        table->add_numbered(NumberedName(stem, 0), n);
    } else if (std::holds_alternative<SolverNames>(*names)) {
        // No names: the solver's own.
    } else {
        std::size_t bytes = 0;
        for (const std::string& name : *name_list) {
            if (auto nul = refuse_interior_nul(name)) return refuse(Input::VariableNames, std::move(*nul));
            bytes += name.size() + 1;
        }
        constexpr std::size_t limit = solver_contract::kMaxNameLength;
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::size_t length = (*name_list)[i].size();
            if (length > limit) return refuse(Input::VariableNames, NameTooLong{i, length, limit});
        }
        table.emplace(name_list->size(), bytes);
        for (const std::string& name : *name_list) table->add(name);
    }

    std::vector<double> lower = bound_array(std::move(lbs), n, 0.0);
    std::vector<double> upper = bound_array(std::move(ubs), n, std::numeric_limits<double>::infinity());
    std::vector<char> types(n, 'C');
    if (vtypes) {
        for (std::uint64_t i = 0; i < n; ++i) types[i] = added_type_byte((*vtypes)[i]);
    }
    std::vector<double> costs;
    if (objective) costs = bound_array(std::move(objective), n, 0.0);
    variables_.reserve_additions(n);
    const int code = api_->GRBaddvars(model_, static_cast<int>(n), 0, nullptr, nullptr, nullptr,
                                      objective ? costs.data() : nullptr, lower.data(), upper.data(), types.data(),
                                      table ? table->pointers() : nullptr);
    // Handing out ids for columns the solver refused would misalign every later id.
    if (code != 0) return fail(OperationError(SolverRefusal::whole("the variables", code)));

    variables_.add(n);
    return IndexRange{base, n};
}

Outcome<VarId, OperationError> GurobiModel::add_variable(std::optional<std::string> name,
                                                         std::optional<char32_t> vtype, std::optional<double> lb,
                                                         std::optional<double> ub) {
    std::optional<VariableNames> names;
    if (name) names = NamePrefix{std::move(*name)};
    std::optional<std::vector<char32_t>> vtypes;
    if (vtype) vtypes = std::vector<char32_t>{*vtype};
    std::optional<BoundValues> lower, upper;
    if (lb) lower = *lb;
    if (ub) upper = *ub;
    auto ids = add_variables(1, std::move(names), std::move(vtypes), std::move(lower), std::move(upper));
    if (!ids) return fail(std::move(ids).error());
    return ids.value().first;
}

}  // namespace orbel::gurobi
