// Models: making, building, solving, changing and freeing them, their files,
// and the entry points programs written for Gurobi resolve beyond those.
#include <memory>
#include <vector>

#include "entry_points/exports.h"
#include "entry_points/handles.h"
#include "model/erase_marked.h"
#include "model/input_rules.h"
#include "files/read_files.h"

using namespace velarix::highs;

namespace {

// Makes a model in a started environment, lets `fill` build it, and registers
// it only when that succeeds.
template <class Fill>
int make_model(GRBenv* env, GRBmodel** modelP, const char* name, Fill fill) {
    if (modelP == nullptr) return kNullArgument;
    *modelP = nullptr;
    return guarded([&] {
        GRBenv* e = live_env(env);
        if (e == nullptr) return kNullArgument;
        if (!e->params.started()) return kInvalidArgument;
        const HighsApi* api = highs_api();
        if (api == nullptr) return kNoLicense;
        auto model = std::make_unique<GRBmodel>(*e, *api, name != nullptr ? name : "");
        if (int code = model->model.setup_code(); code != kOk) return code;
        if (int code = fill(model->model); code != kOk) {
            // The reason, if any, outlives the model's own environment.
            e->error_message = model->env.error_message;
            return code;
        }
        *modelP = register_model(std::move(model));
        return kOk;
    });
}

}  // namespace

int GRBnewmodel(GRBenv* env, GRBmodel** modelP, const char* name, int numvars, double* obj, double* lb,
                double* ub, char* vtype, char** varnames) {
    // Read no further than any other name: a name without its terminating
    // zero within 256 bytes is refused, never read past its end.
    if (modelP != nullptr && name_too_long(name)) {
        *modelP = nullptr;
        return kInvalidArgument;
    }
    return make_model(env, modelP, name, [&](Model& m) {
        if (numvars == 0) return kOk;
        const int code = m.add_vars(numvars, 0, nullptr, nullptr, nullptr, obj, lb, ub, vtype, varnames);
        return code == kOk ? m.update() : code;
    });
}

int GRBreadmodel(GRBenv* env, const char* filename, GRBmodel** modelP) {
    if (filename == nullptr) {
        if (modelP != nullptr) *modelP = nullptr;
        return kNullArgument;
    }
    return make_model(env, modelP, "", [&](Model& m) { return m.read(filename); });
}

int GRBfreemodel(GRBmodel* model) {
    if (model == nullptr) return kOk;
    return guarded([&] { return free_model(model); });
}

int GRBaddvar(GRBmodel* model, int numnz, int* vind, double* vval, double obj, double lb, double ub, char vtype,
              const char* varname) {
    int begin = 0;
    char* name = const_cast<char*>(varname);
    return on_model(model, [&](Model& m) {
        return m.add_vars(1, numnz, &begin, vind, vval, &obj, &lb, &ub, &vtype, varname ? &name : nullptr);
    });
}

int GRBaddvars(GRBmodel* model, int numvars, int numnz, int* vbeg, int* vind, double* vval, double* obj, double* lb,
               double* ub, char* vtype, char** varnames) {
    return on_model(model, [&](Model& m) { return m.add_vars(numvars, numnz, vbeg, vind, vval, obj, lb, ub, vtype, varnames); });
}

int GRBaddconstr(GRBmodel* model, int numnz, int* cind, double* cval, char sense, double rhs,
                 const char* constrname) {
    return on_model(model, [&](Model& m) { return m.add_constr(numnz, cind, cval, sense, rhs, constrname); });
}

int GRBaddconstrs(GRBmodel* model, int numconstrs, int numnz, int* cbeg, int* cind, double* cval, char* sense,
                  double* rhs, char** constrnames) {
    return on_model(model, [&](Model& m) { return m.add_constrs(numconstrs, numnz, cbeg, cind, cval, sense, rhs, constrnames); });
}

int GRBupdatemodel(GRBmodel* model) {
    return on_model(model, [&](Model& m) { return m.update(); });
}

int GRBoptimize(GRBmodel* model) {
    return on_model(model, [&](Model& m) { return m.optimize(); });
}

void GRBterminate(GRBmodel* model) {
    // No registry lookup: this may run in a signal handler, where taking a lock
    // is not allowed. The caller passes a model it holds.
    if (model != nullptr && model->tag.load(std::memory_order_relaxed) == GRBmodel::kLive) model->model.terminate();
}

