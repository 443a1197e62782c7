// The HiGHS C functions the engine calls, resolved from libhighs.so at run time.
#ifndef VELARIX_HIGHS_ENGINE_HIGHS_LIBRARY_H
#define VELARIX_HIGHS_ENGINE_HIGHS_LIBRARY_H

#include <string>

#include "interfaces/highs_c_api.h"

namespace velarix::highs {

// Those that hand a user's solution to HiGHS from inside its callback.
#define VELARIX_HIGHS_CALLBACK_FUNCTIONS(X) X(Highs_setCallbackSparseSolution) X(Highs_repairCallbackSolution)

#define VELARIX_HIGHS_FUNCTIONS(X)                                                                    \
    VELARIX_HIGHS_CALLBACK_FUNCTIONS(X)                                                               \
    X(Highs_create) X(Highs_destroy) X(Highs_run) X(Highs_getModelStatus) X(Highs_getSolution)         \
    X(Highs_getIntInfoValue) X(Highs_getDoubleInfoValue) X(Highs_getInt64InfoValue)                    \
    X(Highs_getObjectiveValue) X(Highs_getRunTime) X(Highs_addCols) X(Highs_addRows)                   \
    X(Highs_deleteColsByRange) X(Highs_deleteRowsByRange) X(Highs_changeColsIntegralityByRange)       \
    X(Highs_changeColsCostByRange) X(Highs_changeColsBoundsByRange) X(Highs_changeObjectiveSense)     \
    X(Highs_changeObjectiveOffset) X(Highs_setBoolOptionValue) X(Highs_setIntOptionValue)              \
    X(Highs_setDoubleOptionValue) X(Highs_setStringOptionValue) X(Highs_setCallback)                   \
    X(Highs_startCallback) X(Highs_getSizeofHighsInt) X(Highs_getInfinity) X(Highs_clearSolver)        \
    X(Highs_getNumCol) X(Highs_getNumRow) X(Highs_changeCoeff) X(Highs_getNumNz) X(Highs_passLp)       \
    X(Highs_passMip) X(Highs_setSparseSolution) X(Highs_deleteColsByMask) X(Highs_deleteRowsByMask)     \
    X(Highs_changeRowsBoundsByRange) X(Highs_getRowsByRange) X(Highs_readModel) X(Highs_getLp)         \
    X(Highs_getColName) X(Highs_getRowName) X(Highs_changeRowBounds) X(Highs_changeColBounds)         \
    X(Highs_getColsByRange) X(Highs_passHessian) X(Highs_getModel) X(Highs_getHessianNumNz)           \
    X(Highs_getBasis) X(Highs_setBasis) X(Highs_getThreadSchedulerNumThreads) X(Highs_resetThreadScheduler)

struct HighsApi {
#define VELARIX_HIGHS_POINTER(name) decltype(&::name) name = nullptr;
    VELARIX_HIGHS_FUNCTIONS(VELARIX_HIGHS_POINTER)
#undef VELARIX_HIGHS_POINTER
};

// The oldest HiGHS the engine runs on: older ones report wrong MIP optima.
inline constexpr int kOldestHighs[3] = {1, 16, 1};

// The environment variable that names the libhighs.so to load instead of the
// one installed beside the engine.
inline constexpr const char* kHighsLibraryVariable = "VELARIX_HIGHS_LIBRARY";

// The loaded library's functions, or null when no usable HiGHS was found; then
// `why`, when given, receives the reason: the path tried, what the loader said,
// the version found. Tried again on each call until one load succeeds; a
// loaded library is never unloaded, since models made with it may outlive any
// environment.
const HighsApi* highs_api(std::string* why = nullptr);

}  // namespace velarix::highs

#endif
