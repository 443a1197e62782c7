// Changes to a built model: attribute values, coefficients and removals, one
// solver call per request, every value checked before the call.
#include "model_changes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <strings.h>

#include "gurobi_model.h"

namespace orbel::gurobi {
namespace {

// The largest id list whose length can be passed to the solver as an int count.
constexpr std::uint64_t max_request = static_cast<std::uint64_t>(std::numeric_limits<int>::max());

// The only attributes settable_attribute accepts, each name appearing once. Character entries
// carry a non-null LetterMap, which solver_letters dereferences.
constexpr SettableAttribute settable[] = {
    {"LB", Element::Variable, ValueKind::Real, nullptr},
    {"UB", Element::Variable, ValueKind::Real, nullptr},
    {"Obj", Element::Variable, ValueKind::Real, nullptr},
    {"Start", Element::Variable, ValueKind::Real, nullptr},
    {"VType", Element::Variable, ValueKind::Character, &kTypeLetters},
    {"VarName", Element::Variable, ValueKind::Text, nullptr},
    {"RHS", Element::Constraint, ValueKind::Real, nullptr},
    {"Sense", Element::Constraint, ValueKind::Character, &kSenseLetters},
    {"ConstrName", Element::Constraint, ValueKind::Text, nullptr},
};

// Attributes that can be read but not set, named so that the refusal can say so.
constexpr const char* read_only[] = {"X", "RC", "IISLB", "IISUB", "Pi", "Slack", "IISConstr", "Xn", "VBasis",
                                     "CBasis", "NumVars", "NumConstrs", "Status", "ObjVal"};

// Lengths are compared first, so "L" does not match "LB". strncasecmp then compares a.size() bytes
// without case, which is needed because a string_view may not end in a NUL.
bool same_name(std::string_view a, const char* b) {
    return a.size() == std::char_traits<char>::length(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// The request's ids as solver indices, with the count checked first.
Outcome<std::vector<int>, OperationError> request_indices(const GurobiModel& model, Element element,
                                                          std::span<const std::uint64_t> ids, Input input) {
    // The count is checked before translation, so callers may cast ids.size() to int.
    if (ids.size() > max_request) return refuse(input, OverLimit{ids.size(), max_request});
    return element == Element::Variable ? model.variable_indices(ids, input) : model.constraint_indices(ids, input);
}

// Only NaN is refused; infinities pass. The first NaN's position is reported: {1.0, NaN, NaN}
// gives NotANumber{1}.
std::optional<Fault> check_reals(const std::vector<double>& values) {
    const auto nan = std::find_if(values.begin(), values.end(), [](double v) { return std::isnan(v); });
    if (nan == values.end()) return std::nullopt;
    return NotANumber{static_cast<std::size_t>(nan - values.begin())};
}

// Letters as the solver takes them, or the first one the attribute does not take.
std::variant<std::vector<char>, Fault> solver_letters(const SettableAttribute& attribute,
                                                      const std::vector<char32_t>& values) {
    // Filled position by position; the first letter that is not taken stops the whole conversion.
    std::vector<char> out(values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Only reached for Character attributes, whose letters pointer is set in the table.
        const auto letter = set_letter(*attribute.letters, values[k]);
        // The fault carries the position, the refused character and the letters the attribute
        // takes.
        if (!letter) return InvalidCharacter{k, values[k], attribute.letters->taken};
        out[k] = *letter;
    }
    return out;
}

// Names are checked in order, and for each one the NUL test comes before the length test, so the
// first fault by position is the one reported.
std::optional<Fault> check_names(const std::vector<std::string>& names) {
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (auto nul = refuse_interior_nul(names[k])) return std::move(*nul);
        constexpr std::size_t limit = solver_contract::kMaxNameLength;
        if (names[k].size() > limit) return NameTooLong{k, names[k].size(), limit};
    }
    return std::nullopt;
}

}  // namespace

// A table name on the other element kind is refused as OtherElement at once; no later entry could
// match, since each name appears once.
Outcome<const SettableAttribute*, OperationError> settable_attribute(Element element, std::string_view name) {
    for (const SettableAttribute& attribute : settable) {
        if (!same_name(name, attribute.name)) continue;
        if (attribute.element == element) return &attribute;
        return refuse(Input::AttributeName,
                      UnsettableAttribute{attribute.name, element, UnsettableAttribute::Why::OtherElement});
    }
    // Only when nothing settable matches does this list decide the reason: "x" gives ReadOnly,
    // "Foo" gives Unknown.
    const bool readable = std::any_of(std::begin(read_only), std::end(read_only),
                                      [&](const char* known) { return same_name(name, known); });
    return refuse(Input::AttributeName,
                  UnsettableAttribute{std::string(name), element,
                                      readable ? UnsettableAttribute::Why::ReadOnly : UnsettableAttribute::Why::Unknown});
}

// A view of the static table, valid for the whole run.
std::span<const SettableAttribute> settable_attributes() { return settable; }

Outcome<Done, OperationError> GurobiModel::set_attribute(const SettableAttribute& attribute,
                                                         std::span<const std::uint64_t> ids, AttributeValues values) {
    // The entry point's name is picked by kind only to name it in the error.
    const auto entry = attribute.kind == ValueKind::Real        ? "GRBsetdblattrlist"
                       : attribute.kind == ValueKind::Character ? "GRBsetcharattrlist"
                                                                : "GRBsetstrattrlist";
    const bool callable = attribute.kind == ValueKind::Real        ? api_->GRBsetdblattrlist != nullptr
                          : attribute.kind == ValueKind::Character ? api_->GRBsetcharattrlist != nullptr
                                                                   : api_->GRBsetstrattrlist != nullptr;
    // Checked before any input, so a missing function is reported even for an empty request.
    if (!callable) return fail(OperationError(MissingEntryPoint{entry}));

    const Input input = attribute.element == Element::Variable ? Input::VariableIds : Input::ConstraintIds;
    const std::size_t count = std::visit([](const auto& list) { return list.size(); }, values);
    // A length mismatch is refused before any id is translated.
    if (count != ids.size()) return refuse(Input::AttributeValues, LengthDiffers{count, ids.size(), input});
    auto indices = request_indices(*this, attribute.element, ids, input);
    if (!indices) return fail(std::move(indices).error());
    // An empty request returns only after its ids passed the checks, and makes no solver call.
    if (ids.empty()) return Done{};
    int* ind = indices.value().data();
    // This fits in an int because request_indices refused anything longer than max_request.
    const int len = static_cast<int>(ids.size());

    int code = 0;
    if (auto* reals = std::get_if<std::vector<double>>(&values)) {
        // Values are checked before the call, so a refused request changes nothing.
        if (auto fault = check_reals(*reals)) return refuse(Input::AttributeValues, std::move(*fault));
        code = api_->GRBsetdblattrlist(model_, attribute.name, len, ind, reals->data());
    } else if (auto* characters = std::get_if<std::vector<char32_t>>(&values)) {
        auto letters = solver_letters(attribute, *characters);
        if (auto* fault = std::get_if<Fault>(&letters)) return refuse(Input::AttributeValues, std::move(*fault));
        code = api_->GRBsetcharattrlist(model_, attribute.name, len, ind, std::get<std::vector<char>>(letters).data());
    } else {
        auto& names = std::get<std::vector<std::string>>(values);
        if (auto fault = check_names(names)) return refuse(Input::AttributeValues, std::move(*fault));
        // The solver takes char**, so each string's own buffer is pointed to; names outlives the
        // call.
        std::vector<char*> pointers(names.size());
        for (std::size_t k = 0; k < names.size(); ++k) pointers[k] = names[k].data();
        code = api_->GRBsetstrattrlist(model_, attribute.name, len, ind, pointers.data());
    }
    if (code != 0) return fail(OperationError(solver_code(code)));
    return Done{};
}

// Changes single coefficients. All three lists must have equal length, and every id and value is
// checked before the one solver call, so a refusal leaves the model unchanged.
Outcome<Done, OperationError> GurobiModel::set_coefficients(std::span<const std::uint64_t> constraint_ids,
                                                            std::span<const std::uint64_t> variable_ids,
                                                            std::vector<double> values) {
    if (api_->GRBchgcoeffs == nullptr) return fail(OperationError(MissingEntryPoint{"GRBchgcoeffs"}));
    if (variable_ids.size() != constraint_ids.size())
        return refuse(Input::VariableIds, LengthDiffers{variable_ids.size(), constraint_ids.size(), Input::ConstraintIds});
    if (values.size() != constraint_ids.size())
        return refuse(Input::Coefficients, LengthDiffers{values.size(), constraint_ids.size(), Input::ConstraintIds});
    auto rows = request_indices(*this, Element::Constraint, constraint_ids, Input::ConstraintIds);
    if (!rows) return fail(std::move(rows).error());
    auto columns = request_indices(*this, Element::Variable, variable_ids, Input::VariableIds);
    if (!columns) return fail(std::move(columns).error());
    // The solver takes finite coefficients only.
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Rejects NaN and both infinities, reporting the first such position.
        if (!std::isfinite(values[k])) return refuse(Input::Coefficients, NotFinite{k, values[k]});
    }
    // An empty request returns only after the checks above.
    if (values.empty()) return Done{};
    if (int code = api_->GRBchgcoeffs(model_, static_cast<int>(values.size()), rows.value().data(),
                                      columns.value().data(), values.data());
        code != 0)
        return fail(OperationError(solver_code(code)));
    return Done{};
}

namespace {

// Each index once, in ascending order: an id listed twice is removed once.
std::vector<int> distinct(std::vector<int> indices) {
    // Sorting and then unique collapses repeats: {4, 1, 4} becomes {1, 4}.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

}  // namespace

// Removes elements by id. The ids are translated and made distinct, the solver deletes those
// positions, and only then is the id map updated.
Outcome<Done, OperationError> GurobiModel::remove(Element element, std::span<const std::uint64_t> ids) {
    const bool variables = element == Element::Variable;
    const auto entry = variables ? api_->GRBdelvars : api_->GRBdelconstrs;
    if (entry == nullptr) return fail(OperationError(MissingEntryPoint{variables ? "GRBdelvars" : "GRBdelconstrs"}));
    auto indices = request_indices(*this, element, ids, variables ? Input::VariableIds : Input::ConstraintIds);
    if (!indices) return fail(std::move(indices).error());
    if (ids.empty()) return Done{};
    // The solver receives each position once, even when an id was listed twice.
    std::vector<int> places = distinct(std::move(indices).value());
    IdMap& map = variables ? variables_ : constraints_;
    // Done before the delete call, so if this throws, nothing has been removed from the solver
    // yet.
    map.reserve_removals(places.size());
    if (int code = entry(model_, static_cast<int>(places.size()), places.data()); code != 0)
        return fail(OperationError(solver_code(code)));
    // Reached only after the solver accepted the delete. The map gets both the ids as given and
    // the distinct positions.
    map.remove(ids, places);
    return Done{};
}

}  // namespace orbel::gurobi
