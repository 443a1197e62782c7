// Owning handle of a started solver environment.
#pragma once

#include <memory>
#include <string>

#include "gurobi_api.h"
#include "outcome.h"

namespace orbel::gurobi {

// Why an environment did not load or start.
struct EnvFailure {
    std::string text;            // "Failed to start Gurobi environment: error code 10009"
    int code;                    // the solver's code
    std::string solver_message;  // the library's own words (GRBgeterrormsg); empty when it has none
};

class GurobiEnv {
public:
    // Loads (no log file) and starts an environment.
    static Outcome<std::shared_ptr<GurobiEnv>, EnvFailure> create(SharedApi api);

    GurobiEnv(SharedApi api, GRBenv* env) noexcept : api_(std::move(api)), env_(env) {}
    GurobiEnv(const GurobiEnv&) = delete;
    GurobiEnv& operator=(const GurobiEnv&) = delete;
    // Frees the environment, then releases the library share (members go after the body).
    ~GurobiEnv();

    const SharedApi& api() const noexcept { return api_; }
    GRBenv* handle() const noexcept { return env_; }

private:
    SharedApi api_;
    GRBenv* env_;
};

}  // namespace orbel::gurobi
