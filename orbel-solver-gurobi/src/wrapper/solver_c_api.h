// Our own declarations of the solver C entry points that this project resolves
// at run time. Handles are opaque; every function uses the C calling convention.
// Shared by the wrapper (as function-pointer types) and by the fake solver used
// in tests (as exported definitions).
#ifndef ORBEL_SOLVER_GUROBI_SOLVER_C_API_H
#define ORBEL_SOLVER_GUROBI_SOLVER_C_API_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _GRBenv GRBenv;
typedef struct _GRBmodel GRBmodel;

// X(name, return type, parameter list). The order is the order of resolution.
// Eight entries are resolved and never called (GRBversion, GRBaddvar,
// GRBaddconstrs, GRBgetdblattrarray, GRBgetstrattr, GRBsetstrattr,
// GRBgetstrparam, GRBsetparam). They stay: a library that lacks any of the 30
// is refused at load, as callers expect.
#define ORBEL_SOLVER_ENTRY_POINTS(X)                                                              \
    X(GRBversion, void, (int* major, int* minor, int* technical))                                \
    X(GRBstartenv, int, (GRBenv * env))                                                          \
    X(GRBloadenv, int, (GRBenv * *envP, const char* logfilename))                                \
    X(GRBfreeenv, void, (GRBenv * env))                                                          \
    X(GRBgetenv, GRBenv*, (GRBmodel * model))                                                    \
    X(GRBnewmodel, int,                                                                          \
      (GRBenv * env, GRBmodel * *modelP, const char* name, int numvars, double* obj, double* lb, \
       double* ub, char* vtype, char** varnames))                                                \
    X(GRBfreemodel, int, (GRBmodel * model))                                                     \
    X(GRBaddvar, int,                                                                            \
      (GRBmodel * model, int numnz, int* vind, double* vval, double obj, double lb, double ub,   \
       char vtype, const char* varname))                                                         \
    X(GRBaddvars, int,                                                                           \
      (GRBmodel * model, int numvars, int numnz, int* vbeg, int* vind, double* vval,            \
       double* obj, double* lb, double* ub, char* vtype, char** varnames))                      \
    X(GRBaddconstr, int,                                                                         \
      (GRBmodel * model, int numnz, int* cind, double* cval, char sense, double rhs,            \
       const char* constrname))                                                                  \
    X(GRBaddconstrs, int,                                                                        \
      (GRBmodel * model, int numconstrs, int numnz, int* cbeg, int* cind, double* cval,         \
       char* sense, double* rhs, char** constrnames))                                            \
    X(GRBgetintattr, int, (GRBmodel * model, const char* attrname, int* valueP))                 \
    X(GRBsetintattr, int, (GRBmodel * model, const char* attrname, int newvalue))                \
    X(GRBgetdblattr, int, (GRBmodel * model, const char* attrname, double* valueP))              \
    X(GRBsetdblattr, int, (GRBmodel * model, const char* attrname, double newvalue))             \
    X(GRBgetdblattrarray, int,                                                                   \
      (GRBmodel * model, const char* attrname, int first, int len, double* values))             \
    X(GRBgetstrattr, int, (GRBmodel * model, const char* attrname, char** valueP))               \
    X(GRBsetstrattr, int, (GRBmodel * model, const char* attrname, const char* newvalue))        \
    X(GRBoptimize, int, (GRBmodel * model))                                                      \
    X(GRBgetdblparam, int, (GRBenv * env, const char* paramname, double* valueP))                \
    X(GRBgetintparam, int, (GRBenv * env, const char* paramname, int* valueP))                   \
    X(GRBgetstrparam, int, (GRBenv * env, const char* paramname, char* valueP))                  \
    X(GRBsetdblparam, int, (GRBenv * env, const char* paramname, double value))                  \
    X(GRBsetintparam, int, (GRBenv * env, const char* paramname, int value))                     \
    X(GRBsetstrparam, int, (GRBenv * env, const char* paramname, const char* value))             \
    X(GRBsetparam, int, (GRBenv * env, const char* paramname, const char* value))                \
    X(GRBupdatemodel, int, (GRBmodel * model))                                                   \
    X(GRBgetdblattrelement, int,                                                                 \
      (GRBmodel * model, const char* attrname, int element, double* valueP))                    \
    X(GRBsetdblattrelement, int,                                                                 \
      (GRBmodel * model, const char* attrname, int element, double newvalue))                   \
    X(GRBsetdblattrarray, int,                                                                   \
      (GRBmodel * model, const char* attrname, int first, int len, double* newvalues))

