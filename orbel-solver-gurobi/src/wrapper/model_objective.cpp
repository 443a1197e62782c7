// Replacing the objective through four attribute calls.
#include "gurobi_model.h"

namespace orbel::gurobi {
namespace {

SolverError attribute_failed(const char* attribute, int code) {
    return SolverError::with_code("Failed to set objective attribute " + std::string(attribute), code);
}

}  // namespace

Outcome<Done, OperationError> GurobiModel::set_objective(const AffineFunction& function, bool maximise) {
    std::vector<VarId> ids;
    ids.reserve(function.terms.size());
    for (const Term& term : function.terms) ids.push_back(term.var);
    auto columns = solver_indices(*this, IdKind::Variable, ids, Input::TermVariables);
    if (!columns) return fail(std::move(columns).error());

    // Clear every coefficient first so that nothing of an earlier objective survives.
    const auto count = static_cast<int>(variables_.solver_count());
    std::vector<double> zeros(static_cast<std::size_t>(count), 0.0);
    if (int code = api_->GRBsetdblattrarray(model_, "Obj", 0, count, zeros.data()); code != 0)
        return fail(OperationError(attribute_failed("Obj", code)));
    // Each call sets (not adds): a repeated variable ends with its last coefficient.
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (int code = api_->GRBsetdblattrelement(model_, "Obj", columns.value()[k], function.terms[k].coeff); code != 0)
            return fail(OperationError(attribute_failed("Obj", code)));
    }
    if (int code = api_->GRBsetdblattr(model_, "ObjCon", function.constant); code != 0)
        return fail(OperationError(attribute_failed("ObjCon", code)));
    if (int code = api_->GRBsetintattr(model_, "ModelSense", maximise ? -1 : 1); code != 0)
        return fail(OperationError(attribute_failed("ModelSense", code)));
    return Done{};
}

}  // namespace orbel::gurobi
