// Bases in Gurobi's terms: VBasis per column (0 basic, -1 at its lower bound,
// -2 at its upper one, -3 superbasic) and CBasis per row (0 basic, -1 not).
// A starting basis is set through the attributes or read from a basis file;
// the solve (solve/basis.cpp) hands it to HiGHS and reads an LP's basis back.
//
// A basis file is the MPS basis format, as Gurobi writes and reads it:
//   NAME <model> <n> Variables <m> Constraints
//    XL <column> <row>   the column basic, the row not (XU: the same)
//    UL <column>         the column at its upper bound
//    LL <column>         the column at its lower bound (every column unnamed)
//   ENDATA
// Rows the file does not name are basic. Lines of other shapes are passed
// over, as Gurobi does; a name the model lacks refuses the file (10012).
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "error_codes.h"
#include "model/attributes.h"
#include "model/model.h"

namespace velarix::highs {

bool Model::has_start_basis() const {
    return flushed_cols_ + flushed_rows_ > 0 && vbasis_start_.complete(flushed_cols_) &&
           cbasis_start_.complete(flushed_rows_);
}

bool Model::basis(std::vector<int>& vbasis, std::vector<int>& cbasis) const {
    if (!result_.vbasis.empty() || !result_.cbasis.empty()) {
        vbasis = result_.vbasis;
        cbasis = result_.cbasis;
        return true;
    }
    if (!has_start_basis()) return false;
    vbasis.resize(flushed_cols_);
    cbasis.resize(flushed_rows_);
    vbasis_start_.read(Selection::range(0, static_cast<int>(flushed_cols_)), vbasis.data());
    cbasis_start_.read(Selection::range(0, static_cast<int>(flushed_rows_)), cbasis.data());
    return true;
}

int Model::read_basis(const char* filename) {
    std::ifstream file(filename);
    if (!file) return kInvalidArgument;  // Gurobi's code for a file it cannot open
    // Every column at its lower bound and every row basic, but for what the file says.
    std::vector<int> vbasis(obj_.size(), -1), cbasis(sense_.size(), 0);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || (line[0] != ' ' && line[0] != '\t')) continue;  // NAME, ENDATA and the like
        std::istringstream words(line);
        std::string code, column, row;
        words >> code >> column >> row;
        if (code.empty() || code[0] == '*' || column.empty()) continue;
        int j = -1, i = -1;
        if (find_var(column.c_str(), &j) != kOk || j < 0) return kFileRead;
        if (!row.empty()) {
            if (find_constr(row.c_str(), &i) != kOk || i < 0) return kFileRead;
            vbasis[static_cast<std::size_t>(j)] = 0;
            cbasis[static_cast<std::size_t>(i)] = -1;
        } else {
            vbasis[static_cast<std::size_t>(j)] = code == "UL" ? -2 : code == "BS" ? 0 : -1;
        }
    }
    if (!vbasis.empty()) {
        if (int code = set_values("VBasis", Selection::range(0, static_cast<int>(vbasis.size())), vbasis.data());
            code != kOk)
            return code;
    }
    if (!cbasis.empty())
        return set_values("CBasis", Selection::range(0, static_cast<int>(cbasis.size())), cbasis.data());
    return kOk;
}

}  // namespace velarix::highs
