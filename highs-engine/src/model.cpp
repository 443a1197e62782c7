// Building a model: columns and rows are checked and stored at once, as Gurobi
// reports them, and reach HiGHS only at the next update, one call per kind.
#include "model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "column_form.h"
#include "error_codes.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Rows this short are searched for a repeated column pair by pair, which costs
// less than marking columns; longer rows use the per-column marks.
constexpr int kPairwiseDuplicateCheck = 16;

// Names are checked but not kept: the engine reads no name back.
bool name_too_long(const char* name) { return name != nullptr && strnlen(name, kMaxNameLength + 1) > kMaxNameLength; }

// The type letter as stored (upper case), or '\0' for a letter Gurobi does not know.
char type_letter(char t) {
    switch (t) {
        case 'C': case 'c': return 'C';
        case 'B': case 'b': return 'B';
        case 'I': case 'i': return 'I';
        case 'S': case 's': return 'S';
        case 'N': case 'n': return 'N';
        default: return '\0';
    }
}

// Returns a buffer's memory, not just its contents: a flushed model holds its
// data once, in HiGHS.
template <class T>
void release(std::vector<T>& buffer) {
    std::vector<T>().swap(buffer);
}

// Row bounds for a sense and right-hand side; false for an unknown sense.
bool row_bounds(char sense, double rhs, double& lower, double& upper) {
    switch (sense) {
        case '<': lower = -kInf; upper = rhs; return true;
        case '>': lower = rhs; upper = kInf; return true;
        case '=': lower = rhs; upper = rhs; return true;
        default: return false;
    }
}

}  // namespace

Model::Model(const HighsApi& api, const Parameters& params, std::string name)
    : api_(api), highs_(api), params_(params), name_(std::move(name)) {
    if (valid()) {
        // Quiet until a solve applies the parameters.
        api_.Highs_setBoolOptionValue(highs_.get(), "output_flag", false);
    }
}

bool Model::is_mip() const {
    for (std::size_t j = 0; j < flushed_cols_; ++j)
        if (vtype_[j] != 'C') return true;
    return false;
}

void Model::discard_result() {
    result_ = Result{};
}

int Model::add_vars(int numvars, int numnz, const int* vbeg, const int* vind, const double* vval, const double* obj,
                    const double* lb, const double* ub, const char* vtype, char** names) {
    if (numvars < 0 || numnz < 0) return kInvalidArgument;
    if (numvars == 0) return kOk;
    if (numnz > 0 && (vbeg == nullptr || vind == nullptr || vval == nullptr)) return kNullArgument;
    const std::size_t rows = sense_.size();
    // Everything is checked before anything is stored: a refused call adds nothing.
    for (int i = 0; i < numvars; ++i) {
        if (vtype && type_letter(vtype[i]) == '\0') return kInvalidArgument;
        if ((obj && std::isnan(obj[i])) || (lb && std::isnan(lb[i])) || (ub && std::isnan(ub[i])))
            return kInvalidArgument;
        if (names && name_too_long(names[i])) return kInvalidArgument;
        if (numnz > 0) {
            int begin = vbeg[i], end = i + 1 < numvars ? vbeg[i + 1] : numnz;
            if (begin < 0 || end < begin || end > numnz) return kInvalidArgument;
        }
    }
    for (int k = 0; k < numnz; ++k) {
        if (vind[k] < 0 || static_cast<std::size_t>(vind[k]) >= rows) return kIndexOutOfRange;
        if (!std::isfinite(vval[k])) return kInvalidArgument;
    }
    const std::size_t first = obj_.size();
    for (int i = 0; i < numvars; ++i) {
        const char t = vtype ? type_letter(vtype[i]) : 'C';
        double l = lb ? lb[i] : 0.0, u = ub ? ub[i] : kInf;
        store_bounds(t, l, u);
        obj_.push_back(obj ? gurobi_objective(obj[i]) : 0.0);
        lb_.push_back(l);
        ub_.push_back(u);
        vtype_.push_back(t);
        if (numnz > 0) {
            int begin = vbeg[i], end = i + 1 < numvars ? vbeg[i + 1] : numnz;
            for (int k = begin; k < end; ++k)
                pending_column_entries_.push_back({static_cast<std::size_t>(vind[k]), first + i, vval[k]});
        }
    }
    changed_ = true;
    return kOk;
}

