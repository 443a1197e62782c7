// The attributes Gurobi has that the engine does not serve.
#ifndef VELARIX_HIGHS_ENGINE_GUROBI_ATTRIBUTE_NAMES_H
#define VELARIX_HIGHS_ENGINE_GUROBI_ATTRIBUTE_NAMES_H

namespace velarix::highs {

// True for a name (in any case) Gurobi knows as an attribute and the engine's
// table lacks: such a name gets 10024, not the 10004 of a name nobody knows.
bool unserved_gurobi_attribute(const char* name);

}  // namespace velarix::highs

#endif
