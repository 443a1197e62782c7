// Reading attributes: of the model one at a time, of variables and
// constraints in bulk, one solver call per read.
#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

#include "gurobi_model.h"
#include "solver_code.h"

namespace orbel::gurobi {
namespace {

// Attribute names match as the solver matches them: without regard to case.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // ranges::equal yields false when the lengths differ, so "objval" matches "ObjVal" while
    // "ObjVa" does not.
    return std::ranges::equal(a, b, [](char x, char y) {
        // Both chars are cast to unsigned char first, so bytes above 127 reach tolower as
        // non-negative values, which is what tolower requires.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Builds the failure that names the solver function the loaded library lacks.
Failure<OperationError> missing(const char* entry) { return fail(OperationError(MissingEntryPoint{entry})); }

// The two entry points that read one attribute type in bulk: by range and by list.
template <class T>
struct BulkReader {
    // Range form: given a first index and a length, it fills that many consecutive positions
    // starting there.
    int (*array)(GRBmodel*, const char*, int, int, T*);
    const char* array_name;
    // List form: given a count and an array of indices, it fills one value per listed position.
    int (*list)(GRBmodel*, const char*, int, int*, T*);
    const char* list_name;
};

// Nothing is asked of the solver for no elements.
template <class T>
Outcome<std::vector<T>, int> read_bulk(GRBmodel* model, const BulkReader<T>& reader, const std::string& name,
                                       std::size_t count, int* indices) {
    // The vector is sized and zero-filled before any call, so a count of zero returns an empty
    // vector without touching the solver.
    std::vector<T> values(count);
    if (count == 0) return values;
    // Callers keep count within int: bulk_selection refuses id lists longer than INT_MAX.
    const int n = static_cast<int>(count);
    // With indices, only those positions are read. Without them, positions 0 to n-1 are read,
    // which is every element when n is the solver's own count.
    const int code = indices != nullptr ? reader.list(model, name.c_str(), n, indices, values.data())
                                        : reader.array(model, name.c_str(), 0, n, values.data());
    // The raw code goes back to the caller, which attaches the environment's message.
    if (code != 0) return fail(code);
    return values;
}

}  // namespace

// Turns a raw solver code into a SolverCode carrying the text recorded on this model's
// environment.
SolverCode GurobiModel::solver_code(int code) const {
    // The library records a model's errors on the model's own environment.
    return solver_code_of(*api_, api_->GRBgetenv(model_), code);
}

// Looks up an attribute's data type and owner. A name the solver does not know is refused as input
// rather than reported as a solver failure.
Outcome<AttributeInfo, OperationError> GurobiModel::attribute_info(const std::string& name) const {
    if (api_->GRBgetattrinfo == nullptr) return missing("GRBgetattrinfo");
    // A name with an embedded NUL would be cut short by c_str(), so it is refused before the call.
    if (auto nul = refuse_interior_nul(name)) return refuse(Input::AttributeName, std::move(*nul));
    // If the call succeeds without writing these, datatype -1 reaches the not-supported failure
    // and attrtype -1 maps to Other.
    int datatype = -1, attrtype = -1, settable = 0;
    const int code = api_->GRBgetattrinfo(model_, name.c_str(), &datatype, &attrtype, &settable);
    if (code == solver_contract::kUnknownAttribute) return refuse(Input::AttributeName, UnknownAttribute{name});
    if (code != 0) return fail(OperationError(solver_code(code)));

    // Placeholder only: the type switch either overwrites it or returns, and the owner switch
    // always overwrites it.
    AttributeInfo info{AttributeType::Char, AttributeOwner::Other};
    // Any other data type code fails with kNotSupported naming it. For example, code 5 gives
    // "attribute 'Foo' has data type 5".
    switch (datatype) {
        case 0: info.type = AttributeType::Char; break;
        case 1: info.type = AttributeType::Int; break;
        case 2: info.type = AttributeType::Double; break;
        case 3: info.type = AttributeType::String; break;
        default:
            return fail(OperationError(SolverCode{
                solver_contract::kNotSupported, "attribute '" + name + "' has data type " + std::to_string(datatype)}));
    }
    // An unknown owner is not an error here; it becomes Other, which the owner checks of every
    // caller then refuse.
    switch (attrtype) {
        case 0: info.owner = AttributeOwner::Model; break;
        case 1: info.owner = AttributeOwner::Variable; break;
        case 2: info.owner = AttributeOwner::Constraint; break;
        default: info.owner = AttributeOwner::Other; break;
    }
    return info;
}

// Reads one model-level attribute. An empty optional means the solver has no value now, not that
// the read failed.
Outcome<std::optional<AttributeScalar>, OperationError> GurobiModel::model_attribute(const std::string& name) const {
    auto info = attribute_info(name);
    if (!info) return fail(std::move(info).error());
    if (info.value().owner != AttributeOwner::Model)
        return refuse(Input::AttributeName, WrongOwner{name, info.value().owner});

    std::optional<AttributeScalar> value;
    int code = 0;
    switch (info.value().type) {
        case AttributeType::Int: {
            int read = 0;
            code = api_->GRBgetintattr(model_, name.c_str(), &read);
            // The value is stored even when the call failed; it is dropped below, because the code
            // is checked after the switch.
            value = read;
            break;
        }
        case AttributeType::Double: {
            double read = 0.0;
            code = api_->GRBgetdblattr(model_, name.c_str(), &read);
            // ObjVal reads as an infinity where a solve stopped without a solution: no value, as before a solve.
            if (code == 0 && equal_ignoring_case(name, "ObjVal") && solution_missing(read)) return std::optional<AttributeScalar>();
            value = read;
            break;
        }
        case AttributeType::String: {
            char* read = nullptr;
            code = api_->GRBgetstrattr(model_, name.c_str(), &read);
            // A null string pointer becomes empty text instead of being dereferenced.
            value = std::string(read != nullptr ? read : "");
            break;
        }
        // Character model attributes are not read and are reported as a missing GRBgetcharattr
        // entry point.
        case AttributeType::Char: return missing("GRBgetcharattr");
    }
    // A value the solver does not have now (before a solve, say) is no error.
    if (code == solver_contract::kDataNotAvailable) return std::optional<AttributeScalar>();
    if (code != 0) return fail(OperationError(solver_code(code)));
    return value;
}

// Decides which elements a bulk read covers. Listed ids are translated to solver indices. Without
// ids, every live element is covered, read either as a range or through explicit indices.
Outcome<BulkSelection, OperationError> GurobiModel::bulk_selection(
    Element kind, const std::optional<std::vector<std::uint64_t>>& ids) const {
    if (ids) {
        // A longer list could not be passed to the solver as an int count.
        constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
        const Input input = kind == Element::Variable ? Input::VariableIds : Input::ConstraintIds;
        // Checked before translation, so the later cast of the count to int stays in range.
        if (ids->size() > most) return refuse(input, OverLimit{ids->size(), most});
        auto indices = kind == Element::Variable ? variable_indices(*ids, input) : constraint_indices(*ids, input);
        if (!indices) return fail(std::move(indices).error());
        return BulkSelection{ids->size(), std::move(indices).value()};
    }
    const IdMap& map = kind == Element::Variable ? variables_ : constraints_;
    // With no removals pending, solver positions 0 to solver_count-1 are exactly the live
    // elements, so nullopt selects the cheaper range read.
    if (!map.removals_pending()) return BulkSelection{static_cast<std::size_t>(map.solver_count()), std::nullopt};
    // Removed entries keep their places until the solver's next update: the
    // live ones are read by their indices, in id order.
    std::vector<int> indices;
    // Every id ever issued is visited; find gives an int only for live ids. For example, with 4
    // issued and id 1 removed pending, the indices are those of ids 0, 2 and 3, and the count is
    // 3.
    for (std::uint64_t id = 0; id < map.issued(); ++id) {
        const IdLookup found = map.find(id);
        if (const auto* index = std::get_if<int>(&found)) indices.push_back(*index);
    }
    return BulkSelection{indices.size(), std::move(indices)};
}

// Shared by both bulk readers: an attribute owned by the other element kind, or by the model, is
// refused by name.
Outcome<AttributeInfo, OperationError> GurobiModel::element_attribute_info(Element kind, const std::string& name) const {
    auto info = attribute_info(name);
    if (!info) return fail(std::move(info).error());
    const AttributeOwner owner = kind == Element::Variable ? AttributeOwner::Variable : AttributeOwner::Constraint;
    if (info.value().owner != owner) return refuse(Input::AttributeName, WrongOwner{name, info.value().owner});
    return info;
}

// The attribute is checked before the ids are translated, so a bad name is reported even when the
// ids are also bad.
Outcome<ElementValues, OperationError> GurobiModel::element_attribute(
    Element kind, const std::string& name, const std::optional<std::vector<std::uint64_t>>& ids) const {
    auto info = element_attribute_info(kind, name);
    if (!info) return fail(std::move(info).error());
    auto selection = bulk_selection(kind, ids);
    if (!selection) return fail(std::move(selection).error());
    return read_elements(info.value().type, name, selection.value());
}

// The selection is taken non-const because its index buffer is handed to the solver as int*.
Outcome<ElementValues, OperationError> GurobiModel::read_elements(AttributeType type, const std::string& name,
                                                                 BulkSelection& selection) const {
    const std::size_t count = selection.count;
    // Null indices select the range form in read_bulk.
    int* indices = selection.indices ? selection.indices->data() : nullptr;
    const bool listed = indices != nullptr;

    // Each type through its own pair of entry points; a missing one is named.
    auto run = [&]<class T>(const BulkReader<T>& reader) -> Outcome<std::vector<T>, OperationError> {
        // Only the entry point this read uses must exist. A list read fails naming the list
        // function even if the range function is present.
        if (listed ? reader.list == nullptr : reader.array == nullptr)
            return missing(listed ? reader.list_name : reader.array_name);
        auto values = read_bulk(model_, reader, name, count, indices);
        // The int code from read_bulk is turned into a SolverCode here, with the environment's
        // message.
        if (!values) return fail(OperationError(solver_code(values.error())));
        return std::move(values).value();
    };
    // Wraps whichever typed vector was read into the ElementValues variant, passing failures
    // through unchanged.
    auto as_values = [](auto read) -> Outcome<ElementValues, OperationError> {
        if (!read) return fail(std::move(read).error());
        return ElementValues(std::move(read).value());
    };
    switch (type) {
        case AttributeType::Int:
            return as_values(run(BulkReader<int>{api_->GRBgetintattrarray, "GRBgetintattrarray",
                                                 api_->GRBgetintattrlist, "GRBgetintattrlist"}));
        case AttributeType::Double:
            return as_values(run(BulkReader<double>{api_->GRBgetdblattrarray, "GRBgetdblattrarray",
                                                    api_->GRBgetdblattrlist, "GRBgetdblattrlist"}));
        case AttributeType::Char:
            return as_values(run(BulkReader<char>{api_->GRBgetcharattrarray, "GRBgetcharattrarray",
                                                  api_->GRBgetcharattrlist, "GRBgetcharattrlist"}));
        // Strings leave the switch to be copied below.
        case AttributeType::String: break;
    }
    auto pointers = run(BulkReader<char*>{api_->GRBgetstrattrarray, "GRBgetstrattrarray", api_->GRBgetstrattrlist,
                                          "GRBgetstrattrlist"});
    if (!pointers) return fail(std::move(pointers).error());
    // The texts belong to the library until its next call: copy them now.
    std::vector<std::string> texts;
    // The pointer vector holds exactly count entries, so this reserve covers every copy.
    texts.reserve(count);
    // A null text pointer becomes an empty string.
    for (const char* text : pointers.value()) texts.emplace_back(text != nullptr ? text : "");
    return ElementValues(std::move(texts));
}

// A numeric bulk read that always yields doubles, with an optional check of the caller's buffer
// length.
Outcome<std::vector<double>, OperationError> GurobiModel::element_reals(
    Element kind, const std::string& name, const std::optional<std::vector<std::uint64_t>>& ids,
    std::optional<std::size_t> length) const {
    auto info = element_attribute_info(kind, name);
    if (!info) return fail(std::move(info).error());
    const AttributeType type = info.value().type;
    // Char and String attributes are refused before any selection or read.
    if (type != AttributeType::Int && type != AttributeType::Double) return refuse(Input::OutBuffer, NotNumeric{name});
    auto selection = bulk_selection(kind, ids);
    if (!selection) return fail(std::move(selection).error());
    const std::size_t count = selection.value().count;
    // Checked before any read. For example, a buffer of 5 for 3 selected elements gives
    // WrongLength{5, 3}.
    if (length && *length != count) return refuse(Input::OutBuffer, WrongLength{*length, count});
    auto values = read_elements(type, name, selection.value());
    if (!values) return fail(std::move(values).error());
    // Doubles are moved out as they are; ints are widened below, and every int converts to a
    // double exactly.
    if (auto* reals = std::get_if<std::vector<double>>(&values.value())) return std::move(*reals);
    // After the type check, Int is the only other alternative the read can produce.
    const auto& whole = std::get<std::vector<int>>(values.value());
    return std::vector<double>(whole.begin(), whole.end());
}

}  // namespace orbel::gurobi
