// Building a model: columns and rows are checked and stored at once, as Gurobi
// reports them, and reach HiGHS only at the next update, one call per kind.
#include "model/model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "entry_points/guarded.h"
#include "error_codes.h"
#include "model/buffers.h"
#include "model/column_form.h"
#include "model/input_rules.h"
#include "model/parameters.h"
#include "model/slice.h"
#include "model/value_range.h"
#include "solve/status.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The smallest coefficient magnitude HiGHS keeps; below it, HiGHS drops it.
constexpr double kLeastMatrixValue = 1e-12;

// Rows this short are searched for a repeated column pair by pair, which costs
// less than marking columns; longer rows use the per-column marks.
constexpr int kPairwiseDuplicateCheck = 16;

}  // namespace

int prepare_instance(const HighsApi& api, void* h) {
    if (h == nullptr) return kOutOfMemory;
    // Quiet until a solve applies the parameters. HiGHS takes every finite bound,
    // cost and coefficient as given, as Gurobi does: by default it reads bounds
    // and costs from 1e20 up as infinite, refuses coefficients from 1e15 up and
    // drops those up to 1e-9 (1e-12 is the least it allows).
    const HighsInt statuses[] = {
        api.Highs_setBoolOptionValue(h, "output_flag", false),
        api.Highs_setDoubleOptionValue(h, "infinite_bound", kInf),
        api.Highs_setDoubleOptionValue(h, "infinite_cost", kInf),
        api.Highs_setDoubleOptionValue(h, "large_matrix_value", kInf),
        api.Highs_setDoubleOptionValue(h, "small_matrix_value", kLeastMatrixValue),
    };
    const bool refused = std::any_of(std::begin(statuses), std::end(statuses),
                                     [](HighsInt status) { return call_code(status) != kOk; });
    return refused ? kInternal : kOk;
}

Model::Model(const HighsApi& api, const Parameters& params, std::string name)
    : api_(api), highs_(api), params_(params), name_(std::move(name)) {
    setup_code_ = highs_.get() == nullptr ? kOutOfMemory : prepare_instance(api_, highs_.get());
}

bool Model::is_mip() const {
    if (!sos_.empty()) return true;
    for (std::size_t j = 0; j < flushed_cols_; ++j)
        if (vtype_[j] != 'C') return true;
    return false;
}

void Model::discard_result() {
    result_ = Result{};
}

int Model::out_of_range(const std::string& what, double value, double limit) {
    if (error_message_ != nullptr) *error_message_ = out_of_range_message(what, value, limit);
    return kInvalidArgument;
}

int Model::check_range(const char* what, const char* element, std::size_t index, double value, double limit) {
    if (std::isinf(value) || in_range(value, limit)) return kOk;
    return out_of_range(std::string(what) + " of " + element + " " + std::to_string(index), value, limit);
}

int Model::check_column_values(std::size_t col, char vtype, double obj, double lb, double ub) {
    store_bounds(vtype, lb, ub);
    if (int code = check_range("Objective coefficient", "variable", col, gurobi_objective(obj), kLargestValue);
        code != kOk)
        return code;
    if (int code = check_range("Lower bound", "variable", col, lb, kLargestValue); code != kOk) return code;
    return check_range("Upper bound", "variable", col, ub, kLargestValue);
}

// GRBaddvars' arguments, with Gurobi's values for the arrays left NULL.
struct Model::NewColumns {
    int count, nonzeros;
    const int *beg, *ind;
    const double *val, *obj, *lb, *ub;
    const char* vtype;
    char** names;

    char type(int i) const { return vtype ? type_letter(vtype[i]) : 'C'; }
    double cost(int i) const { return obj ? obj[i] : 0.0; }
    double lower(int i) const { return lb ? lb[i] : 0.0; }
    double upper(int i) const { return ub ? ub[i] : kInf; }
    const char* name(int i) const { return names ? names[i] : nullptr; }
    int end(int i) const { return slice_end(beg, i, count, nonzeros); }
};

