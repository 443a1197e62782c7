// Replacing the objective through four attribute calls.
#include "gurobi_model.h"

namespace orbel::gurobi {
namespace {

SolverRefusal attribute_failed(const char* attribute, int code) {
    return SolverRefusal::whole("the objective's " + std::string(attribute), code);
}

}  // namespace

Outcome<Done, OperationError> GurobiModel::set_objective(const AffineFunction& function, bool maximise) {
    std::vector<VarId> ids;
    ids.reserve(function.terms.size());
    for (const Term& term : function.terms) ids.push_back(term.var);
    if (auto refused = check_var_ids(ids)) return fail(OperationError(std::move(*refused)));

    // Clear every coefficient first so that nothing of an earlier objective survives.
    std::vector<double> zeros(variables_, 0.0);
    if (int code = api_->GRBsetdblattrarray(model_, "Obj", 0, static_cast<int>(variables_), zeros.data()); code != 0)
        return fail(OperationError(attribute_failed("Obj", code)));
    // Each call sets (not adds): a repeated variable ends with its last coefficient.
    for (const Term& term : function.terms) {
        if (int code = api_->GRBsetdblattrelement(model_, "Obj", static_cast<int>(term.var), term.coeff); code != 0)
            return fail(OperationError(attribute_failed("Obj", code)));
    }
    if (int code = api_->GRBsetdblattr(model_, "ObjCon", function.constant); code != 0)
        return fail(OperationError(attribute_failed("ObjCon", code)));
    if (int code = api_->GRBsetintattr(model_, "ModelSense", maximise ? -1 : 1); code != 0)
        return fail(OperationError(attribute_failed("ModelSense", code)));
    return Done{};
}

}  // namespace orbel::gurobi
