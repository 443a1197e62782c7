// GRBreadmodel: LP and MPS files, gzip-compressed ones too where the engine is
// built with zlib, read through HiGHS's readers and taken over as Gurobi would
// read them.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "error_codes.h"
#include "files/file_kind.h"
#include "files/file_sections.h"
#include "model/column_form.h"
#include "model/input_rules.h"
#include "model/model.h"
#include "solve/status.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// Takes over a model that HiGHS read into the model's own instance, as Gurobi
// would read it: Gurobi's types, its objective constant (LP files carry it as a
// column "Constant" fixed at 1), and ranged rows as Gurobi makes them, an
// equality with a range column "Rg<row>" in [0, upper - lower]. Where HiGHS
// holds the model exactly as the engine would hand it over (the usual case), the
// engine keeps HiGHS's copy and only records the columns and rows beside it;
// else it builds the model from what HiGHS read, which the update hands back.
class ModelReader {
public:
    // A row name HiGHS makes of an MPS file's LAZYCONS header, which it takes for a row.
    static constexpr std::string_view kLazyHeaderRow = "AZYCONS";
    // take()'s answer when HiGHS read a lazy section's header as a row.
    static constexpr int kLazyHeaderRead = -1;

    ModelReader(Model& m, const char* path, bool mps, const std::unordered_map<std::string, int>& lazy)
        : m_(m), h_(m.highs_.get()), api_(m.api_), path_(path), mps_(mps), lazy_(lazy) {}

    int take() {
        if (int code = read_model(); code != kOk) return code;
        // The rows' names first: one HiGHS made of a lazy section's header means
        // the file must be read again without those headers.
        if (take_row_names()) return kLazyHeaderRead;
        const bool columns_as_read = take_columns();
        const bool rows_as_read = take_rows();
        const int code = columns_as_read && rows_as_read && constant_.empty() && !ranged_ ? keep() : rebuild();
        if (code != kOk) return code;
        if (int c = take_quadratic(); c != kOk) return c;
        if (int c = take_lazy(); c != kOk) return c;
        for (std::size_t j : constant_) offset_ += cost_[j];
        if (int c = m_.set_int("ModelSense", sense_ == kHighsObjSenseMaximize ? -1 : 1); c != kOk) return c;
        if (int c = m_.set_dbl("ObjCon", offset_); c != kOk) return c;
        return m_.update();
    }

private:
    // The model HiGHS read; 0 or Gurobi's code.
    int read_model() {
        cols_ = static_cast<std::size_t>(api_.Highs_getNumCol(h_));
        rows_ = static_cast<std::size_t>(api_.Highs_getNumRow(h_));
        cost_.resize(cols_);
        lower_.resize(cols_);
        upper_.resize(cols_);
        row_lower_.resize(rows_);
        row_upper_.resize(rows_);
        integrality_.assign(cols_, kHighsVarTypeContinuous);
        // The matrix as HiGHS holds it after a read, by columns: only how many
        // entries each column has is wanted here.
        col_start_.assign(cols_ + 1, 0);
        // The quadratic objective, 0.5 x'Hx with H's lower triangle column by column.
        const auto hessian_nz = static_cast<std::size_t>(std::max<HighsInt>(0, api_.Highs_getHessianNumNz(h_)));
        q_start_.assign(cols_ + 1, 0);
        q_index_.resize(hessian_nz);
        q_value_.resize(hessian_nz);
        HighsInt num_col = 0, num_row = 0, num_nz = 0, q_num_nz = 0;
        if (int code = call_code(api_.Highs_getModel(
                h_, kHighsMatrixFormatColwise, kHighsHessianFormatTriangular, &num_col, &num_row, &num_nz, &q_num_nz,
                &sense_, &offset_, cost_.data(), lower_.data(), upper_.data(), row_lower_.data(), row_upper_.data(),
                col_start_.data(), nullptr, nullptr, q_start_.data(), q_index_.data(), q_value_.data(),
                integrality_.data()));
            code != kOk)
            return code;
        nonzeros_ = static_cast<std::size_t>(api_.Highs_getNumNz(h_));
        col_start_[cols_] = static_cast<HighsInt>(nonzeros_);
        q_start_[cols_] = static_cast<HighsInt>(hessian_nz);
        return kOk;
    }

    // The rows' names; true when HiGHS read a lazy section's header as a row.
    bool take_row_names() {
        row_names_.resize(rows_);
        for (std::size_t i = 0; i < rows_; ++i) row_names_[i] = name_of(i, false);
        if (!mps_ || !lazy_.empty()) return false;
        for (std::size_t i = 0; i < rows_; ++i)
            if (row_names_[i] == kLazyHeaderRow && row_lower_[i] == -kInf && row_upper_[i] == 0.0) return true;
        return false;
    }