// Entries of one column that name the same row are summed at the update; the
// sums are checked here, so that an accepted column never makes the update fail.
int Model::check_column_sums(const NewColumns& c) {
    std::vector<std::pair<int, double>> entries;
    for (int i = 0; i < c.count && c.nonzeros > 0; ++i) {
        const int begin = c.beg[i], end = c.end(i);
        for (int k = begin; k < end; ++k)
            if (!in_range(c.val[k], kLargestCoefficient))
                return out_of_range(coefficient_name(obj_.size() + i, static_cast<std::size_t>(c.ind[k])), c.val[k],
                                    kLargestCoefficient);
        if (end - begin < 2) continue;
        entries.clear();
        for (int k = begin; k < end; ++k) entries.emplace_back(c.ind[k], c.val[k]);
        // In the order the update sums them (gather_column_entries): the sum can depend on it.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t k = 0; k < entries.size();) {
            double sum = 0.0;
            const int row = entries[k].first;
            for (; k < entries.size() && entries[k].first == row; ++k) sum += entries[k].second;
            if (!in_range(sum, kLargestCoefficient))
                return out_of_range(coefficient_name(obj_.size() + i, static_cast<std::size_t>(row)) +
                                        " (the sum of the values given for it)",
                                    sum, kLargestCoefficient);
        }
    }
    return kOk;
}

int Model::add_vars(int numvars, int numnz, const int* vbeg, const int* vind, const double* vval, const double* obj,
                    const double* lb, const double* ub, const char* vtype, char** names) {
    if (numvars < 0 || numnz < 0) return kInvalidArgument;
    if (numvars == 0) return kOk;
    if (numnz > 0 && (vbeg == nullptr || vind == nullptr || vval == nullptr)) return kNullArgument;
    const NewColumns c{numvars, numnz, vbeg, vind, vval, obj, lb, ub, vtype, names};
    // Everything is checked before anything is stored: a refused call adds nothing.
    std::size_t name_bytes = 0;
    if (int code = check_new_columns(c, name_bytes); code != kOk) return code;
    store_new_columns(c, name_bytes);
    changed_ = true;
    return kOk;
}

int Model::check_new_columns(const NewColumns& c, std::size_t& name_bytes) {
    const std::size_t rows = sense_.size(), first_new = obj_.size();
    for (int i = 0; i < c.count; ++i) {
        if (c.type(i) == '\0' || std::isnan(c.cost(i)) || std::isnan(c.lower(i)) || std::isnan(c.upper(i)) ||
            name_too_long(c.name(i)))
            return kInvalidArgument;
        if (c.name(i) != nullptr) name_bytes += std::strlen(c.name(i)) + 1;
        if (c.nonzeros > 0 && (c.beg[i] < 0 || c.end(i) < c.beg[i] || c.end(i) > c.nonzeros)) return kInvalidArgument;
        if (int code = check_column_values(first_new + i, c.type(i), c.cost(i), c.lower(i), c.upper(i)); code != kOk)
            return code;
    }
    for (int k = 0; k < c.nonzeros; ++k) {
        if (c.ind[k] < 0 || static_cast<std::size_t>(c.ind[k]) >= rows) return kIndexOutOfRange;
        if (!std::isfinite(c.val[k])) return kInvalidArgument;
    }
    return check_column_sums(c);
}

void Model::store_new_columns(const NewColumns& c, std::size_t name_bytes) {
    const auto n = static_cast<std::size_t>(c.count);
    reserve_more(obj_, n);
    reserve_more(lb_, n);
    reserve_more(ub_, n);
    reserve_more(vtype_, n);
    col_names_.reserve_more(n, name_bytes);
    reserve_more(pending_column_entries_, static_cast<std::size_t>(c.nonzeros));
    const std::size_t first = obj_.size();
    for (int i = 0; i < c.count; ++i) {
        const char t = c.type(i);
        double l = c.lower(i), u = c.upper(i);
        store_bounds(t, l, u);
        obj_.push_back(gurobi_objective(c.cost(i)));
        lb_.push_back(l);
        ub_.push_back(u);
        vtype_.push_back(t);
        col_names_.push_back(c.name(i));
        for (int k = c.nonzeros > 0 ? c.beg[i] : 0, end = c.nonzeros > 0 ? c.end(i) : 0; k < end; ++k)
            pending_column_entries_.push_back({static_cast<std::size_t>(c.ind[k]), first + i, c.val[k]});
    }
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
    rhs = gurobi_rhs(rhs);
    if (!row_bounds(sense, rhs, lower, upper)) return kInvalidArgument;
    const std::size_t row = sense_.size();
    if (int code = check_range("Right-hand side", "constraint", row, rhs, kLargestValue); code != kOk) return code;

    // Checked before anything is stored, so a refused row leaves nothing behind.
    bool has_zero = false;
    if (int code = check_row_entries(row, numnz, cind, cval, has_zero); code != kOk) return code;
    reserve_more(pending_index_, static_cast<std::size_t>(numnz));
    reserve_more(pending_value_, static_cast<std::size_t>(numnz));
    for (auto* buffer : {&pending_lower_, &pending_upper_, &rhs_}) reserve_more(*buffer, 1);
    reserve_more(pending_start_, 1);
    reserve_more(sense_, 1);
    row_names_.reserve_more(1, name != nullptr ? std::strlen(name) + 1 : 0);
    const std::size_t start = pending_index_.size();
    if (int code = append_row_entries(row, numnz, cind, cval, has_zero); code != kOk) return code;

    if (highs_row_bounds(sense, rhs, lower, upper)) ++impossible_rows_;
    pending_start_.push_back(static_cast<HighsInt>(start));
    pending_lower_.push_back(lower);
    pending_upper_.push_back(upper);
    sense_.push_back(sense);
    rhs_.push_back(rhs);
    row_names_.push_back(name);
    changed_ = true;
    return kOk;
}

