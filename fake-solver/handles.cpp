/*
 * Keeps the registry of live and freed environments and models. new_env and new_model allocate
 * objects and give them the next ids. free_env and free_model move objects out of the live maps
 * into a bounded graveyard per kind, and record their ids in dead_ids so a stale handle can still
 * be logged by its old id. live_env accepts both GRBloadenv environments and live models' own
 * environments. reset rewinds ids and counters but frees nothing.
 */
#include "handles.h"

namespace fake {
namespace {

// Drops the recorded ids of an object leaving the graveyard; a model's own environment goes with
// it, since free_model recorded both.
void forget(Handles& h, const GRBenv& e) { h.dead_ids.erase(&e); }
void forget(Handles& h, const GRBmodel& m) {
    h.dead_ids.erase(&m);
    h.dead_ids.erase(m.env.get());
}

// Keeps a freed object's memory (with its parameters dropped) for a while.
template <class T>
void bury(Handles& h, std::deque<std::unique_ptr<T>>& graveyard, std::unique_ptr<T> obj) {
    graveyard.push_back(std::move(obj));
    // Past kGraveyard kept objects the oldest is destroyed and its ids forgotten first, so a later
    // object at the same address is not taken for the dead one.
    if (graveyard.size() > kGraveyard) {
        forget(h, *graveyard.front());
        graveyard.pop_front();
    }
}

}  // namespace

GRBenv* Handles::live_env(const GRBenv* e) {
    if (auto it = envs.find(e); it != envs.end()) return it->second.get();
    // A model's own environment is never in envs; it is found through model_envs.
    if (auto it = model_envs.find(e); it != model_envs.end()) return it->second->env.get();
    return nullptr;
}

GRBmodel* Handles::live_model(const GRBmodel* m) {
    auto it = models.find(m);
    return it == models.end() ? nullptr : it->second.get();
}

long long Handles::dead_id(const void* h) const {
    auto it = h ? dead_ids.find(h) : dead_ids.end();
    return it == dead_ids.end() ? 0 : it->second;
}

GRBenv* Handles::new_env() {
    auto e = std::make_unique<GRBenv>();
    e->id = next_env++;
    GRBenv* p = e.get();
    envs.emplace(p, std::move(e));
    ++envs_created;
    return p;
}

GRBmodel* Handles::new_model(const GRBenv& from, int numvars) {
    auto m = std::make_unique<GRBmodel>();
    m->id = next_model++;
    m->cols = numvars;
    m->env = std::make_unique<GRBenv>();
    // The own environment takes the next environment id, so after environment 1 the first model's
    // environment is 2.
    m->env->id = next_env++;
    m->env->owner = m.get();
    m->env->params = from.params;
    GRBmodel* p = m.get();
    model_envs.emplace(p->env.get(), p);
    models.emplace(p, std::move(m));
    ++models_created;
    return p;
}

void Handles::free_env(GRBenv* e) {
    // e must be in envs; extract removes it without destroying it, so the same object can move to
    // the graveyard.
    auto node = envs.extract(e);
    e->params = Params{};
    dead_ids[e] = e->id;
    bury(*this, dead_envs, std::move(node.mapped()));
    ++envs_freed;
}

void Handles::free_model(GRBmodel* m) {
    // Unmapping the own environment first makes live_env reject it at once.
    model_envs.erase(m->env.get());
    auto node = models.extract(m);
    m->env->params = Params{};
    dead_ids[m] = m->id;
    dead_ids[m->env.get()] = m->env->id;
    bury(*this, dead_models, std::move(node.mapped()));
    ++models_freed;
}

void Handles::reset() {
    for (auto& [p, e] : envs) e->params = Params{};
    for (auto& [p, m] : models) m->env->params = Params{};
    next_env = next_model = 1;
    envs_created = models_created = envs_freed = models_freed = bad_handles = 0;
}

}  // namespace fake
