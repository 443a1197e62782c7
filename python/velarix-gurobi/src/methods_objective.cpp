// Model.set_objective and Model.set_matrix_objective.
#include "function_arguments.h"
#include "messages.h"
#include "model_methods.h"

namespace velarix {

using namespace orbel::gurobi;

// Converts vars, coeffs and constant into one AffineFunction, taking infinities but refusing NaN,
// then sense as a 32-bit integer; the || stops at the first failure, so only that argument's error
// is raised.
PyObject* set_objective(GurobiModel& model, const Arguments<set_objective_declaration>& a) {
    AffineFunction function;
    std::int32_t sense = 0;
    if (!convert_function(a, Accepts::AnyButNaN, function) || !a.converter("sense").i32(a["sense"], sense)) return nullptr;

    // Only 1 maximises; every other value minimises (kept on purpose: see model_methods.h).
    auto done = model.set_objective(function, sense == 1);
    // A refusal about the term variables, such as an id that names no variable, is reported under
    // the vars argument's name.
    if (!done) return raise_operation_error(done.error(), {{Input::TermVariables, a.name("vars")}});
    Py_RETURN_NONE;
}

// Each part is an optional that stays empty when not given and is passed on empty:
// set_matrix_objective(constant=2.0) hands set_objective_parts only a constant, with coeffs, ids
// and maximise empty.
PyObject* set_matrix_objective(GurobiModel& model, const Arguments<set_matrix_objective_declaration>& a) {
    std::optional<std::vector<double>> coeffs;
    std::optional<std::vector<std::uint64_t>> ids;
    std::optional<double> constant;
    std::optional<bool> maximise;
    const Converter coeffs_argument = a.converter("coeffs"), constant_argument = a.converter("constant");
    const auto given = [](PyObject* value) { return value != nullptr && value != Py_None; };
    const auto not_nan = [&](std::size_t entry, double value) {
        return check_number(coeffs_argument.argument(), {"entry", entry}, value, Accepts::AnyButNaN);
    };
    // Absent and None count alike for coeffs and ids; each coefficient is checked with its entry
    // index, so a NaN at position 3 is reported as entry 3; the constant is checked for NaN only
    // once it has converted.
    if ((given(a["coeffs"]) && !coeffs_argument.real_list(a["coeffs"], coeffs.emplace(), not_nan)) ||
        (given(a["ids"]) && !a.converter("ids").id_list(a["ids"], ids.emplace())) ||
        !constant_argument.optional(a["constant"], constant, as_f64) ||
        (constant && !check_number(constant_argument.argument(), {}, *constant, Accepts::AnyButNaN)))
        return nullptr;
    // ids only say which variables the coefficients belong to, so ids alone are refused before the
    // model is touched.
    if (ids && !coeffs) return value_error("argument 'ids': given without coeffs"), nullptr;
    if (PyObject* maximize = a["maximize"]; given(maximize)) {
        // A bool, not any object with a truth value: sense numbers mean otherwise elsewhere.
        if (!PyBool_Check(maximize)) {
            PyErr_SetString(PyExc_TypeError, cast_error_message(maximize, "bool").c_str());
            return prefix_type_error(a.name("maximize")), nullptr;
        }
        maximise = maximize == Py_True;
    }

    auto done = model.set_objective_parts(std::move(coeffs), ids, constant, maximise);
    if (!done) {
        return raise_operation_error(done.error(), {{Input::ObjectiveCoefficients, a.name("coeffs")},
                                                    {Input::VariableIds, a.name("ids")}});
    }
    Py_RETURN_NONE;
}

}  // namespace velarix
