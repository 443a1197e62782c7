// Model(name=None, dll_path=None): find and load the solver library, start an
// environment, create the solver model in it; and the reverse at destruction.
#include <new>

#include "binding/convert.h"
#include "binding/errors.h"
#include "binding/released_gil.h"
#include "library_choice.h"
#include "model_methods.h"
#include "model_object.h"
#include "messages.h"
#include "quoted_text.h"

namespace velarix {

using namespace orbel::gurobi;

namespace {

// A new Model of `type` that owns `model`; when it cannot be allocated the
// model is freed on the way out.
PyObject* model_instance(PyTypeObject* type, GurobiModel&& model) {
    auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    PyObject* self = alloc(type, 0);
    if (self == nullptr) return nullptr;
    ModelObject& object = model_object(self);
    new (&object.access) AccessState();
    new (&object.model) std::optional<GurobiModel>(std::move(model));
    return self;
}

}  // namespace

PyObject* construct_model(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return boundary([&]() -> PyObject* {
        Arguments<model_new_declaration> a;
        if (!a.parse(model_class_name, args, kwargs)) return nullptr;
        std::optional<std::string> name, dll_path;
        if (!a.converter("name").optional(a["name"], name, as_text) || !a.converter("dll_path").optional(a["dll_path"], dll_path, as_text))
            return nullptr;

        // Each step hands what it made to the next; a failure releases it all,
        // newest first, as the owners go out of scope.
        auto env = start_environment(dll_path);
        if (!env) return nullptr;
        auto model = GurobiModel::create(std::move(env), std::move(name));
        if (!model) {
            if (auto* text = std::get_if<std::string>(&model.error())) return step_failed(quoted(*text));
            return step_failed(render(std::get<InteriorNul>(model.error())));
        }
        return model_instance(type, std::move(model).value());
    });
}

PyObject* read_model(PyObject* type, PyObject* args, PyObject* kwargs) {
    return boundary([&]() -> PyObject* {
        Arguments<read_declaration> a;
        if (!a.parse(model_class_name, args, kwargs)) return nullptr;
        std::string path;
        std::optional<std::string> name, dll_path;
        if (!a.converter("path").path(a["path"], path) || !a.converter("name").optional(a["name"], name, as_text) ||
            !a.converter("dll_path").optional(a["dll_path"], dll_path, as_text))
            return nullptr;

        auto env = start_environment(dll_path);
        if (!env) return nullptr;
        // A large file takes a while to read: other threads run meanwhile.
        auto model = without_gil([&] { return GurobiModel::read(std::move(env), path, name); });
        if (!model) {
            return raise_operation_error(model.error(), {{Input::Path, a.name("path")}, {Input::ModelName, a.name("name")}},
                                         file_context("read", path));
        }
        return model_instance(reinterpret_cast<PyTypeObject*>(type), std::move(model).value());
    });
}

void destroy_model(PyObject* self) {
    ModelObject& object = model_object(self);
    // Frees the solver model, then the last library share unloads the library.
    object.model.~optional();
    object.access.~AccessState();
    PyTypeObject* type = Py_TYPE(self);
    auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free_slot(self);
    Py_DECREF(type);  // instances of a heap type hold a reference to it
}

}  // namespace velarix