// Entry points a library may lack: it still loads, and what they offer is
// then unavailable. The list's parameter is not named X, so that whatever
// reads the required names from the list above does not count these.
//   GRBterminate asks a running GRBoptimize on `model` to stop soon; safe to
//   call from a signal handler or from another thread.
#define ORBEL_SOLVER_OPTIONAL_ENTRY_POINTS(OPTIONAL)        \
    OPTIONAL(GRBterminate, void, (GRBmodel * model))         \
    ORBEL_SOLVER_READ_ENTRY_POINTS(OPTIONAL)                 \
    ORBEL_SOLVER_CHANGE_ENTRY_POINTS(OPTIONAL)

// Reading attributes in bulk, the infeasible subsystem, and model files.
//   GRBgetattrinfo: datatype 0 char, 1 int, 2 double, 3 string; attrtype 0
//   model, 1 variable, 2 linear constraint (others exist); settable 0 or 1.
//   Strings handed out by the get*str* reads belong to the library and stay
//   valid until the next call on that model.
//   GRBgeterrormsg: the library's own words for the last error on `env`.
#define ORBEL_SOLVER_READ_ENTRY_POINTS(OPTIONAL)                                                          \
    OPTIONAL(GRBgetattrinfo, int,                                                                         \
             (GRBmodel * model, const char* attrname, int* datatypeP, int* attrtypeP, int* settableP))    \
    OPTIONAL(GRBgetintattrarray, int, (GRBmodel * model, const char* attrname, int first, int len, int* values)) \
    OPTIONAL(GRBgetintattrlist, int, (GRBmodel * model, const char* attrname, int len, int* ind, int* values)) \
    OPTIONAL(GRBgetdblattrlist, int,                                                                      \
             (GRBmodel * model, const char* attrname, int len, int* ind, double* values))                 \
    OPTIONAL(GRBgetcharattrarray, int,                                                                    \
             (GRBmodel * model, const char* attrname, int first, int len, char* values))                  \
    OPTIONAL(GRBgetcharattrlist, int, (GRBmodel * model, const char* attrname, int len, int* ind, char* values)) \
    OPTIONAL(GRBgetstrattrarray, int,                                                                     \
             (GRBmodel * model, const char* attrname, int first, int len, char** values))                 \
    OPTIONAL(GRBgetstrattrlist, int,                                                                      \
             (GRBmodel * model, const char* attrname, int len, int* ind, char** values))                  \
    OPTIONAL(GRBcomputeIIS, int, (GRBmodel * model))                                                      \
    OPTIONAL(GRBwrite, int, (GRBmodel * model, const char* filename))                                     \
    OPTIONAL(GRBreadmodel, int, (GRBenv * env, const char* filename, GRBmodel** modelP))                  \
    OPTIONAL(GRBgeterrormsg, const char*, (GRBenv * env))

// Changes to a built model: attribute values for the elements `ind` names,
// coefficient changes (a zero removes one), deletions (at the next update,
// which then closes the gaps in the numbering).
#define ORBEL_SOLVER_CHANGE_ENTRY_POINTS(OPTIONAL)                                                 \
    OPTIONAL(GRBsetdblattrlist, int,                                                               \
             (GRBmodel * model, const char* attrname, int len, int* ind, double* newvalues))      \
    OPTIONAL(GRBsetcharattrlist, int,                                                              \
             (GRBmodel * model, const char* attrname, int len, int* ind, char* newvalues))        \
    OPTIONAL(GRBsetstrattrlist, int,                                                               \
             (GRBmodel * model, const char* attrname, int len, int* ind, char** newvalues))       \
    OPTIONAL(GRBchgcoeffs, int, (GRBmodel * model, int cnt, int* cind, int* vind, double* val))   \
    OPTIONAL(GRBdelvars, int, (GRBmodel * model, int numdel, int* ind))                            \
    OPTIONAL(GRBdelconstrs, int, (GRBmodel * model, int numdel, int* ind))

#ifdef __cplusplus
}
#endif

#endif