    // Columns in the matrix or in a quadratic term (HiGHS's LP reader puts
    // explicit zeros on the Hessian's diagonal).
    std::vector<char> used_columns() const {
        std::vector<char> used(cols_, 0);
        for (std::size_t j = 0; j < cols_; ++j) {
            if (col_start_[j + 1] > col_start_[j]) used[j] = 1;
            for (auto k = static_cast<std::size_t>(q_start_[j]); k < static_cast<std::size_t>(q_start_[j + 1]); ++k)
                if (q_value_[k] != 0.0) used[j] = used[static_cast<std::size_t>(q_index_[k])] = 1;
        }
        return used;
    }

    // The columns' names and types, and the "Constant" columns; true when
    // HiGHS holds every column as the engine would hand it over.
    bool take_columns() {
        const std::vector<char> used = used_columns();
        col_names_.resize(cols_);
        types_.resize(cols_);
        bool as_read = true;
        for (std::size_t j = 0; j < cols_; ++j) {
            col_names_[j] = name_of(j, true);
            types_[j] = vtype_of(integrality_[j], lower_[j], upper_[j], col_names_[j]);
            if (col_names_[j] == "Constant" && lower_[j] == 1.0 && upper_[j] == 1.0 && used[j] == 0)
                constant_.push_back(j);
            as_read = as_read && column_as_read(j);
        }
        return as_read;
    }

    // The rows' senses and right-hand sides; true when HiGHS holds every row
    // as the engine would hand it over.
    bool take_rows() {
        senses_.resize(rows_);
        rhs_.resize(rows_);
        bool as_read = true;
        for (std::size_t i = 0; i < rows_; ++i) {
            const double lo = row_lower_[i], up = row_upper_[i];
            senses_[i] = lo == up ? '=' : std::isinf(lo) ? '<' : '>';
            rhs_[i] = std::isinf(lo) ? up : lo;
            ranged_ = ranged_ || (lo != up && !std::isinf(lo) && !std::isinf(up));
            as_read = as_read && row_as_read(i);
        }
        return as_read;
    }

    // Whether HiGHS holds column j as the engine would hand it over.
    bool column_as_read(std::size_t j) const {
        double lb = lower_[j], ub = upper_[j];
        store_bounds(types_[j], lb, ub);
        if (lb != lower_[j] || ub != upper_[j] || gurobi_objective(cost_[j]) != cost_[j]) return false;
        const ColumnForm f = column_form(types_[j], lb, ub);
        return !f.switched && f.lower == lb && f.upper == ub && f.integrality == integrality_[j];
    }

    bool row_as_read(std::size_t i) const {
        double lower = 0.0, upper = 0.0;
        if (gurobi_rhs(rhs_[i]) != rhs_[i] || highs_row_bounds(senses_[i], rhs_[i], lower, upper)) return false;
        return lower == row_lower_[i] && upper == row_upper_[i];
    }

    // HiGHS keeps what it read; the engine records it as flushed, as an update would have.
    int keep() {
        m_.obj_.reserve(cols_);
        m_.lb_.reserve(cols_);
        m_.ub_.reserve(cols_);
        m_.vtype_.reserve(cols_);
        m_.obj_.append(cost_.data(), cost_.data() + cols_);
        m_.lb_.append(lower_.data(), lower_.data() + cols_);
        m_.ub_.append(upper_.data(), upper_.data() + cols_);
        m_.vtype_.append(types_.data(), types_.data() + cols_);
        m_.sense_.reserve(rows_);
        m_.rhs_.reserve(rows_);
        m_.sense_.append(senses_.data(), senses_.data() + rows_);
        m_.rhs_.append(rhs_.data(), rhs_.data() + rows_);
        std::size_t bytes = 0;
        for (const std::string& s : col_names_) bytes += s.size() + 1;
        m_.col_names_.reserve_more(cols_, bytes);
        for (const std::string& s : col_names_) m_.col_names_.push_back(s.c_str());
        bytes = 0;
        for (const std::string& s : row_names_) bytes += s.size() + 1;
        m_.row_names_.reserve_more(rows_, bytes);
        for (const std::string& s : row_names_) m_.row_names_.push_back(s.c_str());
        m_.flushed_cols_ = cols_;
        m_.flushed_rows_ = rows_;
        m_.flushed_nonzeros_ = static_cast<HighsInt>(nonzeros_);
        // The engine hands HiGHS the quadratic objective for each solve only.
        if (!q_index_.empty())
            return call_code(api_.Highs_passHessian(h_, 0, 0, kHighsHessianFormatTriangular, nullptr, nullptr, nullptr));
        return kOk;
    }