int Model::check_row_entries(std::size_t row, int numnz, const int* cind, const double* cval, bool& has_zero) {
    const std::size_t cols = obj_.size();
    for (int k = 0; k < numnz; ++k) {
        if (cind[k] < 0 || static_cast<std::size_t>(cind[k]) >= cols) return kIndexOutOfRange;
        if (!in_range(cval[k], kLargestCoefficient)) {
            if (!std::isfinite(cval[k])) return kInvalidArgument;
            return out_of_range(coefficient_name(cind[k], row), cval[k], kLargestCoefficient);
        }
        has_zero = has_zero || cval[k] == 0.0;
    }
    return kOk;
}

int Model::append_row_entries(std::size_t row, int numnz, const int* cind, const double* cval, bool has_zero) {
    if (!has_zero && !repeats_a_column(numnz, cind)) {
        pending_index_.append(cind, cind + numnz);
        pending_value_.append(cval, cval + numnz);
        return kOk;
    }
    const std::size_t start = pending_index_.size();
    append_merged(numnz, cind, cval);
    // Each value is in range, but their sum need not be (1e308 + 1e308 is not
    // even finite).
    for (std::size_t k = start; k < pending_index_.size(); ++k) {
        if (in_range(pending_value_[k], kLargestCoefficient)) continue;
        const double sum = pending_value_[k];
        const auto col = static_cast<std::size_t>(pending_index_[k]);
        pending_index_.resize(start);
        pending_value_.resize(start);
        return out_of_range(coefficient_name(col, row) + " (the sum of the values given for it)", sum,
                            kLargestCoefficient);
    }
    return kOk;
}

namespace {

// Row i's entries in GRBaddconstrs' arrays: none at all without cbeg (numnz 0).
std::pair<int, int> row_slice(const int* cbeg, int i, int numconstrs, int numnz) {
    if (cbeg == nullptr) return {0, 0};
    return {cbeg[i], slice_end(cbeg, i, numconstrs, numnz)};
}

}  // namespace

int Model::add_constrs(int numconstrs, int numnz, const int* cbeg, const int* cind, const double* cval,
                       const char* sense, const double* rhs, char** names) {
    if (numconstrs < 0 || numnz < 0) return kInvalidArgument;
    if (numconstrs == 0) return kOk;
    if (sense == nullptr || rhs == nullptr || (numnz > 0 && cbeg == nullptr)) return kNullArgument;
    for (int i = 0; i < numconstrs; ++i) {
        const auto [begin, end] = row_slice(cbeg, i, numconstrs, numnz);
        if (begin < 0 || end < begin || end > numnz) return kInvalidArgument;
    }
    // Room for the whole batch first; then rows are added one by one, and a
    // refused row leaves the rows before it, so undo them to keep the call
    // all-or-nothing.
    reserve_rows(numconstrs, numnz, names);
    const RowsMark before = mark_rows();
    for (int i = 0; i < numconstrs; ++i) {
        const auto [begin, end] = row_slice(cbeg, i, numconstrs, numnz);
        int code = add_constr(end - begin, cind ? cind + begin : nullptr, cval ? cval + begin : nullptr, sense[i],
                              rhs[i], names ? names[i] : nullptr);
        if (code != kOk) {
            drop_rows_after(before);
            return code;
        }
    }
    return kOk;
}