bool Model::repeats_a_column(int numnz, const int* cind) {
    if (numnz <= kPairwiseDuplicateCheck) {
        for (int a = 1; a < numnz; ++a)
            for (int b = 0; b < a; ++b)
                if (cind[a] == cind[b]) return true;
        return false;
    }
    if (marks_.size() < obj_.size()) marks_.resize(obj_.size(), 0);
    bool repeated = false;
    int k = 0;
    for (; k < numnz && !repeated; ++k) {
        repeated = marks_[cind[k]] != 0;
        marks_[cind[k]] = 1;
    }
    for (int p = 0; p < k; ++p) marks_[cind[p]] = 0;
    return repeated;
}

void Model::append_merged(int numnz, const int* cind, const double* cval) {
    // A column named twice gets the sum of its coefficients, as in Gurobi, and
    // a coefficient that is (or sums to) zero is dropped.
    if (marks_.size() < obj_.size()) marks_.resize(obj_.size(), 0);
    const std::size_t start = pending_index_.size();
    for (int k = 0; k < numnz; ++k) {
        const int j = cind[k];
        if (std::size_t mark = marks_[j]; mark != 0) {
            pending_value_[mark - 1] += cval[k];
        } else {
            marks_[j] = pending_index_.size() + 1;
            pending_index_.push_back(j);
            pending_value_.push_back(cval[k]);
        }
    }
    std::size_t kept = start;
    for (std::size_t p = start; p < pending_index_.size(); ++p) {
        marks_[pending_index_[p]] = 0;
        if (pending_value_[p] != 0.0) {
            pending_index_[kept] = pending_index_[p];
            pending_value_[kept] = pending_value_[p];
            ++kept;
        }
    }
    pending_index_.resize(kept);
    pending_value_.resize(kept);
}

int Model::add_constr(int numnz, const int* cind, const double* cval, char sense, double rhs, const char* name) {
    if (numnz < 0) return kInvalidArgument;
    if (numnz > 0 && (cind == nullptr || cval == nullptr)) return kNullArgument;
    double lower = 0.0, upper = 0.0;
    if (std::isnan(rhs) || name_too_long(name)) return kInvalidArgument;
    if (rhs >= kGurobiInfinity) rhs = kInf;
    if (rhs <= -kGurobiInfinity) rhs = -kInf;
    if (!row_bounds(sense, rhs, lower, upper)) return kInvalidArgument;

    // Checked before anything is stored, so a refused row leaves nothing behind.
    const std::size_t cols = obj_.size();
    bool has_zero = false;
    for (int k = 0; k < numnz; ++k) {
        if (cind[k] < 0 || static_cast<std::size_t>(cind[k]) >= cols) return kIndexOutOfRange;
        if (!std::isfinite(cval[k])) return kInvalidArgument;
        has_zero = has_zero || cval[k] == 0.0;
    }
    const std::size_t start = pending_index_.size();
    if (has_zero || repeats_a_column(numnz, cind)) {
        append_merged(numnz, cind, cval);
    } else {
        pending_index_.insert(pending_index_.end(), cind, cind + numnz);
        pending_value_.insert(pending_value_.end(), cval, cval + numnz);
    }

    // A bound of +inf below or -inf above is a row no point satisfies; HiGHS
    // gets a free row in its place and the solve reports infeasible.
    if (lower == kInf || upper == -kInf) {
        ++impossible_rows_;
        lower = -kInf;
        upper = kInf;
    }
    pending_start_.push_back(static_cast<HighsInt>(start));
    pending_lower_.push_back(lower);
    pending_upper_.push_back(upper);
    sense_.push_back(sense);
    rhs_.push_back(rhs);
    changed_ = true;
    return kOk;
}

