// Model.update, optimize, get_var_value, get_objective_value and set_optimizer_attr.
#include "binding/convert.h"
#include "binding/released_gil.h"
#include "messages.h"
#include "model_methods.h"
#include "solve_interrupt.h"

namespace velarix {
namespace {

using namespace orbel::gurobi;

PyObject* optional_float(const std::optional<double>& value) {
    if (!value) Py_RETURN_NONE;
    return PyFloat_FromDouble(*value);
}

bool is_numpy_bool(PyObject* value) {
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(value));
    PyRef module = PyRef::steal(PyObject_GetAttrString(type, "__module__"));
    PyRef name = PyRef::steal(PyObject_GetAttrString(type, "__name__"));
    if (!module || !name) {
        PyErr_Clear();
        return false;
    }
    return PyUnicode_Check(module.get()) && PyUnicode_CompareWithASCIIString(module.get(), "numpy") == 0 &&
           PyUnicode_Check(name.get()) &&
           (PyUnicode_CompareWithASCIIString(name.get(), "bool_") == 0 ||
            PyUnicode_CompareWithASCIIString(name.get(), "bool") == 0);
}

// bool, then a whole number that fits 64 bits, then anything with a float
// value, then text; the first that takes wins and earlier failures leave no trace.
std::optional<AttributeValue> attribute_value(PyObject* value) {
    if (PyBool_Check(value)) return AttributeValue(value == Py_True);
    if (is_numpy_bool(value)) {
        const int truth = PyObject_IsTrue(value);
        if (truth >= 0) return AttributeValue(truth == 1);
        PyErr_Clear();
    }
    if (PyLong_Check(value) || PyIndex_Check(value)) {
        PyRef index = PyRef::steal(PyNumber_Index(value));
        if (index) {
            int overflow = 0;
            const long long whole = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
            if (overflow == 0 && !(whole == -1 && PyErr_Occurred())) return AttributeValue(std::int64_t{whole});
        }
        PyErr_Clear();
    }
    double real = 0.0;
    if (raw::f64(value, real)) return AttributeValue(real);
    PyErr_Clear();
    std::string text;
    if (raw::text(value, text)) return AttributeValue(Text{std::move(text)});
    PyErr_Clear();
    return std::nullopt;
}

OptimizerAttribute attribute_key(std::string name) {
    if (name == "Silent") return Silent{};
    if (name == "TimeLimit") return TimeLimit{};
    return RawParameter{std::move(name)};
}

}  // namespace

PyObject* update(GurobiModel& model, const Arguments<update_declaration>&) {
    auto done = without_gil([&] { return model.update(); });
    if (!done) return raise_operation_error(done.error(), {});
    Py_RETURN_NONE;
}

PyObject* optimize(GurobiModel& model, const Arguments<optimize_declaration>&) {
    // The solver runs without the interpreter lock. Safe: the exclusive access
    // every method takes turns away other threads' calls on this Model
    // ("Already borrowed"), the caller's reference keeps the object alive, and
    // the wrapper touches no Python object. Other models are separate solver
    // models with their own library share.
    const SolveInterrupt interrupt(model);
    auto status = without_gil([&] { return model.optimize(); });
    if (!status) return raise_operation_error(status.error(), {}, "Optimization error: ");
    return PyLong_FromLong(static_cast<long>(status.value()));
}

PyObject* get_var_value(GurobiModel& model, const Arguments<get_var_value_declaration>& a) {
    std::uint64_t id = 0;
    if (!a.converter("var_id").u64(a["var_id"], id)) return nullptr;
    return optional_float(model.variable_value(id));
}

PyObject* get_objective_value(GurobiModel& model, const Arguments<get_objective_value_declaration>&) {
    return optional_float(model.objective_value());
}

PyObject* set_optimizer_attr(GurobiModel& model, const Arguments<set_optimizer_attr_declaration>& a) {
    const InputNames names = {{Input::ParameterName, a.name("attr")}, {Input::ParameterValue, a.name("value")}};
    std::string name;
    if (!a.converter("attr").text(a["attr"], name)) return nullptr;
    auto value = attribute_value(a["value"]);
    if (!value) return raise_operation_error(Refusal{Input::ParameterValue, UnsupportedValue{}}, names);
    auto done = model.set_optimizer_attribute(attribute_key(std::move(name)), *value);
    if (!done) return raise_operation_error(done.error(), names);
    Py_RETURN_NONE;
}

}  // namespace velarix
