// Model(name=None, dll_path=None): find and load the solver library, start an
// environment, create the solver model in it; and the reverse at destruction.
#include <unistd.h>

#include <new>

#include "binding/convert.h"
#include "binding/errors.h"
#include "binding/process_output.h"
#include "binding/released_gil.h"
#include "gurobi_api.h"
#include "gurobi_env.h"
#include "library_location.h"
#include "model_methods.h"
#include "model_object.h"
#include "messages.h"
#include "quoted_text.h"

namespace velarix {
namespace {

using namespace orbel::gurobi;

constexpr char notice[] =
    "No DLL path provided, attempting to load Gurobi library from environment variables and common locations.\n";

// A failed construction step: the step's error behind a fixed phrase.
PyObject* step_failed(const std::string& rendering, std::source_location where = std::source_location::current()) {
    return raise_internal_failure("construction step returned an error where a result was expected: " + rendering,
                                  where);
}

// The interpreter's import path, where a pip-installed gurobipy would live.
std::vector<std::string> import_path() {
    std::vector<std::string> roots;
    PyObject* path = PySys_GetObject("path");  // borrowed
    if (path == nullptr || !PyList_Check(path)) return roots;
    for (Py_ssize_t i = 0; i < PyList_Size(path); ++i) {
        std::string root;
        if (raw::text(PyList_GetItem(path, i), root)) {
            roots.push_back(std::move(root));
        } else {
            PyErr_Clear();
        }
    }
    return roots;
}

}  // namespace

namespace {

// Finds and loads the library (`dll_path`, else the search that the notice
// announces) and starts an environment in it; null with the fatal exception
// set on a failed step.
std::shared_ptr<GurobiEnv> start_environment(const std::optional<std::string>& dll_path) {
    LibrarySource source{LibrarySource::Kind::FilePath, dll_path.value_or(std::string())};
    if (!dll_path) {
        write_to_descriptor(STDOUT_FILENO, notice);
        auto located = locate_library(import_path());
        if (!located) return raise_internal_failure("Failed to load Gurobi library: " + located.error()), nullptr;
        source = std::move(located).value();
    }
    auto path = resolve_library_path(source);
    if (!path) return step_failed(quoted(path.error())), nullptr;

    // Each step hands what it made to the next; a failure releases it all,
    // newest first, as the owners go out of scope.
    auto api = GurobiApi::load(path.value());
    if (!api) return step_failed(render(api.error())), nullptr;
    auto env = GurobiEnv::create(std::move(api).value());
    if (!env) return step_failed(quoted(env.error())), nullptr;
    return std::move(env).value();
}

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
        Arguments<2> a(model_new_declaration);
        if (!a.parse(model_class_name, args, kwargs)) return nullptr;
        std::optional<std::string> name, dll_path;
        if (!a.converter(0).optional(a[0], name, as_text) || !a.converter(1).optional(a[1], dll_path, as_text))
            return nullptr;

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
        Arguments<3> a(read_declaration);
        if (!a.parse(model_class_name, args, kwargs)) return nullptr;
        std::string path;
        std::optional<std::string> name, dll_path;
        if (!a.converter(0).path(a[0], path) || !a.converter(1).optional(a[1], name, as_text) ||
            !a.converter(2).optional(a[2], dll_path, as_text))
            return nullptr;

        auto env = start_environment(dll_path);
        if (!env) return nullptr;
        // A large file takes a while to read: other threads run meanwhile.
        auto model = without_gil([&] { return GurobiModel::read(std::move(env), path, name); });
        if (!model) {
            return raise_operation_error(model.error(), {{Input::Path, a.name(0)}, {Input::ModelName, a.name(1)}},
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
