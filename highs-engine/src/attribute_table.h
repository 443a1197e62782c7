// Every attribute the engine knows: its name, what it is attached to, its
// value type (numbered as GRBgetattrinfo reports them) and whether it can be set.
#ifndef VELARIX_HIGHS_ENGINE_ATTRIBUTE_TABLE_H
#define VELARIX_HIGHS_ENGINE_ATTRIBUTE_TABLE_H

namespace velarix::highs {

enum class AttrType { Char = 0, Int = 1, Dbl = 2, Str = 3 };
enum class AttrScope { Model = 0, Var = 1, Constr = 2 };

enum class Attr {
    // model
    Status, NumVars, NumConstrs, NumNZs, SolCount, IsMIP, ModelSense, NumIntVars, NumBinVars, ObjVal, ObjBound,
    MIPGap, Runtime, ObjCon, IterCount, BarIterCount, NodeCount, ModelName,
    // variables
    X, RC, LB, UB, Obj, Start, VType, VarName, IISLB, IISUB,
    // linear constraints
    Pi, Slack, RHS, Sense, ConstrName, IISConstr,
};

struct AttrDef {
    const char* name;
    Attr id;
    AttrType type;
    AttrScope scope;
    bool settable;
};

// The attribute of this name, matched without regard to case; null for none.
const AttrDef* find_attribute(const char* name);

}  // namespace velarix::highs

#endif