    // The model built as a caller would build it, from HiGHS's rows; the update
    // hands it to HiGHS in place of what HiGHS read.
    int rebuild() {
        std::vector<HighsInt> start(rows_ + 1), index(nonzeros_);
        std::vector<double> value(nonzeros_);
        HighsInt num_col = 0, num_row = 0, num_nz = 0, sense = 0;
        double offset = 0.0;
        if (int code = call_code(api_.Highs_getLp(h_, kHighsMatrixFormatRowwise, &num_col, &num_row, &num_nz, &sense,
                                                  &offset, nullptr, nullptr, nullptr, nullptr, nullptr, start.data(),
                                                  index.data(), value.data(), nullptr));
            code != kOk)
            return code;
        start[rows_] = static_cast<HighsInt>(nonzeros_);
        // The columns, without a "Constant" that only carries the objective's constant.
        new_index_.assign(cols_, -1);
        std::vector<double> obj, lb, ub;
        std::vector<char> types;
        std::vector<char*> col_ptrs;
        for (std::size_t j = 0; j < cols_; ++j) {
            if (std::find(constant_.begin(), constant_.end(), j) != constant_.end()) continue;
            new_index_[j] = static_cast<int>(obj.size());
            obj.push_back(cost_[j]);
            lb.push_back(lower_[j]);
            ub.push_back(upper_[j]);
            types.push_back(types_[j]);
            col_ptrs.push_back(col_names_[j].data());
        }
        // The rows, with a range column for each ranged row.
        std::vector<int> cbeg(rows_), cind;
        std::vector<double> cval;
        std::vector<std::string> range_names;
        range_names.reserve(rows_);
        cind.reserve(nonzeros_);
        cval.reserve(nonzeros_);
        for (std::size_t i = 0; i < rows_; ++i) {
            cbeg[i] = static_cast<int>(cind.size());
            for (HighsInt k = start[i]; k < start[i + 1]; ++k) {
                cind.push_back(new_index_[static_cast<std::size_t>(index[k])]);
                cval.push_back(value[k]);
            }
            const double lo = row_lower_[i], up = row_upper_[i];
            if (lo == up || std::isinf(lo) || std::isinf(up)) continue;
            cind.push_back(static_cast<int>(obj.size()));
            cval.push_back(1.0);
            senses_[i] = '=';
            rhs_[i] = up;
            obj.push_back(0.0);
            lb.push_back(0.0);
            ub.push_back(up - lo);
            types.push_back('C');
            range_names.push_back("Rg" + row_names_[i]);
            col_ptrs.push_back(range_names.back().data());
        }
        std::vector<char*> row_ptrs;
        row_ptrs.reserve(rows_);
        for (std::string& s : row_names_) row_ptrs.push_back(s.data());
        const auto n = static_cast<int>(obj.size());
        if (int code = m_.add_vars(n, 0, nullptr, nullptr, nullptr, obj.data(), lb.data(), ub.data(), types.data(),
                                   col_ptrs.data());
            code != kOk)
            return code;
        return m_.add_constrs(static_cast<int>(rows_), static_cast<int>(cind.size()), cbeg.data(), cind.data(),
                              cval.data(), senses_.data(), rhs_.data(), row_ptrs.data());
    }

    // Gurobi's terms q x_i x_j: H's diagonal halved, below it as it is.
    int take_quadratic() {
        if (q_index_.empty()) return kOk;
        std::vector<int> q_rows, q_cols;
        std::vector<double> q_values;
        auto column = [&](std::size_t j) { return new_index_.empty() ? static_cast<int>(j) : new_index_[j]; };
        for (std::size_t j = 0; j < cols_; ++j) {
            for (auto k = static_cast<std::size_t>(q_start_[j]); k < static_cast<std::size_t>(q_start_[j + 1]); ++k) {
                const auto i = static_cast<std::size_t>(q_index_[k]);
                if (q_value_[k] == 0.0) continue;
                q_rows.push_back(column(j));
                q_cols.push_back(column(i));
                q_values.push_back(i == j ? 0.5 * q_value_[k] : q_value_[k]);
            }
        }
        return m_.add_qp_terms(static_cast<int>(q_values.size()), q_rows.data(), q_cols.data(), q_values.data());
    }

