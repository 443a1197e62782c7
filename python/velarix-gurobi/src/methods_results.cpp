// Model.get_attr, get_var_attr, get_constr_attr and compute_iis.
#include "binding/buffer.h"
#include "binding/convert.h"
#include "binding/released_gil.h"
#include "messages.h"
#include "model_methods.h"

namespace velarix {
namespace {

using namespace orbel::gurobi;

// Texts come from the solver as bytes; any that are not UTF-8 are replaced, not refused.
PyObject* text_object(const std::string& text) {
    // The "replace" handler turns each byte that is not valid UTF-8 into U+FFFD, so such a text
    // still comes back as a str instead of raising.
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}

// An int alternative becomes a Python int and a double a float; any other value is read as the
// text alternative.
PyObject* scalar_object(const AttributeScalar& value) {
    if (const auto* whole = std::get_if<int>(&value)) return PyLong_FromLong(*whole);
    if (const auto* real = std::get_if<double>(&value)) return PyFloat_FromDouble(*real);
    return text_object(std::get<std::string>(value));
}

// A new list of one Python object per value.
template <class T, class Make>
PyObject* list_of(const std::vector<T>& values, Make make) {
    // On any failure the half-built list is dropped by its PyRef and null is returned;
    // PyList_SetItem takes over the item's reference, so a filled slot needs no release of its
    // own.
    PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(values.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < values.size(); ++i) {
        PyObject* item = make(values[i]);
        if (item == nullptr || PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item) != 0) return nullptr;
    }
    return list.release();
}

PyObject* values_list(const AttributeValues& values) {
    return std::visit(
        [](const auto& each) -> PyObject* {
            using T = typename std::decay_t<decltype(each)>::value_type;
            // Characters become one-character strs; the cast through unsigned char keeps bytes
            // above 127 as code points 128 to 255 instead of negative ordinals.
            if constexpr (std::is_same_v<T, int>) return list_of(each, [](int v) { return PyLong_FromLong(v); });
            if constexpr (std::is_same_v<T, double>)
                return list_of(each, [](double v) { return PyFloat_FromDouble(v); });
            if constexpr (std::is_same_v<T, char>)
                return list_of(each, [](char v) { return PyUnicode_FromOrdinal(static_cast<unsigned char>(v)); });
            if constexpr (std::is_same_v<T, std::string>) return list_of(each, text_object);
        },
        values);
}

// get_var_attr and get_constr_attr: (name, ids=None, out=None).
PyObject* element_attribute(GurobiModel& model, const Arguments<3>& a, IdKind kind) {
    // Without out, an attribute of any type comes back as a new list; with out, only reals are
    // read, the buffer's size goes to the model with the ids, and out itself is filled and
    // returned.
    std::string name;
    std::optional<std::vector<std::uint64_t>> ids;
    if (!a.converter(0).text(a[0], name)) return nullptr;
    // ids stays empty when absent or None, which reads every element in id order.
    if (a[1] != nullptr && a[1] != Py_None && !a.converter(1).id_list(a[1], ids.emplace())) return nullptr;
    const InputNames names = {{Input::AttributeName, a.name(0)}, {Input::Ids, a.name(1)}, {Input::OutBuffer, a.name(2)}};
    if (a[2] == nullptr || a[2] == Py_None) {
        auto values = model.element_attribute(kind, name, ids);
        if (!values) return raise_operation_error(values.error(), names, reading(name));
        return values_list(values.value());
    }
    auto out = buffer::RealsOut::open(a[2]);
    if (!out) return prefix_type_error(a.name(2)), nullptr;
    auto values = model.element_reals(kind, name, ids, out->size());
    if (!values) return raise_operation_error(values.error(), names, reading(name));
    if (!out->fill(values.value())) return nullptr;
    // The caller gets a new reference to the same out object, not a copy of it.
    return PyRef::borrow(a[2]).release();
}

}  // namespace

// The model tells failure apart from having no value now; only the latter becomes None, as for
// ObjVal before a solve.
PyObject* get_attr(GurobiModel& model, const Arguments<1>& a) {
    std::string name;
    if (!a.converter(0).text(a[0], name)) return nullptr;
    auto value = model.model_attribute(name);
    if (!value) return raise_operation_error(value.error(), {{Input::AttributeName, a.name(0)}}, reading(name));
    if (!value.value()) Py_RETURN_NONE;
    return scalar_object(*value.value());
}

PyObject* get_var_attr(GurobiModel& model, const Arguments<3>& a) {
    return element_attribute(model, a, IdKind::Variable);
}

PyObject* get_constr_attr(GurobiModel& model, const Arguments<3>& a) {
    return element_attribute(model, a, IdKind::Constraint);
}

// The caller holds exclusive access while the lock is dropped, so no other call on this model can
// run during the computation.
PyObject* compute_iis(GurobiModel& model, const Arguments<0>&) {
    // Runs without the interpreter lock, as optimize() does and for its reasons.
    auto done = without_gil([&] { return model.compute_iis(); });
    if (!done) return raise_operation_error(done.error(), {}, "cannot compute an IIS: ");
    Py_RETURN_NONE;
}

}  // namespace velarix
