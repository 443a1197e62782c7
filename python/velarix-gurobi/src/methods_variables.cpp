// Model.add_variable and Model.add_variables.
#include "binding/arguments.h"
#include "binding/convert.h"
#include "binding/errors.h"
#include "model_object.h"

namespace velarix {
namespace {

using namespace orbel::gurobi;

// An optional list of bounds, as the wrapper takes it.
bool bound_list(const char* argument, PyObject* object, std::optional<BoundValues>& out) {
    if (object == nullptr || object == Py_None) return true;
    return Converter(argument).real_list(object, std::get<std::vector<double>>(out.emplace(std::vector<double>{})));
}

}  // namespace

PyObject* add_variable(PyObject* self, PyObject* args, PyObject* kwargs) {
    return boundary([&]() -> PyObject* {
        Arguments<4> a;
        if (!a.parse("Model.add_variable()", {"name", "vtype", "lb", "ub"}, 0, args, kwargs)) return nullptr;
        ModelObject& object = model_object(self);
        ExclusiveAccess access(object.access);
        if (!access) return nullptr;

        std::optional<std::string> name;
        std::optional<char32_t> vtype;
        std::optional<double> lb, ub;
        if (!Converter("name").optional(a[0], name, as_text) || !Converter("vtype").optional(a[1], vtype, as_character) ||
            !Converter("lb").optional(a[2], lb, as_f64) || !Converter("ub").optional(a[3], ub, as_f64))
            return nullptr;

        auto id = object.model->add_variable(std::move(name), vtype, lb, ub);
        if (!id) return raise_operation_error(id.error());
        return PyLong_FromUnsignedLongLong(id.value());
    });
}

PyObject* add_variables(PyObject* self, PyObject* args, PyObject* kwargs) {
    return boundary([&]() -> PyObject* {
        Arguments<5> a;
        if (!a.parse("Model.add_variables()", {"n", "names", "vtypes", "lbs", "ubs"}, 1, args, kwargs))
            return nullptr;
        ModelObject& object = model_object(self);
        ExclusiveAccess access(object.access);
        if (!access) return nullptr;

        std::uint64_t n = 0;
        std::optional<std::vector<std::string>> name_list;
        std::optional<std::vector<char32_t>> vtypes;
        std::optional<BoundValues> lbs, ubs;
        if (!Converter("n").u64(a[0], n) || !Converter("names").optional_list(a[1], name_list, as_text) ||
            !Converter("vtypes").optional_list(a[2], vtypes, as_character) || !bound_list("lbs", a[3], lbs) ||
            !bound_list("ubs", a[4], ubs))
            return nullptr;

        std::optional<VariableNames> names;
        if (name_list) names = std::move(*name_list);
        auto ids = object.model->add_variables(n, std::move(names), std::move(vtypes), std::move(lbs), std::move(ubs));
        if (!ids) return raise_operation_error(ids.error());
        return int_list(ids.value());
    });
}

}  // namespace velarix