    // The rows of the file's lazy sections keep their level as their Lazy attribute.
    int take_lazy() {
        if (lazy_.empty()) return kOk;
        std::vector<int> levels(rows_, 0);
        for (std::size_t i = 0; i < rows_; ++i)
            if (auto it = lazy_.find(row_names_[i]); it != lazy_.end()) levels[i] = it->second;
        return m_.set_values("Lazy", Selection::range(0, static_cast<int>(levels.size())), levels.data());
    }

    std::string name_of(std::size_t k, bool column) {
        name_buffer_[0] = '\0';
        const auto at = static_cast<HighsInt>(k);
        if ((column ? api_.Highs_getColName(h_, at, name_buffer_.data())
                    : api_.Highs_getRowName(h_, at, name_buffer_.data())) != kHighsStatusOk)
            return {};
        return name_buffer_.data();
    }

    char vtype_of(HighsInt integrality, double lower, double upper, const std::string& name) {
        switch (integrality) {
            // HiGHS keeps no binary type: an integer column within [0, 1] is taken as one.
            case kHighsVarTypeInteger: return lower >= 0.0 && upper <= 1.0 ? 'B' : 'I';
            case kHighsVarTypeSemiContinuous: {
                if (!mps_) return 'S';
                if (!integer_columns_) integer_columns_ = integer_marked_columns(path_);
                return integer_columns_->count(name) > 0 ? 'N' : 'S';
            }
            case kHighsVarTypeSemiInteger: return 'N';
            default: return 'C';
        }
    }

    Model& m_;
    void* h_;
    const HighsApi& api_;
    const char* path_;
    bool mps_;
    const std::unordered_map<std::string, int>& lazy_;
    std::optional<std::unordered_set<std::string>> integer_columns_;
    std::vector<char> name_buffer_ = std::vector<char>(kHighsMaximumStringLength + 1, '\0');

    // What HiGHS read, column by column and row by row.
    std::size_t cols_ = 0, rows_ = 0, nonzeros_ = 0;
    HighsInt sense_ = kHighsObjSenseMinimize;
    double offset_ = 0.0;
    std::vector<double> cost_, lower_, upper_, row_lower_, row_upper_;
    std::vector<HighsInt> integrality_, col_start_, q_start_, q_index_;
    std::vector<double> q_value_;
    std::vector<std::string> col_names_, row_names_;
    std::vector<char> types_, senses_;
    std::vector<double> rhs_;
    std::vector<std::size_t> constant_;  // "Constant" columns that only carry the objective's constant
    bool ranged_ = false;
    std::vector<int> new_index_;  // a column's index once rebuilt; empty while HiGHS keeps the columns
};

int Model::read(const char* filename) {
    const FileKind kind = read_kind(filename);
    if (kind != FileKind::Lp && kind != FileKind::Mps) return kind == FileKind::Unsupported ? kNotSupported : kFileRead;
    if (access(filename, R_OK) != 0) return kFileRead;
    const bool mps = kind == FileKind::Mps;
    // HiGHS reads the file as it is into the model's own instance; only where it
    // refuses it, or reads a lazy section's header as a row, does a pass over
    // the whole file say why, and a copy without the lazy headers go to HiGHS instead.
    const std::unordered_map<std::string, int> no_lazy;
    auto read_with_highs = [&](const char* path, const std::unordered_map<std::string, int>& lazy) {
        if (api_.Highs_readModel(highs_.get(), path) == kHighsStatusError) return kFileRead;
        return ModelReader(*this, filename, mps, lazy).take();
    };
    int code = read_with_highs(filename, no_lazy);
    if (code == kFileRead || code == ModelReader::kLazyHeaderRead) {
        TemporaryFile copy(mps ? ".mps" : ".lp");
        if (!copy.open()) return kFileRead;
        const FileSections sections = scan_sections(filename, mps, &copy);
        if (!sections.unsupported.empty())
            return not_supported(("The file holds " + sections.unsupported +
                                  ", which the HiGHS engine does not support")
                                     .c_str());
        if (sections.lazy.empty() || !copy.finish()) return kFileRead;
        code = read_with_highs(copy.path().c_str(), sections.lazy);
        if (code == ModelReader::kLazyHeaderRead) code = kFileRead;
    }
    if (code != kOk) return code;
    // Gurobi names the model after an MPS file's NAME line, and leaves a model read from an LP file unnamed.
    return set_str("ModelName", mps ? mps_name(filename).c_str() : "") == kOk ? update() : kInternal;
}

}  // namespace velarix::highs
