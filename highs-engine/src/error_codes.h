// Gurobi's error codes, the only failure values the entry points return.
#ifndef VELARIX_HIGHS_ENGINE_ERROR_CODES_H
#define VELARIX_HIGHS_ENGINE_ERROR_CODES_H

#include <cstddef>

namespace velarix::highs {

inline constexpr int kOk = 0;
inline constexpr int kOutOfMemory = 10001;
inline constexpr int kNullArgument = 10002;
inline constexpr int kInvalidArgument = 10003;
inline constexpr int kUnknownAttribute = 10004;
inline constexpr int kDataNotAvailable = 10005;
inline constexpr int kIndexOutOfRange = 10006;
inline constexpr int kUnknownParameter = 10007;
inline constexpr int kValueOutOfRange = 10008;
// What an environment gets when no usable HiGHS library can be loaded: the code
// Gurobi gives for an environment that cannot start.
inline constexpr int kNoSolverLibrary = 10009;
// A callback call out of place (the wrong `where`, a `what` of another
// `where`) or a user callback that returned an error.
inline constexpr int kCallbackError = 10011;
inline constexpr int kFileRead = 10012;
inline constexpr int kFileWrite = 10013;
inline constexpr int kIisFeasible = 10015;
// A change to a model, or its release, from inside its own solve's callback.
inline constexpr int kOptimizationInProgress = 10017;
inline constexpr int kNotSupported = 10024;
// A call HiGHS refused although the engine had put the model in a form HiGHS
// takes, or any other failure inside the engine that is not the caller's.
inline constexpr int kInternal = 20003;

// Gurobi's own infinity: values at or beyond it are infinite.
inline constexpr double kGurobiInfinity = 1e100;
// Variable bounds at or beyond this magnitude are stored as infinite.
inline constexpr double kBoundInfinity = 1e20;
// Longest variable or constraint name Gurobi accepts.
inline constexpr std::size_t kMaxNameLength = 255;
// Size of the buffer GRBgetstrparam writes into (Gurobi's GRB_MAX_STRLEN).
inline constexpr std::size_t kMaxStringLength = 512;

}  // namespace velarix::highs

#endif
