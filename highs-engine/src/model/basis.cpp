// Bases in Gurobi's terms: VBasis per column (0 basic, -1 at its lower bound,
// -2 at its upper one, -3 superbasic) and CBasis per row (0 basic, -1 not).
// An LP's basis at its optimum is read from HiGHS; a starting basis (set
// through the attributes or read from a basis file) goes to HiGHS for the
// next LP solve, which HiGHS repairs where it is singular or incomplete.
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

#include "model/attributes.h"
#include "error_codes.h"
#include "model/model.h"
#include "solve/status.h"

namespace velarix::highs {
namespace {

int gurobi_column_status(HighsInt status) {
    switch (status) {
        case kHighsBasisStatusBasic: return 0;
        case kHighsBasisStatusUpper: return -2;
        case kHighsBasisStatusZero: return -3;
        default: return -1;
    }
}

HighsInt highs_column_status(int vbasis, double lower, double upper) {
    if (vbasis == 0) return kHighsBasisStatusBasic;
    if (vbasis == -3) return kHighsBasisStatusZero;
    // At a bound it has; a free column at zero.
    const bool at_upper = vbasis == -2 ? std::isfinite(upper) || !std::isfinite(lower) : !std::isfinite(lower);
    if (at_upper) return std::isfinite(upper) ? kHighsBasisStatusUpper : kHighsBasisStatusZero;
    return kHighsBasisStatusLower;
}

HighsInt highs_row_status(int cbasis, char sense) {
    if (cbasis == 0) return kHighsBasisStatusBasic;
    return sense == '<' ? kHighsBasisStatusUpper : kHighsBasisStatusLower;
}

}  // namespace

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

void Model::pass_start_basis() {
    if (!has_start_basis()) return;
    void* h = highs_.get();
    // HiGHS holds the model's columns and rows only: an LP has no switches.
    if (static_cast<std::size_t>(api_.Highs_getNumCol(h)) != flushed_cols_ ||
        static_cast<std::size_t>(api_.Highs_getNumRow(h)) != flushed_rows_)
        return;
    std::vector<HighsInt> col_status(flushed_cols_), row_status(flushed_rows_);
    for (std::size_t j = 0; j < flushed_cols_; ++j)
        col_status[j] = highs_column_status(vbasis_start_.at(j), lb_[j], ub_[j]);
    for (std::size_t i = 0; i < flushed_rows_; ++i) row_status[i] = highs_row_status(cbasis_start_.at(i), sense_[i]);
    // A basis HiGHS refuses leaves the solve to start from its own, as Gurobi
    // starts from a repaired one.
    api_.Highs_setBasis(h, col_status.data(), row_status.data());
    vbasis_start_.clear();
    cbasis_start_.clear();
}

void Model::read_basis_result() {
    void* h = highs_.get();
    HighsInt validity = 0;
    if (api_.Highs_getIntInfoValue(h, "basis_validity", &validity) != kHighsStatusOk || validity != 1) return;
    std::vector<HighsInt> col_status(static_cast<std::size_t>(api_.Highs_getNumCol(h))),
        row_status(static_cast<std::size_t>(api_.Highs_getNumRow(h)));
    if (col_status.size() < flushed_cols_ || row_status.size() < flushed_rows_ ||
        api_.Highs_getBasis(h, col_status.data(), row_status.data()) != kHighsStatusOk)
        return;
    result_.vbasis.resize(flushed_cols_);
    result_.cbasis.resize(flushed_rows_);
    for (std::size_t j = 0; j < flushed_cols_; ++j) result_.vbasis[j] = gurobi_column_status(col_status[j]);
    for (std::size_t i = 0; i < flushed_rows_; ++i)
        result_.cbasis[i] = row_status[i] == kHighsBasisStatusBasic ? 0 : -1;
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
