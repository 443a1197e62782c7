// Owning handle of a started solver environment.
#pragma once

#include <memory>
#include <string>

#include "gurobi_api.h"
#include "outcome.h"

namespace orbel::gurobi {

class GurobiEnv {
public:
    // Loads (no log file) and starts an environment. The error is a plain text
    // such as "Failed to start Gurobi environment: error code 10009".
    static Outcome<std::shared_ptr<GurobiEnv>, std::string> create(SharedApi api);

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