void Model::reserve_rows(int numconstrs, int numnz, char** names) {
    const auto n = static_cast<std::size_t>(numconstrs), nonzeros = static_cast<std::size_t>(numnz);
    reserve_more(pending_index_, nonzeros);
    reserve_more(pending_value_, nonzeros);
    for (auto* buffer : {&pending_lower_, &pending_upper_, &rhs_}) reserve_more(*buffer, n);
    reserve_more(pending_start_, n);
    reserve_more(sense_, n);
    std::size_t name_bytes = 0;
    for (int i = 0; names != nullptr && i < numconstrs; ++i)
        if (names[i] != nullptr) name_bytes += strnlen(names[i], kMaxNameLength + 1) + 1;
    row_names_.reserve_more(n, name_bytes);
}

Model::RowsMark Model::mark_rows() const {
    return {sense_.size(), pending_index_.size(), impossible_rows_, changed_};
}

void Model::drop_rows_after(const RowsMark& mark) {
    const std::size_t added = sense_.size() - mark.rows;
    sense_.resize(mark.rows);
    rhs_.resize(mark.rows);
    row_names_.resize(mark.rows);
    pending_start_.resize(pending_start_.size() - added);
    pending_lower_.resize(pending_lower_.size() - added);
    pending_upper_.resize(pending_upper_.size() - added);
    pending_index_.resize(mark.entries);
    pending_value_.resize(mark.entries);
    impossible_rows_ = mark.impossible_rows;
    changed_ = mark.changed;
}

bool Model::any_type(std::size_t from, bool (*pred)(char)) const {
    return std::any_of(vtype_.begin() + static_cast<std::ptrdiff_t>(from), vtype_.end(), pred);
}

std::pair<const double*, const double*> Model::highs_bounds(std::size_t from, std::size_t to,
                                                           std::vector<double>& lower,
                                                           std::vector<double>& upper) const {
    auto differs = [&](std::size_t j) {
        return vtype_[j] == 'S' || vtype_[j] == 'N' || vtype_[j] == 'B' || lb_[j] == kInf || ub_[j] == -kInf;
    };
    bool any = false;
    for (std::size_t j = from; j < to && !any; ++j) any = differs(j);
    if (!any) return {lb_.data() + from, ub_.data() + from};
    lower.clear();
    upper.clear();
    lower.reserve(to - from);
    upper.reserve(to - from);
    for (std::size_t j = from; j < to; ++j) {
        ColumnForm f = column_form(vtype_[j], lb_[j], ub_[j]);
        lower.push_back(f.lower);
        upper.push_back(f.upper);
    }
    return {lower.data(), upper.data()};
}

std::vector<HighsInt> Model::highs_integrality(std::size_t from, std::size_t to) const {
    std::vector<HighsInt> integrality;
    integrality.reserve(to - from);
    for (std::size_t j = from; j < to; ++j) integrality.push_back(column_form(vtype_[j], lb_[j], ub_[j]).integrality);
    return integrality;
}

namespace {
bool is_typed(char t) { return t != 'C'; }
}  // namespace

// HiGHS holds nothing yet: the whole model in one call, its rows as they are
// (row-wise), which spares HiGHS the copy and transposition that adding the
// columns and then the rows makes.
int Model::load_whole_model(const NewCoefficients& c) {
    const std::size_t cols = obj_.size();
    std::vector<double> lower, upper;
    const auto [col_lower, col_upper] = highs_bounds(0, cols, lower, upper);
    const auto new_cols = static_cast<HighsInt>(cols);
    const auto new_rows = static_cast<HighsInt>(pending_lower_.size());
    const Rows rows = pending_rows(c);
    if (!any_type(0, is_typed)) {
        return call_code(api_.Highs_passLp(highs_.get(), new_cols, new_rows, rows.nonzeros, kHighsMatrixFormatRowwise,
                                           kHighsObjSenseMinimize, 0.0, obj_.data(), col_lower, col_upper,
                                           pending_lower_.data(), pending_upper_.data(), rows.start, rows.index,
                                           rows.value));
    }
    const std::vector<HighsInt> integrality = highs_integrality(0, cols);
    return call_code(api_.Highs_passMip(highs_.get(), new_cols, new_rows, rows.nonzeros, kHighsMatrixFormatRowwise,
                                        kHighsObjSenseMinimize, 0.0, obj_.data(), col_lower, col_upper,
                                        pending_lower_.data(), pending_upper_.data(), rows.start, rows.index,
                                        rows.value, integrality.data()));
}

