// Model.write; Model.read lives with construction (model_construction.cpp).
#include "binding/convert.h"
#include "binding/released_gil.h"
#include "messages.h"
#include "model_methods.h"

namespace velarix {

using namespace orbel::gurobi;

PyObject* write(GurobiModel& model, const Arguments<write_declaration>& a) {
    std::string path;
    if (!a.converter("path").path(a["path"], path)) return nullptr;
    // A large model takes a while to write: other threads run meanwhile.
    auto done = without_gil([&] { return model.write(path); });
    if (!done) return raise_operation_error(done.error(), {{Input::Path, a.name("path")}}, file_context("write", path));
    Py_RETURN_NONE;
}

}  // namespace velarix
