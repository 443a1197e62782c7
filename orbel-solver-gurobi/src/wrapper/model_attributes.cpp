// Reading attributes: of the model one at a time, of variables and
// constraints in bulk, one solver call per read.
#include <limits>

#include "gurobi_model.h"
#include "solver_code.h"

namespace orbel::gurobi {
namespace {

constexpr int unknown_attribute = 10004;
constexpr int data_not_available = 10005;
constexpr int not_supported = 10024;

Failure<OperationError> missing(const char* entry) { return fail(OperationError(MissingEntryPoint{entry})); }

AttributeOwner owner_of(IdKind kind) {
    return kind == IdKind::Variable ? AttributeOwner::Variable : AttributeOwner::Constraint;
}

// What a bulk read covers: solver indices 0 to count - 1, or those listed.
struct Selection {
    std::size_t count = 0;
    std::optional<std::vector<int>> indices;
};

// The two entry points that read one attribute type in bulk: by range and by list.
template <class T>
struct BulkReader {
    int (*array)(GRBmodel*, const char*, int, int, T*);
    const char* array_name;
    int (*list)(GRBmodel*, const char*, int, int*, T*);
    const char* list_name;
};

// Nothing is asked of the solver for no elements.
template <class T>
Outcome<std::vector<T>, int> read_bulk(GRBmodel* model, const BulkReader<T>& reader, const std::string& name,
                                       std::size_t count, int* indices) {
    std::vector<T> values(count);
    if (count == 0) return values;
    const int n = static_cast<int>(count);
    const int code = indices != nullptr ? reader.list(model, name.c_str(), n, indices, values.data())
                                        : reader.array(model, name.c_str(), 0, n, values.data());
    if (code != 0) return fail(code);
    return values;
}

}  // namespace

SolverCode GurobiModel::solver_code(int code) const {
    // The library records a model's errors on the model's own environment.
    return solver_code_of(*api_, api_->GRBgetenv(model_), code);
}

Outcome<AttributeInfo, OperationError> GurobiModel::attribute_info(const std::string& name) const {
    if (api_->GRBgetattrinfo == nullptr) return missing("GRBgetattrinfo");
    if (auto nul = refuse_interior_nul(name)) return refuse(Input::AttributeName, std::move(*nul));
    int datatype = -1, attrtype = -1, settable = 0;
    const int code = api_->GRBgetattrinfo(model_, name.c_str(), &datatype, &attrtype, &settable);
    if (code == unknown_attribute) return refuse(Input::AttributeName, UnknownAttribute{name});
    if (code != 0) return fail(OperationError(solver_code(code)));

    AttributeInfo info{AttributeType::Char, AttributeOwner::Other};
    switch (datatype) {
        case 0: info.type = AttributeType::Char; break;
        case 1: info.type = AttributeType::Int; break;
        case 2: info.type = AttributeType::Double; break;
        case 3: info.type = AttributeType::String; break;
        default:
            return fail(OperationError(
                SolverCode{not_supported, "attribute '" + name + "' has data type " + std::to_string(datatype)}));
    }
    switch (attrtype) {
        case 0: info.owner = AttributeOwner::Model; break;
        case 1: info.owner = AttributeOwner::Variable; break;
        case 2: info.owner = AttributeOwner::Constraint; break;
        default: info.owner = AttributeOwner::Other; break;
    }
    return info;
}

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
            value = read;
            break;
        }
        case AttributeType::Double: {
            double read = 0.0;
            code = api_->GRBgetdblattr(model_, name.c_str(), &read);
            value = read;
            break;
        }
        case AttributeType::String: {
            char* read = nullptr;
            code = api_->GRBgetstrattr(model_, name.c_str(), &read);
            value = std::string(read != nullptr ? read : "");
            break;
        }
        case AttributeType::Char: return missing("GRBgetcharattr");
    }
    // A value the solver does not have now (before a solve, say) is no error.
    if (code == data_not_available) return std::optional<AttributeScalar>();
    if (code != 0) return fail(OperationError(solver_code(code)));
    return value;
}