int Model::add_constrs(int numconstrs, int numnz, const int* cbeg, const int* cind, const double* cval,
                       const char* sense, const double* rhs, char** names) {
    if (numconstrs < 0 || numnz < 0) return kInvalidArgument;
    if (numconstrs == 0) return kOk;
    if (sense == nullptr || rhs == nullptr || (numnz > 0 && cbeg == nullptr)) return kNullArgument;
    for (int i = 0; i < numconstrs; ++i) {
        int begin = cbeg ? cbeg[i] : 0, end = cbeg ? (i + 1 < numconstrs ? cbeg[i + 1] : numnz) : 0;
        if (begin < 0 || end < begin || end > numnz) return kInvalidArgument;
    }
    // Rows are added one by one; a refused row leaves the rows before it, so
    // undo them to keep the call all-or-nothing.
    const std::size_t rows_before = sense_.size(), entries_before = pending_index_.size(),
                      impossible_before = impossible_rows_;
    const bool changed_before = changed_;
    for (int i = 0; i < numconstrs; ++i) {
        int begin = cbeg ? cbeg[i] : 0, end = cbeg ? (i + 1 < numconstrs ? cbeg[i + 1] : numnz) : 0;
        int code = add_constr(end - begin, cind ? cind + begin : nullptr, cval ? cval + begin : nullptr, sense[i],
                              rhs[i], names ? names[i] : nullptr);
        if (code != kOk) {
            const std::size_t added = sense_.size() - rows_before;
            sense_.resize(rows_before);
            rhs_.resize(rows_before);
            pending_start_.resize(pending_start_.size() - added);
            pending_lower_.resize(pending_lower_.size() - added);
            pending_upper_.resize(pending_upper_.size() - added);
            pending_index_.resize(entries_before);
            pending_value_.resize(entries_before);
            impossible_rows_ = impossible_before;
            changed_ = changed_before;
            return code;
        }
    }
    return kOk;
}

bool Model::any_type(std::size_t from, bool (*pred)(char)) const {
    return std::any_of(vtype_.begin() + static_cast<std::ptrdiff_t>(from), vtype_.end(), pred);
}

void Model::highs_bounds(std::size_t from, std::size_t to, std::vector<double>& lower,
                         std::vector<double>& upper) const {
    lower.clear();
    upper.clear();
    lower.reserve(to - from);
    upper.reserve(to - from);
    for (std::size_t j = from; j < to; ++j) {
        ColumnForm f = column_form(vtype_[j], lb_[j], ub_[j]);
        lower.push_back(f.lower);
        upper.push_back(f.upper);
    }
}

std::vector<HighsInt> Model::highs_integrality(std::size_t from, std::size_t to) const {
    std::vector<HighsInt> integrality;
    integrality.reserve(to - from);
    for (std::size_t j = from; j < to; ++j) integrality.push_back(column_form(vtype_[j], lb_[j], ub_[j]).integrality);
    return integrality;
}

namespace {
bool is_semi(char t) { return t == 'S' || t == 'N'; }
bool is_typed(char t) { return t != 'C'; }
}  // namespace

// HiGHS holds nothing yet: the whole model in one call, its rows as they are
// (row-wise), which spares HiGHS the copy and transposition that adding the
// columns and then the rows makes.
int Model::load_whole_model() {
    void* h = highs_.get();
    const std::size_t cols = obj_.size();
    std::vector<double> lower, upper;
    const double *col_lower = lb_.data(), *col_upper = ub_.data();
    if (any_type(0, is_semi)) {
        highs_bounds(0, cols, lower, upper);
        col_lower = lower.data();
        col_upper = upper.data();
    }
    const auto new_cols = static_cast<HighsInt>(cols);
    const auto new_rows = static_cast<HighsInt>(pending_lower_.size());
    const auto new_nonzeros = static_cast<HighsInt>(pending_index_.size());
    if (any_type(0, is_typed)) {
        const std::vector<HighsInt> integrality = highs_integrality(0, cols);
        api_.Highs_passMip(h, new_cols, new_rows, new_nonzeros, kHighsMatrixFormatRowwise, kHighsObjSenseMinimize, 0.0,
                           obj_.data(), col_lower, col_upper, pending_lower_.data(), pending_upper_.data(),
                           pending_start_.data(), pending_index_.data(), pending_value_.data(), integrality.data());
    } else {
        api_.Highs_passLp(h, new_cols, new_rows, new_nonzeros, kHighsMatrixFormatRowwise, kHighsObjSenseMinimize, 0.0,
                          obj_.data(), col_lower, col_upper, pending_lower_.data(), pending_upper_.data(),
                          pending_start_.data(), pending_index_.data(), pending_value_.data());
    }
    return kOk;
}

// New columns, with their costs and bounds; their coefficients come later.
int Model::add_new_columns() {
    const std::size_t cols = obj_.size();
    if (cols == flushed_cols_) return kOk;
    std::vector<double> lower, upper;
    const double *col_lower = lb_.data() + flushed_cols_, *col_upper = ub_.data() + flushed_cols_;
    if (any_type(flushed_cols_, is_semi)) {
        highs_bounds(flushed_cols_, cols, lower, upper);
        col_lower = lower.data();
        col_upper = upper.data();
    }
    api_.Highs_addCols(highs_.get(), static_cast<HighsInt>(cols - flushed_cols_), obj_.data() + flushed_cols_,
                       col_lower, col_upper, 0, nullptr, nullptr, nullptr);
    return kOk;
}

