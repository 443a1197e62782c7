// The entry points the engine exports beyond those the module requires, with
// Gurobi's signatures, in the X(name, return type, parameter list) form of
// solver_c_api.h so that the two lists can be joined.
#ifndef VELARIX_HIGHS_ENGINE_ENTRY_POINTS_H
#define VELARIX_HIGHS_ENGINE_ENTRY_POINTS_H

#include "solver_c_api.h"

// X-macro list: each entry goes through the caller's X as (name, return type, parenthesised
// parameter list). For example, an X that expands to `ret name params;` turns the GRBdelvars entry
// into `int GRBdelvars(GRBmodel * model, int numdel, int* ind);`. Each parameter list keeps its
// own parentheses, because its commas would otherwise split it into separate macro arguments. A
// new entry must match the signature of the function that defines it, and every line but the last
// needs its trailing backslash.
#define VELARIX_ENGINE_EXTRA_ENTRY_POINTS(X)                                                                  \
    X(GRBemptyenv, int, (GRBenv * *envP))                                                                    \
    X(GRBterminate, void, (GRBmodel * model))                                                                \
    X(GRBgetattrinfo, int, (GRBmodel * model, const char* attrname, int* datatypeP, int* attrtypeP,         \
                            int* settableP))                                                                 \
    X(GRBgetintattrarray, int, (GRBmodel * model, const char* attrname, int first, int len, int* values))   \
    X(GRBgetintattrlist, int, (GRBmodel * model, const char* attrname, int len, int* ind, int* values))     \
    X(GRBgetintattrelement, int, (GRBmodel * model, const char* attrname, int element, int* valueP))        \
    X(GRBsetintattrarray, int, (GRBmodel * model, const char* attrname, int first, int len, int* newvalues)) \
    X(GRBsetintattrlist, int, (GRBmodel * model, const char* attrname, int len, int* ind, int* newvalues))  \
    X(GRBsetintattrelement, int, (GRBmodel * model, const char* attrname, int element, int newvalue))       \
    X(GRBgetdblattrlist, int, (GRBmodel * model, const char* attrname, int len, int* ind, double* values))  \
    X(GRBsetdblattrlist, int,                                                                                \
      (GRBmodel * model, const char* attrname, int len, int* ind, double* newvalues))                       \
    X(GRBgetcharattrarray, int, (GRBmodel * model, const char* attrname, int first, int len, char* values)) \
    X(GRBgetcharattrlist, int, (GRBmodel * model, const char* attrname, int len, int* ind, char* values))   \
    X(GRBgetcharattrelement, int, (GRBmodel * model, const char* attrname, int element, char* valueP))      \
    X(GRBsetcharattrarray, int,                                                                              \
      (GRBmodel * model, const char* attrname, int first, int len, char* newvalues))                        \
    X(GRBsetcharattrlist, int, (GRBmodel * model, const char* attrname, int len, int* ind, char* newvalues)) \
    X(GRBsetcharattrelement, int, (GRBmodel * model, const char* attrname, int element, char newvalue))     \
    X(GRBgetstrattrarray, int, (GRBmodel * model, const char* attrname, int first, int len, char** values)) \
    X(GRBgetstrattrlist, int, (GRBmodel * model, const char* attrname, int len, int* ind, char** values))   \
    X(GRBgetstrattrelement, int, (GRBmodel * model, const char* attrname, int element, char** valueP))      \
    X(GRBsetstrattrarray, int,                                                                               \
      (GRBmodel * model, const char* attrname, int first, int len, char** newvalues))                       \
    X(GRBsetstrattrlist, int, (GRBmodel * model, const char* attrname, int len, int* ind, char** newvalues)) \
    X(GRBsetstrattrelement, int, (GRBmodel * model, const char* attrname, int element, const char* newvalue)) \
    X(GRBchgcoeffs, int, (GRBmodel * model, int cnt, int* cind, int* vind, double* val))                    \
    X(GRBgetcoeff, int, (GRBmodel * model, int constrind, int varind, double* valP))                        \
    X(GRBdelvars, int, (GRBmodel * model, int numdel, int* ind))                                             \
    X(GRBdelconstrs, int, (GRBmodel * model, int numdel, int* ind))                                          \
    X(GRBcomputeIIS, int, (GRBmodel * model))                                                                \
    X(GRBwrite, int, (GRBmodel * model, const char* filename))                                               \
    X(GRBreadmodel, int, (GRBenv * env, const char* filename, GRBmodel** modelP))

// Entry points that programs written for Gurobi resolve beyond the above:
// quadratic objectives, SOS constraints, lookups by name, coefficients read
// back, parameter and start files, reset and fixing a solved MIP, and those
// the engine refuses with 10024 (quadratic and nonlinear constraints, several
// objectives).
#define VELARIX_ENGINE_DROPIN_ENTRY_POINTS(X)                                                                  \
    X(GRBaddqpterms, int, (GRBmodel * model, int numqnz, int* qrow, int* qcol, double* qval))                 \
    X(GRBdelq, int, (GRBmodel * model))                                                                       \
    X(GRBaddsos, int,                                                                                        \
      (GRBmodel * model, int numsos, int nummembers, int* types, int* beg, int* ind, double* weight))        \
    X(GRBdelsos, int, (GRBmodel * model, int len, int* ind))                                                  \
    X(GRBaddqconstr, int,                                                                                    \
      (GRBmodel * model, int numlnz, int* lind, double* lval, int numqnz, int* qrow, int* qcol, double* qval, \
       char sense, double rhs, const char* constrname))                                                      \
    X(GRBdelqconstrs, int, (GRBmodel * model, int len, int* ind))                                             \
    X(GRBaddgenconstrNL, int,                                                                                \
      (GRBmodel * model, const char* name, int resvar, int nnodes, int* opcode, double* data, int* parent))  \
    X(GRBdelgenconstrs, int, (GRBmodel * model, int len, int* ind))                                           \
    X(GRBconverttofixed, int, (GRBmodel * model))                                                             \
    X(GRBgetvarbyname, int, (GRBmodel * model, const char* name, int* indexP))                                \
    X(GRBgetconstrbyname, int, (GRBmodel * model, const char* name, int* indexP))                             \
    X(GRBgetvars, int,                                                                                       \
      (GRBmodel * model, int* numnzP, int* vbeg, int* vind, double* vval, int start, int len))               \
    X(GRBgetconstrs, int,                                                                                    \
      (GRBmodel * model, int* numnzP, int* cbeg, int* cind, double* cval, int start, int len))               \
    X(GRBgetparamtype, int, (GRBenv * env, const char* paramname))                                            \
    X(GRBread, int, (GRBmodel * model, const char* filename))                                                 \
    X(GRBreset, int, (GRBmodel * model, int clearall))                                                        \
    X(GRBsetobjectiven, int,                                                                                 \
      (GRBmodel * model, int index, int priority, double weight, double abstol, double reltol,               \
       const char* name, double constant, int lnz, int* lind, double* lval))

#endif
