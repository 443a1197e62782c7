#include "gurobi_env.h"

namespace orbel::gurobi {

Outcome<std::shared_ptr<GurobiEnv>, std::string> GurobiEnv::create(SharedApi api) {
    GRBenv* env = nullptr;
    if (int code = api->GRBloadenv(&env, nullptr); code != 0) {
        // The library hands back an environment even when loading fails
        // (it carries the error message); it is ours to free.
        if (env != nullptr) api->GRBfreeenv(env);
        return fail("Failed to load Gurobi environment: error code " + std::to_string(code));
    }
    if (int code = api->GRBstartenv(env); code != 0) {
        api->GRBfreeenv(env);
        return fail("Failed to start Gurobi environment: error code " + std::to_string(code));
    }
    return std::make_shared<GurobiEnv>(std::move(api), env);
}

GurobiEnv::~GurobiEnv() {
    if (env_ != nullptr) api_->GRBfreeenv(env_);
}

}  // namespace orbel::gurobi
