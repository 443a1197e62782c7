// Gurobi's attributes beyond the engine's table: multiple objectives and
// scenarios, quadratic and general constraints, the solution pool beyond its
// first solution, sensitivity, quality measures, tuning and batches.
#include "model/gurobi_attribute_names.h"

#include <strings.h>

namespace velarix::highs {
namespace {

// The names in Gurobi's spelling. The lookup ignores case and reads every entry, so their order
// does not change any answer, and a name added twice, or in another case, changes nothing. Each
// entry is a string literal, so the table needs no setup and holds no state shared between calls.
constexpr const char* kUnserved[] = {
    "BarPi", "BarStatus", "BarX", "BatchErrorCode", "BatchErrorMessage", "BatchID", "BatchStatus", "BoundSVio",
    "BoundSVioIndex", "BoundSVioSum", "BoundVio", "BoundVioIndex", "BoundVioSum", "CTag", "ComplVio",
    "ComplVioIndex", "ComplVioSum", "ConcurrentWinMethod", "ConstrResidual", "ConstrResidualIndex",
    "ConstrResidualSum", "ConstrSResidual", "ConstrSResidualIndex", "ConstrSResidualSum", "ConstrSVio",
    "ConstrSVioIndex", "ConstrSVioSum", "ConstrVio", "ConstrVioIndex", "ConstrVioSum", "DNumNZs", "DStart",
    "DualResidual", "DualResidualIndex", "DualResidualSum", "DualSResidual", "DualSResidualIndex",
    "DualSResidualSum", "DualSVio", "DualSVioIndex", "DualSVioSum", "DualVio", "DualVioIndex", "DualVioSum",
    "FarkasDual", "FarkasProof", "Fingerprint", "FuncNonlinear", "FuncPieceError", "FuncPieceLength",
    "FuncPieceRatio", "FuncPieces", "GenConstrName", "GenConstrType", "IISConstrForce", "IISGenConstr",
    "IISGenConstrForce", "IISLBForce", "IISMinimal", "IISNLConstr", "IISNLConstrForce", "IISQConstr",
    "IISQConstrForce", "IISSOS", "IISSOSForce", "IISUBForce", "IntVio", "IntVioIndex", "IntVioSum", "IsConvex",
    "IsMultiObj", "IsNLP", "Kappa", "KappaExact", "LicenseExpiration", "MaxBound", "MaxCoeff", "MaxMemUsed",
    "MaxObjCoeff", "MaxQCCoeff", "MaxQCLCoeff", "MaxQCRHS", "MaxQObjCoeff", "MaxRHS", "MaxVio", "MemUsed",
    "MinBound", "MinCoeff", "MinObjCoeff", "MinQCCoeff", "MinQCLCoeff", "MinQCRHS", "MinQObjCoeff", "MinRHS",
    "NLBarIterCount", "NLCName", "NLCRHS", "NLCSense", "NLCSlack", "NLCTag", "NumNLConstrs", "NumObj",
    "NumObjPasses", "NumPWLObjVars", "NumQCNZs", "NumScenarios", "NumStart", "ObjBoundC", "ObjN", "ObjNAbsTol",
    "ObjNCon", "ObjNName", "ObjNPass", "ObjNPriority", "ObjNRelTol", "ObjNVal", "ObjNWeight", "ObjPassNIterCount",
    "ObjPassNMIPGap", "ObjPassNNodeCount", "ObjPassNObjBound", "ObjPassNObjVal", "ObjPassNOpenNodeCount",
    "ObjPassNRuntime", "ObjPassNStatus", "ObjPassNWork", "PDHGIterCount", "PStart", "PWLObjCvx", "Partition",
    "PoolIgnore", "PoolNBoundVio", "PoolNBoundVioIndex", "PoolNBoundVioSum", "PoolNConstrVio", "PoolNConstrVioIndex",
    "PoolNConstrVioSum", "PoolNIntVio", "PoolNIntVioIndex", "PoolNIntVioSum", "PoolNMaxVio", "PoolNObjVal", "PoolNX",
    "PoolObjBound", "PreCrossoverPi", "PreCrossoverStatus", "PreCrossoverX", "PreFixVal", "QCName", "QCPi", "QCRHS",
    "QCSense", "QCSlack", "QCTag", "SALBLow", "SALBUp", "SAObjLow", "SAObjUp", "SARHSLow", "SARHSUp", "SAUBLow",
    "SAUBUp", "ScenNLB", "ScenNName", "ScenNObj", "ScenNObjBound", "ScenNObjVal", "ScenNRHS", "ScenNUB", "ScenNX",
    "TuneResultCount", "UnbdRay", "VTag", "VarHintPri", "VarHintVal", "VarPreStat", "Work",
};

}  // namespace

// A linear scan over the whole table, at most one comparison per entry, with no index or cache
// kept between calls. The name must not be null, since strcasecmp reads it for every entry it is
// compared with.
bool unserved_gurobi_attribute(const char* name) {
    // strcasecmp compares the two names without regard to case, so "objn" and "OBJN" both match
    // "ObjN"; it returns 0 only for a whole match, never for a prefix, so "ObjNVal" does not match
    // "ObjN".
    for (const char* known : kUnserved)
        if (strcasecmp(known, name) == 0) return true;
    // Reached only after every entry has failed to match: the name is one Gurobi does not list
    // here.
    return false;
}

}  // namespace velarix::highs
