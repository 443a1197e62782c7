// Model.set_objective.
#include "function_arguments.h"
#include "messages.h"
#include "model_methods.h"

namespace velarix {

using namespace orbel::gurobi;

PyObject* set_objective(GurobiModel& model, const Arguments<set_objective_declaration>& a) {
    AffineFunction function;
    std::int32_t sense = 0;
    if (!convert_function(a, function) || !a.converter("sense").i32(a["sense"], sense)) return nullptr;

    // Only 1 maximises; every other value minimises (kept on purpose: see model_methods.h).
    auto done = model.set_objective(function, sense == 1);
    if (!done) return raise_operation_error(done.error(), {{Input::TermVariables, a.name("vars")}});
    Py_RETURN_NONE;
}

}  // namespace velarix
