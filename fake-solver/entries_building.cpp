// Adding variables and linear constraints.
#include "call.h"

using namespace fake;

int GRBaddvar(GRBmodel* model, int numnz, int* vind, double* vval, double obj, double lb,
              double ub, char vtype, const char* varname) {
    // Only the column count changes; vind and vval are recorded but not checked against the
    // model's rows.
    Call c(k_GRBaddvar);
    GRBmodel* m = c.model("model", model);
    c.f("numnz", numnz).arr("vind", vind, numnz).arr("vval", vval, numnz).f("obj", obj);
    c.f("lb", lb).f("ub", ub).f("vtype", as_int(vtype)).f("varname", varname);
    int code = c.check();
    if (!code && numnz < 0) code = kInvalidArgument;
    // The count grows at once rather than at GRBupdatemodel, so a following GRBaddconstr can
    // already refer to the new column.
    if (!code) m->cols += 1;
    return c.done(code);
}

int GRBaddvars(GRBmodel* model, int numvars, int numnz, int* vbeg, int* vind, double* vval,
               double* obj, double* lb, double* ub, char* vtype, char** varnames) {
    // The arrays are recorded but not validated; only the two counts are checked, and a negative
    // count is kInvalidArgument.
    Call c(k_GRBaddvars);
    GRBmodel* m = c.model("model", model);
    c.f("numvars", numvars).f("numnz", numnz).arr("vbeg", vbeg, numvars).arr("vind", vind, numnz);
    c.arr("vval", vval, numnz).arr("obj", obj, numvars).arr("lb", lb, numvars).arr("ub", ub, numvars);
    c.arr("vtype", vtype, numvars, as_int).arr("varnames", varnames, numvars);
    int code = c.check();
    if (!code && (numvars < 0 || numnz < 0)) code = kInvalidArgument;
    if (!code) m->cols += numvars;
    return c.done(code);
}

int GRBaddconstr(GRBmodel* model, int numnz, int* cind, double* cval, char sense, double rhs,
                 const char* constrname) {
    Call c(k_GRBaddconstr);
    GRBmodel* m = c.model("model", model);
    c.f("numnz", numnz).arr("cind", cind, numnz).arr("cval", cval, numnz).f("sense", Chr{sense});
    c.f("rhs", rhs).f("constrname", constrname);
    int code = c.check();
    if (!code && numnz < 0) code = kInvalidArgument;
    // Null arrays matter only when there are entries to read.
    if (!code && numnz > 0 && (!cind || !cval)) code = kNullArgument;
    // Every column index must lie in [0, cols). With cols 3, cind {0, 3} fails on 3. Columns
    // deleted but not yet updated still count, because cols drops only at GRBupdatemodel.
    for (int i = 0; !code && i < numnz; ++i)
        if (cind[i] < 0 || cind[i] >= m->cols) code = kIndexOutOfRange;
    if (!code) m->rows += 1;
    return c.done(code);
}

int GRBaddconstrs(GRBmodel* model, int numconstrs, int numnz, int* cbeg, int* cind, double* cval,
                  char* sense, double* rhs, char** constrnames) {
    Call c(k_GRBaddconstrs);
    GRBmodel* m = c.model("model", model);
    c.f("numconstrs", numconstrs).f("numnz", numnz).arr("cbeg", cbeg, numconstrs);
    c.arr("cind", cind, numnz).arr("cval", cval, numnz).arr("sense", sense, numconstrs, as_chr);
    c.arr("rhs", rhs, numconstrs).arr("constrnames", constrnames, numconstrs);
    int code = c.check();
    if (!code && (numconstrs < 0 || numnz < 0)) code = kInvalidArgument;
    if (!code && numconstrs > 0 && (!sense || !rhs)) code = kNullArgument;
    if (!code && numnz > 0 && (!cbeg || !cind || !cval)) code = kNullArgument;
    // Row starts in order within the entries, every column one the model has: as GRBaddconstr checks its row.
    for (int i = 0; !code && cbeg && i < numconstrs; ++i) {
        const int end = i + 1 < numconstrs ? cbeg[i + 1] : numnz;
        if (cbeg[i] < 0 || cbeg[i] > end || end > numnz) code = kInvalidArgument;
    }
    for (int k = 0; !code && k < numnz; ++k)
        if (cind[k] < 0 || cind[k] >= m->cols) code = kIndexOutOfRange;
    // Rows grow only when every check passed, so a failed batch adds none.
    if (!code) m->rows += numconstrs;
    return c.done(code);
}
