// The solver's C contract, as this project writes it down once: the entry
// points with their signatures, the error codes with their meanings, and the
// limits and letters the solver defines. Handles are opaque; every function
// uses the C calling convention.
//
// Who reads it: the wrapper takes the required and optional entry points as
// function-pointer types; the fake solver exports the same two lists (its build
// expands them into the names to export); the engine exports all of them and
// the lists after them; the Python tests parse this file (solver_contract.py
// beside it), so keep each list in its X-macro form, one entry per X(...).
#ifndef ORBEL_SOLVER_CONTRACT_H
#define ORBEL_SOLVER_CONTRACT_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _GRBenv GRBenv;
typedef struct _GRBmodel GRBmodel;

// X(name, return type, parameter list). The order is the order of resolution.
// Eight entries are resolved and never called (GRBversion, GRBaddvar,
// GRBaddconstrs, GRBgetdblattrarray, GRBgetstrattr, GRBsetstrattr,
// GRBgetstrparam, GRBsetparam). They stay: a library that lacks any of these
// is refused at load, as callers expect. New entry points go to the optional
// list below.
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
// then unavailable.
//   GRBterminate asks a running GRBoptimize on `model` to stop soon; safe to
//   call from a signal handler or from another thread.
//   GRBgeterrormsg is the library's own words for the last error on `env`;
//   an environment whose GRBloadenv failed still holds them.
//   The changes to a built model: attribute lists (values for the elements
//   `ind` names), coefficient changes (a zero removes one), deletions (at the
//   next update, which then closes the gaps in the numbering).
#define ORBEL_SOLVER_OPTIONAL_ENTRY_POINTS(OPTIONAL)                                               \
    OPTIONAL(GRBterminate, void, (GRBmodel * model))                                               \
    OPTIONAL(GRBsetdblattrlist, int,                                                               \
             (GRBmodel * model, const char* attrname, int len, int* ind, double* newvalues))      \
    OPTIONAL(GRBsetcharattrlist, int,                                                              \
             (GRBmodel * model, const char* attrname, int len, int* ind, char* newvalues))        \
    OPTIONAL(GRBsetstrattrlist, int,                                                               \
             (GRBmodel * model, const char* attrname, int len, int* ind, char** newvalues))       \
    OPTIONAL(GRBchgcoeffs, int, (GRBmodel * model, int cnt, int* cind, int* vind, double* val))   \
    OPTIONAL(GRBdelvars, int, (GRBmodel * model, int numdel, int* ind))                            \
    OPTIONAL(GRBdelconstrs, int, (GRBmodel * model, int numdel, int* ind))                            \
    ORBEL_SOLVER_READ_ENTRY_POINTS(OPTIONAL)

// Reading attributes in bulk, the infeasible subsystem, and model files.
//   GRBgetattrinfo: datatype 0 char, 1 int, 2 double, 3 string; attrtype 0
//   model, 1 variable, 2 linear constraint (others exist); settable 0 or 1.
//   Strings handed out by the get*str* reads belong to the library and stay
//   valid until the next call on that model.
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

// The entry points the engine serves beyond the required and optional ones
// (it exports those too): making an environment in two steps, the element,
// array and list forms of the attribute calls that the lists above lack, and a
// coefficient read back.
#define ORBEL_SOLVER_ENGINE_ENTRY_POINTS(X)                                                                   \
    X(GRBemptyenv, int, (GRBenv * *envP))                                                                    \
    X(GRBgetintattrelement, int, (GRBmodel * model, const char* attrname, int element, int* valueP))        \
    X(GRBsetintattrarray, int, (GRBmodel * model, const char* attrname, int first, int len, int* newvalues)) \
    X(GRBsetintattrlist, int, (GRBmodel * model, const char* attrname, int len, int* ind, int* newvalues))  \
    X(GRBsetintattrelement, int, (GRBmodel * model, const char* attrname, int element, int newvalue))       \
    X(GRBgetcharattrelement, int, (GRBmodel * model, const char* attrname, int element, char* valueP))      \
    X(GRBsetcharattrarray, int,                                                                              \
      (GRBmodel * model, const char* attrname, int first, int len, char* newvalues))                        \
    X(GRBsetcharattrelement, int, (GRBmodel * model, const char* attrname, int element, char newvalue))     \
    X(GRBgetstrattrelement, int, (GRBmodel * model, const char* attrname, int element, char** valueP))      \
    X(GRBsetstrattrarray, int,                                                                               \
      (GRBmodel * model, const char* attrname, int first, int len, char** newvalues))                       \
    X(GRBsetstrattrelement, int, (GRBmodel * model, const char* attrname, int element, const char* newvalue)) \
    X(GRBgetcoeff, int, (GRBmodel * model, int constrind, int varind, double* valP))

// Entry points that programs written for Gurobi resolve beyond the above:
// quadratic objectives, SOS constraints, lookups by name, coefficients read
// back, parameter and start files, reset and fixing a solved MIP, and those
// the engine refuses with 10024 (quadratic and nonlinear constraints, several
// objectives).
#define ORBEL_SOLVER_DROPIN_ENTRY_POINTS(X)                                                                    \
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