// Coefficients, deletions, files and the infeasible subsystem.
int GRBchgcoeffs(GRBmodel* model, int cnt, int* cind, int* vind, double* val) {
    return on_model(model, [&](Model& m) { return m.change_coefficients(cnt, cind, vind, val); });
}
int GRBgetcoeff(GRBmodel* model, int constrind, int varind, double* valP) {
    return on_model(model, [&](Model& m) { return m.get_coefficient(constrind, varind, valP); });
}
int GRBdelvars(GRBmodel* model, int numdel, int* ind) {
    return on_model(model, [&](Model& m) { return m.delete_vars(numdel, ind); });
}
int GRBdelconstrs(GRBmodel* model, int numdel, int* ind) {
    return on_model(model, [&](Model& m) { return m.delete_constrs(numdel, ind); });
}
int GRBwrite(GRBmodel* model, const char* filename) {
    return on_model(model, [&](Model& m) { return m.write(filename); });
}
int GRBcomputeIIS(GRBmodel* model) {
    return on_model(model, [&](Model& m) { return m.compute_iis(); });
}

// Programs written for Gurobi resolve these too: lookups, coefficients read
// back, settings files, reset and fixing, and the refusals of what HiGHS cannot do.
int GRBgetvarbyname(GRBmodel* model, const char* name, int* indexP) {
    return on_model(model, [&](Model& m) { return m.find_var(name, indexP); });
}
int GRBgetconstrbyname(GRBmodel* model, const char* name, int* indexP) {
    return on_model(model, [&](Model& m) { return m.find_constr(name, indexP); });
}
int GRBgetvars(GRBmodel* model, int* numnzP, int* vbeg, int* vind, double* vval, int start, int len) {
    return on_model(model, [&](Model& m) { return m.get_columns(numnzP, vbeg, vind, vval, start, len); });
}
int GRBgetconstrs(GRBmodel* model, int* numnzP, int* cbeg, int* cind, double* cval, int start, int len) {
    return on_model(model, [&](Model& m) { return m.get_rows(numnzP, cbeg, cind, cval, start, len); });
}
int GRBread(GRBmodel* model, const char* filename) {
    return on_model(model, [&](Model& m) { return read_settings_file(m, model->env.params, filename); });
}
int GRBreset(GRBmodel* model, int clearall) {
    return on_model(model, [&](Model& m) { return m.reset(clearall); });
}
int GRBconverttofixed(GRBmodel* model) {
    return on_model(model, [&](Model& m) { return m.convert_to_fixed(); });
}

namespace {

// Gurobi's answer to a deletion from a kind of element the engine never holds:
// nothing to do for an empty list, else every index is out of range.
int delete_from_none(int len, const int* ind) {
    std::vector<char> none;
    return mark(len, ind, 0, none);
}

}  // namespace

int GRBaddqpterms(GRBmodel* model, int numqnz, int* qrow, int* qcol, double* qval) {
    return on_model(model, [&](Model& m) { return m.add_qp_terms(numqnz, qrow, qcol, qval); });
}
int GRBdelq(GRBmodel* model) {
    return on_model(model, [&](Model& m) { return m.delete_q(); });
}
int GRBaddsos(GRBmodel* model, int numsos, int nummembers, int* types, int* beg, int* ind, double* weight) {
    return on_model(model, [&](Model& m) { return m.add_sos(numsos, nummembers, types, beg, ind, weight); });
}
int GRBdelsos(GRBmodel* model, int len, int* ind) {
    return on_model(model, [&](Model& m) { return m.delete_sos(len, ind); });
}
int GRBaddqconstr(GRBmodel* model, int, int*, double*, int, int*, int*, double*, char, double, const char*) {
    return on_model(model, [&](Model& m) {
        return m.not_supported("Quadratic constraints are not supported by the HiGHS engine");
    });
}
int GRBdelqconstrs(GRBmodel* model, int len, int* ind) {
    return on_model(model, [&](Model&) { return delete_from_none(len, ind); });
}
int GRBaddgenconstrNL(GRBmodel* model, const char*, int, int, int*, double*, int*) {
    return on_model(model, [&](Model& m) {
        return m.not_supported("Nonlinear general constraints are not supported by the HiGHS engine");
    });
}
int GRBdelgenconstrs(GRBmodel* model, int len, int* ind) {
    return on_model(model, [&](Model&) { return delete_from_none(len, ind); });
}
int GRBsetobjectiven(GRBmodel* model, int, int, double, double, double, const char*, double, int, int*, double*) {
    return on_model(model, [&](Model& m) {
        return m.not_supported("Multiple objectives are not supported by the HiGHS engine");
    });
}
