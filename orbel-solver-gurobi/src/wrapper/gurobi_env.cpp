#include "gurobi_env.h"

namespace orbel::gurobi {
namespace {

// The failure of `step` with `code`, in the library's words too when it has them.
// `env` is freed here: the library hands back an environment even when loading
// fails (it carries the message), and it is ours to free.
EnvFailure failed(const GurobiApi& api, GRBenv* env, const char* step, int code) {
    EnvFailure failure{std::string("Failed to ") + step + " Gurobi environment: error code " + std::to_string(code),
                       code, {}};
    if (env == nullptr) return failure;
    if (api.GRBgeterrormsg != nullptr) {
        if (const char* message = api.GRBgeterrormsg(env)) failure.solver_message = message;
    }
    api.GRBfreeenv(env);
    return failure;
}

}  // namespace

Outcome<std::shared_ptr<GurobiEnv>, EnvFailure> GurobiEnv::create(SharedApi api) {
    GRBenv* env = nullptr;
    if (int code = api->GRBloadenv(&env, nullptr); code != 0) return fail(failed(*api, env, "load", code));
    if (int code = api->GRBstartenv(env); code != 0) return fail(failed(*api, env, "start", code));
    return std::make_shared<GurobiEnv>(std::move(api), env);
}

GurobiEnv::~GurobiEnv() {
    if (env_ != nullptr) api_->GRBfreeenv(env_);
}

}  // namespace orbel::gurobi
