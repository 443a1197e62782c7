// Model.write; Model.read lives with construction (model_construction.cpp).
#include "binding/convert.h"
#include "binding/released_gil.h"
#include "messages.h"
#include "model_methods.h"

namespace velarix {

using namespace orbel::gurobi;

PyObject* write(GurobiModel& model, const Arguments<1>& a) {
    std::string path;
    if (!a.converter(0).path(a[0], path)) return nullptr;
    // A large model takes a while to write: other threads run meanwhile.
    auto done = without_gil([&] { return model.write(path); });
    if (!done) return raise_operation_error(done.error(), {{Input::Path, a.name(0)}}, file_context("write", path));
    Py_RETURN_NONE;
}

}  // namespace velarix
