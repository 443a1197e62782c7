// Model files: writing a model (or its solution) out, and reading one in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "gurobi_model.h"
#include "solver_code.h"

namespace orbel::gurobi {
namespace {

Failure<OperationError> file_error(const std::string& path, int error) {
    return fail(OperationError(FileError{path, error}));
}

// The process's file creation mask, read without changing it (umask() cannot
// read it without setting it, which other threads would see).
mode_t creation_mask() {
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                std::fclose(status);
                return static_cast<mode_t>(mask);
            }
        }
        std::fclose(status);
    }
    return 022;
}

// The permissions a file written at `path` gets: those of the file it
// replaces, else what creating it would give.
mode_t file_mode(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
    return 0666 & ~creation_mask();
}

// Where writing `path` puts the file: through a symbolic link to its target,
// so that the link stays a link.
std::string write_target(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// A new empty file beside `path` whose name ends as the path's does, so that
// the solver picks the same kind of file (".lp", ".mps.gz", ...) from it. It
// is removed when the owner goes, unless kept.
class TemporarySibling {
public:
    static Outcome<TemporarySibling, int> create(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        std::string name = folder + ".XXXXXX-" + base;
        // mkstemps fills in the six X and keeps the rest, the base name, as it is.
        const int descriptor = mkstemps(name.data(), static_cast<int>(base.size() + 1));
        if (descriptor < 0) return fail(errno);
        ::fchmod(descriptor, file_mode(path));
        ::close(descriptor);
        return TemporarySibling(std::move(name));
    }
    TemporarySibling(TemporarySibling&& other) noexcept : name_(std::move(other.name_)) { other.name_.clear(); }
    TemporarySibling& operator=(TemporarySibling&&) = delete;
    ~TemporarySibling() {
        if (!name_.empty()) ::unlink(name_.c_str());
    }

    const std::string& name() const noexcept { return name_; }
    // Moves the file to `path`, replacing what was there; false with errno set.
    bool move_to(const std::string& path) {
        if (::rename(name_.c_str(), path.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

private:
    explicit TemporarySibling(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

}  // namespace

Outcome<Done, OperationError> GurobiModel::write(const std::string& path) {
    if (api_->GRBwrite == nullptr) return fail(OperationError(MissingEntryPoint{"GRBwrite"}));
    if (auto nul = refuse_interior_nul(path)) return refuse(Input::Path, std::move(*nul));
    if (path.empty() || path.back() == '/') return file_error(path, EISDIR);
    if (auto applied = apply_pending_removals(); !applied) return fail(std::move(applied).error());

    const std::string target = write_target(path);
    auto temporary = TemporarySibling::create(target);
    if (!temporary) return file_error(path, temporary.error());
    if (const int code = api_->GRBwrite(model_, temporary.value().name().c_str()); code != 0)
        return fail(OperationError(solver_code(code)));
    if (!temporary.value().move_to(target)) return file_error(path, errno);
    return Done{};
}

Outcome<GurobiModel, OperationError> GurobiModel::read(std::shared_ptr<GurobiEnv> env, const std::string& path,
                                                       const std::optional<std::string>& name) {
    const std::shared_ptr<GurobiEnv> holder = std::move(env);
    const GurobiApi& api = *holder->api();
    if (api.GRBreadmodel == nullptr) return fail(OperationError(MissingEntryPoint{"GRBreadmodel"}));
    if (auto nul = refuse_interior_nul(path)) return refuse(Input::Path, std::move(*nul));
    // The solver's refusal of a file it cannot open says nothing of why.
    const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe < 0) return file_error(path, errno);
    ::close(probe);

    GRBmodel* handle = nullptr;
    if (const int code = api.GRBreadmodel(holder->handle(), path.c_str(), &handle); code != 0) {
        if (handle != nullptr) api.GRBfreemodel(handle);
        return fail(OperationError(solver_code_of(api, holder->handle(), code)));
    }
    GurobiModel model(holder->api(), handle);
    if (name) {
        if (auto nul = refuse_interior_nul(*name)) return refuse(Input::ModelName, std::move(*nul));
        if (const int code = api.GRBsetstrattr(handle, "ModelName", name->c_str()); code != 0)
            return fail(OperationError(model.solver_code(code)));
        if (const int code = api.GRBupdatemodel(handle); code != 0) return fail(OperationError(model.solver_code(code)));
    }
    // Ids number what the file holds, in the solver's order.
    int variables = 0, constraints = 0;
    if (const int code = api.GRBgetintattr(handle, "NumVars", &variables); code != 0)
        return fail(OperationError(model.solver_code(code)));
    if (const int code = api.GRBgetintattr(handle, "NumConstrs", &constraints); code != 0)
        return fail(OperationError(model.solver_code(code)));
    model.variables_.add(static_cast<std::uint64_t>(variables));
    model.constraints_.add(static_cast<std::uint64_t>(constraints));
    return model;
}

}  // namespace orbel::gurobi
