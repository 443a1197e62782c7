#include "refused_libraries.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

namespace velarix {
namespace {

// What makes a later probe of `path` certain to be refused the same way. The
// path is kept as found (GUROBI_HOME included), not resolved: a change of
// GUROBI_HOME is a new library as far as the search is concerned.
struct Identity {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified_ns = 0;
    std::optional<std::string> license_file;

    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity_of(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    Identity identity{path, status.st_dev, status.st_ino, status.st_size,
                      static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec, {}};
    if (const char* license = std::getenv("GRB_LICENSE_FILE")) identity.license_file = license;
    return identity;
}

struct Refusal {
    Identity identity;
    orbel::gurobi::EnvFailure failure;
};

// Touched only by Model construction, which holds the interpreter lock.
std::vector<Refusal>& refusals() {
    static std::vector<Refusal> kept;
    return kept;
}

}  // namespace

std::optional<orbel::gurobi::EnvFailure> remembered_refusal(const std::string& path) {
    const auto identity = identity_of(path);
    if (!identity) return std::nullopt;
    for (const Refusal& refusal : refusals()) {
        if (refusal.identity == *identity) return refusal.failure;
    }
    return std::nullopt;
}

void remember_refusal(const std::string& path, const orbel::gurobi::EnvFailure& refusal) {
    auto identity = identity_of(path);
    if (!identity) return;
    auto& kept = refusals();
    // One entry per path: a file replaced at the same place takes its predecessor's slot.
    std::erase_if(kept, [&](const Refusal& old) { return old.identity.path == identity->path; });
    kept.push_back({std::move(*identity), refusal});
}

}  // namespace velarix
