// GRBread: the files that change a model's settings rather than the model.
#ifndef VELARIX_HIGHS_ENGINE_READ_FILES_H
#define VELARIX_HIGHS_ENGINE_READ_FILES_H

#include "model/model.h"
#include "model/parameters.h"

namespace velarix::highs {

// A parameter file (.prm) into params, a MIP start or solution file (.mst,
// .sol) into the model's Start values, a basis file (.bas) into its starting basis. Returns 0 or Gurobi's code: 10003 for a
// file that cannot be opened, 10012 for a model file or an unknown kind, 10024
// (with its reason on the model) for a kind Gurobi reads and the engine does not.
int read_settings_file(Model& model, Parameters& params, const char* filename);

}  // namespace velarix::highs

#endif