namespace {

// The attribute's info, checked to belong to `kind`, and what the read covers.
struct BulkRead {
    AttributeInfo info;
    Selection selection;
};

// Shared by the two bulk reads: the checks that come before any value is read.
Outcome<BulkRead, OperationError> prepare_bulk_read(const GurobiModel& model, IdKind kind,
                                                           const std::string& name,
                                                           const std::optional<std::vector<std::uint64_t>>& ids) {
    auto info = model.attribute_info(name);
    if (!info) return fail(std::move(info).error());
    if (info.value().owner != owner_of(kind)) return refuse(Input::AttributeName, WrongOwner{name, info.value().owner});
    BulkRead read{info.value(), {}};
    if (!ids) {
        read.selection.count = static_cast<std::size_t>(live_count(model, kind));
        read.selection.indices = live_indices(model, kind);
        return read;
    }
    constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    if (ids->size() > most) return refuse(Input::Ids, OverLimit{ids->size(), most});
    auto indices = solver_indices(model, kind, *ids);
    if (!indices) return fail(std::move(indices).error());
    read.selection.count = ids->size();
    read.selection.indices = std::move(indices).value();
    return read;
}

}  // namespace

Outcome<AttributeValues, OperationError> GurobiModel::element_attribute(
    IdKind kind, const std::string& name, const std::optional<std::vector<std::uint64_t>>& ids) const {
    auto prepared = prepare_bulk_read(*this, kind, name, ids);
    if (!prepared) return fail(std::move(prepared).error());
    Selection& selection = prepared.value().selection;
    return read_elements(prepared.value().info.type, name, selection.count,
                         selection.indices ? selection.indices->data() : nullptr);
}

Outcome<AttributeValues, OperationError> GurobiModel::read_elements(AttributeType type, const std::string& name,
                                                                   std::size_t count, int* indices) const {
    const bool listed = indices != nullptr;

    // Each type through its own pair of entry points; a missing one is named.
    auto run = [&]<class T>(const BulkReader<T>& reader) -> Outcome<std::vector<T>, OperationError> {
        if (listed ? reader.list == nullptr : reader.array == nullptr)
            return missing(listed ? reader.list_name : reader.array_name);
        auto values = read_bulk(model_, reader, name, count, indices);
        if (!values) return fail(OperationError(solver_code(values.error())));
        return std::move(values).value();
    };
    auto as_values = [](auto read) -> Outcome<AttributeValues, OperationError> {
        if (!read) return fail(std::move(read).error());
        return AttributeValues(std::move(read).value());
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
        case AttributeType::String: break;
    }
    auto pointers = run(BulkReader<char*>{api_->GRBgetstrattrarray, "GRBgetstrattrarray", api_->GRBgetstrattrlist,
                                          "GRBgetstrattrlist"});
    if (!pointers) return fail(std::move(pointers).error());
    // The texts belong to the library until its next call: copy them now.
    std::vector<std::string> texts;
    texts.reserve(count);
    for (const char* text : pointers.value()) texts.emplace_back(text != nullptr ? text : "");
    return AttributeValues(std::move(texts));
}

Outcome<std::vector<double>, OperationError> GurobiModel::element_reals(
    IdKind kind, const std::string& name, const std::optional<std::vector<std::uint64_t>>& ids,
    std::optional<std::size_t> length) const {
    auto prepared = prepare_bulk_read(*this, kind, name, ids);
    if (!prepared) return fail(std::move(prepared).error());
    const AttributeType type = prepared.value().info.type;
    if (type != AttributeType::Int && type != AttributeType::Double)
        return refuse(Input::OutBuffer, NotNumeric{name});
    const std::size_t count = prepared.value().selection.count;
    if (length && *length != count) return refuse(Input::OutBuffer, WrongLength{*length, count});

    Selection& selection = prepared.value().selection;
    auto values = read_elements(type, name, count, selection.indices ? selection.indices->data() : nullptr);
    if (!values) return fail(std::move(values).error());
    if (auto* reals = std::get_if<std::vector<double>>(&values.value())) return std::move(*reals);
    const auto& whole = std::get<std::vector<int>>(values.value());
    return std::vector<double>(whole.begin(), whole.end());
}

}  // namespace orbel::gurobi
