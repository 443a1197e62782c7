#include "entry_points/handles.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace velarix::highs {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<const GRBenv*, std::unique_ptr<GRBenv>> envs;
    std::unordered_map<const GRBmodel*, std::unique_ptr<GRBmodel>> models;
    std::unordered_map<const GRBenv*, GRBmodel*> model_envs;
};

// Never destroyed: models still alive when the process exits must not be torn
// down by static destructors, which may run after HiGHS's own.
Registry& registry() {
    static Registry* const r = std::make_unique<Registry>().release();
    return *r;
}

// Bumped by every freed model. A thread that builds a model calls into it
// millions of times in a row, so each thread remembers the last model it found
// live, and trusts that memory until any model is freed.
std::atomic<std::uint64_t> models_freed{0};

struct LastModel {
    const GRBmodel* handle = nullptr;
    Model* model = nullptr;
    std::uint64_t freed = 0;
};
thread_local LastModel last_model;

}  // namespace

GRBenv* live_env(const GRBenv* env) {
    if (env == nullptr) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.envs.find(env); it != r.envs.end()) return it->second.get();
    if (auto it = r.model_envs.find(env); it != r.model_envs.end()) return &it->second->env;
    return nullptr;
}

Model* live_model(const GRBmodel* model) {
    if (model == nullptr) return nullptr;
    const std::uint64_t freed = models_freed.load(std::memory_order_acquire);
    if (model == last_model.handle && freed == last_model.freed) return last_model.model;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.models.find(model);
    if (it == r.models.end()) return nullptr;
    last_model = {model, &it->second->model, freed};
    return last_model.model;
}

GRBenv* new_env() {
    auto env = std::make_unique<GRBenv>();
    GRBenv* handle = env.get();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.envs.emplace(handle, std::move(env));
    return handle;
}

void free_env(GRBenv* env) {
    // A model's own environment goes with its model, never on its own.
    guarded([&] {
        std::unique_ptr<GRBenv> doomed;
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        if (auto node = r.envs.extract(env); !node.empty()) doomed = std::move(node.mapped());
        return kOk;
    });
}

GRBmodel* register_model(std::unique_ptr<GRBmodel> model) {
    GRBmodel* handle = model.get();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Either both entries or neither: a model that cannot be registered is freed.
    const auto entry = r.models.emplace(handle, std::move(model)).first;
    try {
        r.model_envs.emplace(&handle->env, handle);
    } catch (...) {
        r.models.erase(entry);
        throw;
    }
    return handle;
}

int free_model(GRBmodel* model) {
    std::unique_ptr<GRBmodel> doomed;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.models.find(model);
        if (it == r.models.end()) return kNullArgument;
        // Not from inside its own solve's callback, while HiGHS runs on it.
        if (it->second->model.optimizing()) return kOptimizationInProgress;
        auto node = r.models.extract(it);
        r.model_envs.erase(&model->env);
        doomed = std::move(node.mapped());
        models_freed.fetch_add(1, std::memory_order_acq_rel);
    }
    return kOk;  // freed here, outside the lock
}

}  // namespace velarix::highs