// New columns, with their costs, bounds and coefficients in flushed rows.
int Model::add_new_columns(const NewCoefficients& c) {
    const std::size_t cols = obj_.size();
    if (cols == flushed_cols_) return kOk;
    std::vector<double> lower, upper;
    const auto [col_lower, col_upper] = highs_bounds(flushed_cols_, cols, lower, upper);
    const auto nonzeros = static_cast<HighsInt>(c.col_index.size());
    return call_code(api_.Highs_addCols(highs_.get(), static_cast<HighsInt>(cols - flushed_cols_),
                                        obj_.data() + flushed_cols_, col_lower, col_upper, nonzeros,
                                        nonzeros > 0 ? c.col_start.data() : nullptr, c.col_index.data(),
                                        c.col_value.data()));
}

// Attribute changes on flushed columns: the whole range in one call each.
int Model::change_flushed_columns() {
    if ((column_changes_.empty() && type_changes_.empty()) || flushed_cols_ == 0) return kOk;
    std::vector<double> lower, upper;
    const auto [col_lower, col_upper] = highs_bounds(0, flushed_cols_, lower, upper);
    const auto last = static_cast<HighsInt>(flushed_cols_ - 1);
    if (int code = call_code(api_.Highs_changeColsCostByRange(highs_.get(), 0, last, obj_.data())); code != kOk)
        return code;
    return call_code(api_.Highs_changeColsBoundsByRange(highs_.get(), 0, last, col_lower, col_upper));
}

// HiGHS already holds the flushed columns' types unless their bounds changed
// (a semi column's form depends on them) or a solve left them otherwise; new
// columns start continuous in HiGHS.
int Model::retype_columns() {
    const std::size_t cols = obj_.size();
    const bool retype_all = !column_changes_.empty() || !type_changes_.empty() || result_.was_mip;
    const std::size_t from = retype_all ? 0 : flushed_cols_;
    if (cols == from || !(retype_all || any_type(from, is_typed))) return kOk;
    const std::vector<HighsInt> integrality = highs_integrality(from, cols);
    return call_code(api_.Highs_changeColsIntegralityByRange(highs_.get(), static_cast<HighsInt>(from),
                                                             static_cast<HighsInt>(cols - 1), integrality.data()));
}

int Model::add_new_rows(const NewCoefficients& c) {
    if (pending_lower_.empty()) return kOk;
    const Rows rows = pending_rows(c);
    return call_code(api_.Highs_addRows(highs_.get(), static_cast<HighsInt>(pending_lower_.size()),
                                        pending_lower_.data(), pending_upper_.data(), rows.nonzeros, rows.start,
                                        rows.index, rows.value));
}