// Callbacks: set on a model, then called from inside its solve on the cbdata it passes.
#define ORBEL_SOLVER_CALLBACK_ENTRY_POINTS(X)                                                                \
    X(GRBsetcallbackfunc, int,                                                                               \
      (GRBmodel * model, int (*cb)(GRBmodel * model, void* cbdata, int where, void* usrdata), void* usrdata)) \
    X(GRBsetlogcallbackfunc, int, (GRBmodel * model, int (*cb)(char* msg, void* logdata), void* logdata))   \
    X(GRBcbget, int, (void* cbdata, int where, int what, void* resultP))                                     \
    X(GRBcbsolution, int, (void* cbdata, const double* solution, double* objvalP))                           \
    X(GRBcbproceed, int, (void* cbdata))                                                                     \
    X(GRBcbsetparam, int, (void* cbdata, const char* paramname, const char* newvalue))                      \
    X(GRBcbcut, int,                                                                                         \
      (void* cbdata, int cutlen, const int* cutind, const double* cutval, char cutsense, double cutrhs))    \
    X(GRBcblazy, int,                                                                                        \
      (void* cbdata, int lazylen, const int* lazyind, const double* lazyval, char lazysense, double lazyrhs))

// Every entry point the engine exports, in the order of the lists above.
#define ORBEL_SOLVER_ALL_ENTRY_POINTS(X) \
    ORBEL_SOLVER_ENTRY_POINTS(X)         \
    ORBEL_SOLVER_OPTIONAL_ENTRY_POINTS(X) \
    ORBEL_SOLVER_ENGINE_ENTRY_POINTS(X)  \
    ORBEL_SOLVER_DROPIN_ENTRY_POINTS(X)  \
    ORBEL_SOLVER_CALLBACK_ENTRY_POINTS(X)

// The solver's error codes, the only failure values its entry points return:
// X(name, code, meaning). The meaning completes "error 10003, ..." in a message
// when the library has no words of its own for a failure.
#define ORBEL_SOLVER_ERROR_CODES(X)                                                                 \
    X(kOutOfMemory, 10001, "out of memory")                                                        \
    X(kNullArgument, 10002, "a null argument")                                                     \
    X(kInvalidArgument, 10003, "an invalid argument")                                              \
    X(kUnknownAttribute, 10004, "an unknown attribute")                                            \
    X(kDataNotAvailable, 10005, "data not available")                                              \
    X(kIndexOutOfRange, 10006, "an index out of range")                                            \
    X(kUnknownParameter, 10007, "an unknown name")                                                 \
    X(kValueOutOfRange, 10008, "a value out of range")                                             \
    X(kNoLicense, 10009, "no license")                                                             \
    X(kSizeLimitExceeded, 10010, "a size limit of the license exceeded")                           \
    X(kCallbackError, 10011, "a callback error")                                                   \
    X(kFileRead, 10012, "a file that cannot be read")                                              \
    X(kFileWrite, 10013, "a file that cannot be written")                                          \
    X(kNumeric, 10014, "numerical trouble")                                                        \
    X(kIisFeasible, 10015, "a feasible model, which has no IIS")                                   \
    X(kOptimizationInProgress, 10017, "an optimization in progress")                               \
    X(kDuplicates, 10018, "duplicates")                                                            \
    X(kNotSupported, 10024, "not supported")                                                       \
    X(kInternal, 20003, "an internal error")

// Letters the solver takes: variable types (continuous, binary, integer,
// semi-continuous, semi-integer) and constraint senses (<=, >=, =). Lower case
// type letters are taken too.
#define ORBEL_SOLVER_VARIABLE_TYPES "CBISN"
#define ORBEL_SOLVER_SENSES "<>="
// Longest variable or constraint name the solver takes, in bytes.
#define ORBEL_SOLVER_MAX_NAME_LENGTH 255
// Size of the buffer GRBgetstrparam writes into.
#define ORBEL_SOLVER_MAX_STRING_LENGTH 512
// The solver's infinity: values at or beyond it are infinite.
#define ORBEL_SOLVER_INFINITY 1e100

#ifdef __cplusplus
}

#include <cstddef>

// The same facts as C++ constants, for the three parts that share them.
namespace solver_contract {

inline constexpr int kOk = 0;
#define ORBEL_SOLVER_CODE_CONSTANT(name, code, meaning) inline constexpr int name = code;
ORBEL_SOLVER_ERROR_CODES(ORBEL_SOLVER_CODE_CONSTANT)
#undef ORBEL_SOLVER_CODE_CONSTANT

// The meaning of `code` in words (see ORBEL_SOLVER_ERROR_CODES); null for a
// code the table does not hold.
constexpr const char* error_meaning(int code) noexcept {
#define ORBEL_SOLVER_CODE_MEANING(name, value, meaning) \
    if (code == (value)) return meaning;
    ORBEL_SOLVER_ERROR_CODES(ORBEL_SOLVER_CODE_MEANING)
#undef ORBEL_SOLVER_CODE_MEANING
    return nullptr;
}

inline constexpr const char* kVariableTypes = ORBEL_SOLVER_VARIABLE_TYPES;
inline constexpr const char* kSenses = ORBEL_SOLVER_SENSES;
inline constexpr std::size_t kMaxNameLength = ORBEL_SOLVER_MAX_NAME_LENGTH;
inline constexpr std::size_t kMaxStringLength = ORBEL_SOLVER_MAX_STRING_LENGTH;
inline constexpr double kGurobiInfinity = ORBEL_SOLVER_INFINITY;

}  // namespace solver_contract

// How many entry points each list holds, for code that sizes tables by them.
#define ORBEL_SOLVER_COUNT_ENTRY(name, result, parameters) +1
inline constexpr int orbel_solver_required_entry_count = 0 ORBEL_SOLVER_ENTRY_POINTS(ORBEL_SOLVER_COUNT_ENTRY);
inline constexpr int orbel_solver_optional_entry_count =
    0 ORBEL_SOLVER_OPTIONAL_ENTRY_POINTS(ORBEL_SOLVER_COUNT_ENTRY);
#undef ORBEL_SOLVER_COUNT_ENTRY
#endif

#endif