// Attribute changes on flushed columns: the whole range in one call each.
int Model::change_flushed_columns() {
    if (!flushed_cols_changed_) return kOk;
    std::vector<double> lower, upper;
    highs_bounds(0, flushed_cols_, lower, upper);
    const auto last = static_cast<HighsInt>(flushed_cols_ - 1);
    api_.Highs_changeColsCostByRange(highs_.get(), 0, last, obj_.data());
    api_.Highs_changeColsBoundsByRange(highs_.get(), 0, last, lower.data(), upper.data());
    return kOk;
}

// HiGHS already holds the flushed columns' types unless they changed or a solve
// left them otherwise; new columns start continuous in HiGHS.
int Model::retype_columns() {
    const std::size_t cols = obj_.size();
    const bool retype_all = flushed_cols_changed_ || result_.was_mip;
    const std::size_t from = retype_all ? 0 : flushed_cols_;
    if (cols == from || !(retype_all || any_type(from, is_typed))) return kOk;
    const std::vector<HighsInt> integrality = highs_integrality(from, cols);
    api_.Highs_changeColsIntegralityByRange(highs_.get(), static_cast<HighsInt>(from), static_cast<HighsInt>(cols - 1),
                                            integrality.data());
    return kOk;
}

int Model::add_new_rows() {
    if (pending_lower_.empty()) return kOk;
    api_.Highs_addRows(highs_.get(), static_cast<HighsInt>(pending_lower_.size()), pending_lower_.data(),
                       pending_upper_.data(), static_cast<HighsInt>(pending_index_.size()), pending_start_.data(),
                       pending_index_.data(), pending_value_.data());
    return kOk;
}

// Coefficients given with new columns (GRBaddvars' column form); a row named
// twice by one column gets the sum.
int Model::add_column_entries() {
    if (pending_column_entries_.empty()) return kOk;
    std::sort(pending_column_entries_.begin(), pending_column_entries_.end(),
              [](const ColumnEntry& a, const ColumnEntry& b) { return a.col != b.col ? a.col < b.col : a.row < b.row; });
    for (std::size_t k = 0; k < pending_column_entries_.size();) {
        const ColumnEntry& e = pending_column_entries_[k];
        double sum = 0.0;
        for (; k < pending_column_entries_.size() && pending_column_entries_[k].col == e.col &&
               pending_column_entries_[k].row == e.row;
             ++k)
            sum += pending_column_entries_[k].value;
        api_.Highs_changeCoeff(highs_.get(), static_cast<HighsInt>(e.row), static_cast<HighsInt>(e.col), sum);
    }
    return kOk;
}

int Model::change_objective_sense_and_offset() {
    void* h = highs_.get();
    api_.Highs_changeObjectiveSense(h, model_sense_ == -1 ? kHighsObjSenseMaximize : kHighsObjSenseMinimize);
    // HiGHS takes finite offsets only; an infinite constant is added back to the results.
    api_.Highs_changeObjectiveOffset(h, std::isfinite(obj_con_) ? obj_con_ : 0.0);
    return kOk;
}

// HiGHS holds everything pending now: count it as flushed and free the buffers.
void Model::finish_update() {
    flushed_cols_ = obj_.size();
    flushed_rows_ = sense_.size();
    flushed_cols_changed_ = false;
    release(pending_start_);
    release(pending_index_);
    release(pending_value_);
    release(pending_lower_);
    release(pending_upper_);
    release(pending_column_entries_);
    release(marks_);
    changed_ = false;
    discard_result();
}

int Model::update() {
    if (!changed_) return kOk;
    const bool first_load = flushed_cols_ == 0 && flushed_rows_ == 0 && (!obj_.empty() || !pending_lower_.empty());
    int code = kOk;
    if (first_load) {
        code = load_whole_model();
    } else {
        for (auto part : {&Model::add_new_columns, &Model::change_flushed_columns, &Model::retype_columns,
                          &Model::add_new_rows}) {
            if (code == kOk) code = (this->*part)();
        }
    }
    if (code == kOk) code = add_column_entries();
    if (code == kOk) code = change_objective_sense_and_offset();
    if (code != kOk) return code;
    finish_update();
    return kOk;
}

}  // namespace velarix::highs