// The coefficients given with new columns (GRBaddvars' column form), summed
// where a column names a row twice. Each names a row that existed before its
// column, so none repeats a coefficient of the pending rows' own.
Model::NewCoefficients Model::gather_column_entries() {
    NewCoefficients c;
    if (pending_column_entries_.empty()) return c;
    std::stable_sort(pending_column_entries_.begin(), pending_column_entries_.end(),
              [](const ColumnEntry& a, const ColumnEntry& b) {
                  return a.col != b.col ? a.col < b.col : a.row < b.row;
              });
    const std::size_t new_cols = obj_.size() - flushed_cols_, new_rows = pending_lower_.size();
    c.col_start.assign(new_cols, 0);
    std::vector<std::size_t> extra(new_rows, 0);  // per pending row: how many, then where the next goes
    std::vector<ColumnEntry> in_pending_rows;
    for (std::size_t k = 0; k < pending_column_entries_.size();) {
        const ColumnEntry& e = pending_column_entries_[k];
        double sum = 0.0;
        for (; k < pending_column_entries_.size() && pending_column_entries_[k].col == e.col &&
               pending_column_entries_[k].row == e.row;
             ++k)
            sum += pending_column_entries_[k].value;
        if (sum == 0.0) continue;
        if (e.row < flushed_rows_) {
            // Column by column: col_start counts first, turned into starts below.
            ++c.col_start[e.col - flushed_cols_];
            c.col_index.push_back(static_cast<HighsInt>(e.row));
            c.col_value.push_back(sum);
        } else {
            ++extra[e.row - flushed_rows_];
            in_pending_rows.push_back({e.row - flushed_rows_, e.col, sum});
        }
    }
    HighsInt start = 0;
    for (HighsInt& count : c.col_start) start += std::exchange(count, start);
    if (in_pending_rows.empty()) return c;

    // The pending rows again, each followed by the new columns' coefficients in it.
    c.merged = true;
    const std::size_t nonzeros = pending_index_.size() + in_pending_rows.size();
    c.row_start.resize(new_rows);
    c.row_index.resize(nonzeros);
    c.row_value.resize(nonzeros);
    std::size_t at = 0;
    for (std::size_t r = 0; r < new_rows; ++r) {
        const auto begin = static_cast<std::size_t>(pending_start_[r]);
        const std::size_t end = slice_end(pending_start_, r, new_rows, pending_index_.size());
        c.row_start[r] = static_cast<HighsInt>(at);
        std::copy_n(pending_index_.data() + begin, end - begin, c.row_index.data() + at);
        std::copy_n(pending_value_.data() + begin, end - begin, c.row_value.data() + at);
        at += end - begin;
        at += std::exchange(extra[r], at);  // extra[r]: where the row's first new coefficient goes
    }
    for (const ColumnEntry& e : in_pending_rows) {
        const std::size_t slot = extra[e.row]++;
        c.row_index[slot] = static_cast<HighsInt>(e.col);
        c.row_value[slot] = e.value;
    }
    return c;
}

int Model::change_objective_sense_and_offset(int sense, double constant) {
    void* h = highs_.get();
    const int code =
        call_code(api_.Highs_changeObjectiveSense(h, sense == -1 ? kHighsObjSenseMaximize : kHighsObjSenseMinimize));
    if (code != kOk) return code;
    // HiGHS takes finite offsets only; an infinite constant is added back to the results.
    return call_code(api_.Highs_changeObjectiveOffset(h, std::isfinite(constant) ? constant : 0.0));
}

double& Model::column_value(const ColumnChange& c) {
    GrowableArray<double>& field = c.field == ColumnField::Obj ? obj_ : c.field == ColumnField::Lb ? lb_ : ub_;
    return field[c.col];
}

// Puts each logged value into its column and the value it replaces into the
// log, in order; undo_column_changes swaps back in reverse order, so that a
// column changed twice ends exactly as it began.
namespace {

template <class T>
void apply_changes(GrowableArray<T>& field, std::vector<Change<T>>& log) {
    for (Change<T>& c : log) std::swap(field[c.index], c.value);
}

template <class T>
void undo_changes(GrowableArray<T>& field, std::vector<Change<T>>& log) {
    for (auto c = log.rbegin(); c != log.rend(); ++c) std::swap(field[c->index], c->value);
}

}  // namespace

void Model::apply_column_changes() {
    for (ColumnChange& c : column_changes_) std::swap(column_value(c), c.value);
    apply_changes(vtype_, type_changes_);
    apply_changes(sense_, sense_changes_);
    apply_changes(rhs_, rhs_changes_);
}

void Model::undo_column_changes() {
    undo_changes(rhs_, rhs_changes_);
    undo_changes(sense_, sense_changes_);
    undo_changes(vtype_, type_changes_);
    for (auto c = column_changes_.rbegin(); c != column_changes_.rend(); ++c) std::swap(column_value(*c), c->value);
}

Model::Rows Model::pending_rows(const NewCoefficients& c) const {
    if (c.merged)
        return {static_cast<HighsInt>(c.row_index.size()), c.row_start.data(), c.row_index.data(), c.row_value.data()};
    return {static_cast<HighsInt>(pending_index_.size()), pending_start_.data(), pending_index_.data(),
            pending_value_.data()};
}

int Model::flush() {
    const bool first_load = flushed_cols_ == 0 && flushed_rows_ == 0 && (!obj_.empty() || !pending_lower_.empty());
    const NewCoefficients coefficients = gather_column_entries();
    int code = kOk;
    if (first_load) {
        code = load_whole_model(coefficients);
    } else {
        code = add_new_columns(coefficients);
        if (code == kOk) code = change_flushed_columns();
        if (code == kOk) code = retype_columns();
        if (code == kOk) code = change_flushed_rows();
        if (code == kOk) code = add_new_rows(coefficients);
    }
    // Deletions come last: every other change names indices as they were before.
    if (code == kOk) code = apply_coefficients();
    if (code == kOk) code = apply_deletions();
    if (code == kOk) code = change_objective_sense_and_offset(pending_model_sense_, pending_obj_con_);
    return code;
}

