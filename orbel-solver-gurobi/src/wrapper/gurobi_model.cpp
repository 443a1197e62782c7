/*
 * Creates a solver model in an environment and owns it alone: a move hands over the model handle
 * and both id maps and leaves the source null, so only one destructor frees it. The model keeps a
 * share of the library, not of the environment.
 */
#include "gurobi_model.h"

#include <utility>

namespace orbel::gurobi {

Outcome<GurobiModel, ModelCreationError> GurobiModel::create(std::shared_ptr<GurobiEnv> env,
                                                             std::optional<std::string> name) {
    // Moving the holder in here means it is released when this function returns.
    const std::shared_ptr<GurobiEnv> holder = std::move(env);
    // An absent name becomes "model".
    const std::string model_name = std::move(name).value_or("model");
    if (auto nul = refuse_interior_nul(model_name)) return fail(ModelCreationError(std::move(*nul)));

    GRBmodel* model = nullptr;
    // Zero variables and no arrays, so the model starts empty.
    const int code = holder->api()->GRBnewmodel(holder->handle(), &model, model_name.c_str(), 0,
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
    if (code != 0) {
        return fail(ModelCreationError("Failed to create Gurobi model: error code " + std::to_string(code)));
    }
    return GurobiModel(holder->api(), model);
}

GurobiModel::GurobiModel(GurobiModel&& other) noexcept
    : api_(std::move(other.api_)),
      model_(std::exchange(other.model_, nullptr)),
      variables_(std::move(other.variables_)),
      constraints_(std::move(other.constraints_)) {}

GurobiModel& GurobiModel::operator=(GurobiModel&& other) noexcept {
    if (this != &other) {
        // The old model moves into `discarded`, which frees it at the end of this block, after the
        // fields are replaced.
        GurobiModel discarded(std::move(*this));
        api_ = std::move(other.api_);
        model_ = std::exchange(other.model_, nullptr);
        variables_ = std::move(other.variables_);
        constraints_ = std::move(other.constraints_);
    }
    return *this;
}

GurobiModel::~GurobiModel() {
    if (model_ != nullptr) api_->GRBfreemodel(model_);
}

}  // namespace orbel::gurobi