int Model::drop_unflushed() {
    void* h = highs_.get();
    const auto rows = static_cast<HighsInt>(flushed_rows_), cols = static_cast<HighsInt>(flushed_cols_);
    if (const HighsInt now = api_.Highs_getNumRow(h); now > rows) {
        if (int code = call_code(api_.Highs_deleteRowsByRange(h, rows, now - 1)); code != kOk) return code;
    }
    if (const HighsInt now = api_.Highs_getNumCol(h); now > cols)
        return call_code(api_.Highs_deleteColsByRange(h, cols, now - 1));
    return kOk;
}

// Takes HiGHS back to the flushed model: drops what the failed update added and
// hands back the flushed columns' costs, bounds and types, and the objective's
// sense and constant.
int Model::restore_flushed() {
    if (int code = undo_coefficients(); code != kOk) return code;
    if (int code = drop_unflushed(); code != kOk) return code;
    void* h = highs_.get();
    const auto cols = static_cast<HighsInt>(flushed_cols_);
    if (cols > 0) {
        std::vector<double> lower, upper;
        const auto [col_lower, col_upper] = highs_bounds(0, flushed_cols_, lower, upper);
        const std::vector<HighsInt> integrality = highs_integrality(0, flushed_cols_);
        int code = call_code(api_.Highs_changeColsCostByRange(h, 0, cols - 1, obj_.data()));
        if (code == kOk) code = call_code(api_.Highs_changeColsBoundsByRange(h, 0, cols - 1, col_lower, col_upper));
        if (code == kOk) code = call_code(api_.Highs_changeColsIntegralityByRange(h, 0, cols - 1, integrality.data()));
        if (code != kOk) return code;
    }
    if (int code = push_row_bounds(flushed_rows_); code != kOk) return code;
    return change_objective_sense_and_offset(model_sense_, obj_con_);
}

// HiGHS holds everything pending now: the pending values become the ones reads
// see, and the buffers are freed.
void Model::finish_update() {
    if (!start_changes_.empty() || !start_.empty()) {
        start_.resize(obj_.size(), kUndefined);
        for (const Change<double>& c : start_changes_) start_[c.index] = c.value;
    }
    priority_.commit(obj_.size());
    lazy_.commit(sense_.size());
    vbasis_start_.commit(obj_.size());
    cbasis_start_.commit(sense_.size());
    const bool rows_changed = !sense_changes_.empty() || !rhs_changes_.empty() || !doomed_rows_.empty();
    commit_quadratic();
    commit_sos();
    erase_deleted();
    if (rows_changed) impossible_rows_ = count_impossible_rows();
    flushed_cols_ = obj_.size();
    flushed_rows_ = sense_.size();
    flushed_nonzeros_ = api_.Highs_getNumNz(highs_.get());
    model_sense_ = pending_model_sense_;
    obj_con_ = pending_obj_con_;
    release(column_changes_);
    release(type_changes_);
    release(sense_changes_);
    release(rhs_changes_);
    release(start_changes_);
    release(coefficient_changes_);
    release(doomed_cols_);
    release(doomed_rows_);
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
    // From inside a callback: HiGHS is running on the model.
    if (optimizing()) return kOptimizationInProgress;
    // A failed update that could not be taken back at once is taken back first.
    if (highs_out_of_step_) {
        if (int code = guarded([&] { return restore_flushed(); }); code != kOk) return code;
        highs_out_of_step_ = false;
    }
    if (changed_) {
        apply_column_changes();
        const int code = guarded([&] { return flush(); });
        if (code != kOk) {
            undo_column_changes();
            highs_out_of_step_ = guarded([&] { return restore_flushed(); }) != kOk;
            return code;
        }
        finish_update();
    }
    // The name never reaches HiGHS; it too shows once an update succeeds.
    if (name_pending_) {
        name_.swap(pending_name_);
        name_pending_ = false;
    }
    // Variable and constraint names likewise; they change nothing solved, so the solution stays.
    return guarded([&] {
        col_names_.commit();
        row_names_.commit();
        return kOk;
    });
}

}  // namespace velarix::highs
