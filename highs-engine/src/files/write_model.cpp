// GRBwrite: the format picked from the extension as Gurobi does, Gurobi's own
// LP, MPS, solution, MIP-start and basis text, written into a temporary file
// beside the target that is renamed over it only once complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "error_codes.h"
#include "files/file_kind.h"
#include "model/column_form.h"
#include "model/input_rules.h"
#include "model/model.h"

namespace velarix::highs {
namespace {

// A file written in full under a temporary name beside the target, then renamed
// over it; anything less leaves the target as it was and no temporary behind.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path) : path_(path), temp_(path + ".XXXXXX") {
        const int fd = mkstemp(temp_.data());
        if (fd < 0) return;
        file_ = fdopen(fd, "w");
        if (file_ == nullptr) {
            close(fd);
            unlink(temp_.c_str());
        }
    }
    ~AtomicFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
            unlink(temp_.c_str());
        }
    }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open() const { return file_ != nullptr; }
    void put(std::string_view text) { std::fwrite(text.data(), 1, text.size(), file_); }
    // Gurobi's code for a file that could not be written.
    int commit() {
        const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
        const int closed = std::fclose(file_);
        file_ = nullptr;
        // mkstemp makes the file private; a written model is as readable as any new file.
        const mode_t mask = umask(0);
        umask(mask);
        if (!written || closed != 0 || chmod(temp_.c_str(), 0666 & ~mask) != 0 ||
            std::rename(temp_.c_str(), path_.c_str()) != 0) {
            unlink(temp_.c_str());
            return kFileWrite;
        }
        return kOk;
    }

private:
    std::string path_, temp_;
    std::FILE* file_ = nullptr;
};

}  // namespace

// Writes a flushed model: rows and columns from the engine's own record, the
// matrix from HiGHS.
class ModelWriter {
public:
    explicit ModelWriter(const Model& m) : m_(m) {}

    // A file of this kind with the flushed model; 0 or Gurobi's code.
    int write(const char* filename, FileKind kind) {
        if (int code = refusal(kind); code != kOk) return code;
        // Gurobi's answer where there is no basis to write.
        std::vector<int> vbasis, cbasis;
        if (kind == FileKind::Bas && !m_.basis(vbasis, cbasis)) return kFileWrite;
        AtomicFile out(filename);
        if (!out.open()) return kFileWrite;
        switch (kind) {
            case FileKind::Lp: lp(out); break;
            case FileKind::Mps: mps(out); break;
            case FileKind::Sol: sol(out); break;
            case FileKind::Bas: bas(out, vbasis, cbasis); break;
            default: mst(out, has_start()); break;
        }
        return out.commit();
    }

    void lp(AtomicFile& out) {
        read_matrix(kHighsMatrixFormatRowwise);
        if (!m_.name_.empty()) out.put("\\ Model " + m_.name_ + "\n");
        out.put("\\ LP format - for model browsing. Use MPS format to capture full model detail.\n");
        out.put(m_.model_sense_ == -1 ? "Maximize\n  " : "Minimize\n  ");
        out.put(lp_objective() + "\nSubject To\n");
        lp_rows(out);
        out.put("Bounds\n");
        for (std::size_t j = 0; j < cols(); ++j) out.put(lp_bound(j));
        if (m_.obj_con_ != 0.0) out.put(" Constant = 1\n");
        section(out, "Binaries", [](char t) { return t == 'B'; });
        section(out, "Generals", [](char t) { return t == 'I' || t == 'N'; });
        section(out, "Semi-continuous", [](char t) { return t == 'S' || t == 'N'; });
        out.put("End\n");
    }

    void mps(AtomicFile& out) {
        read_matrix(kHighsMatrixFormatColwise);
        out.put("NAME " + file_name(m_.name_.c_str()) + "\n");
        if (m_.model_sense_ == -1) out.put("OBJSENSE MAX\n");
        out.put("ROWS\n N  OBJ\n");
        for_rows_by_level([&](std::size_t i, int level, bool first_of_level) {
            if (first_of_level && level != 0)
                out.put(level < 0 ? std::string("USERCUTS\n")
                                  : level == 1 ? std::string("LAZYCONS\n") : "LAZYCONS " + std::to_string(level) + "\n");
            out.put(std::string(m_.sense_[i] == '<' ? " L  " : m_.sense_[i] == '>' ? " G  " : " E  ") + row(i) + "\n");
        });
        mps_columns(out);
        out.put("RHS\n");
        // The objective's right-hand side is minus its constant.
        if (m_.obj_con_ != 0.0) out.put("    RHS1 OBJ " + number(-m_.obj_con_) + "\n");
        for (std::size_t i = 0; i < rows(); ++i)
            if (m_.rhs_[i] != 0.0) out.put("    RHS1 " + row(i) + " " + number(m_.rhs_[i]) + "\n");
        out.put("BOUNDS\n");
        for (std::size_t j = 0; j < cols(); ++j) out.put(mps_bounds(j));
        // The quadratic objective's upper triangle, 0.5 x'Hx: H is 2q on the diagonal, q beside it.
        if (!m_.q_.empty()) {
            out.put("QUADOBJ\n");
            for (const Model::QuadraticTerm& t : m_.q_)
                out.put("    " + col(t.row) + " " + col(t.col) + " " +
                        number(t.row == t.col ? 2.0 * t.value : t.value) + "\n");
        }
        out.put("ENDATA\n");
    }

    // Gurobi's solution file: a comment with the objective, then one line per variable.
    void sol(AtomicFile& out) {
        if (!m_.name_.empty()) out.put("# Solution for model " + m_.name_ + "\n");
        out.put("# Objective value = " + number(m_.result_.obj_val) + "\n");
        for (std::size_t j = 0; j < cols(); ++j) out.put(col(j) + " " + number(m_.result_.x[j]) + "\n");
    }

    // The MIP start: the Start values set, or else the solution's non-continuous values.
    void mst(AtomicFile& out, bool from_start) {
        out.put("# MIP start\n");
        for (std::size_t j = 0; j < cols(); ++j) {
            if (from_start && j < m_.start_.size() && m_.start_[j] != kUndefined)
                out.put(col(j) + " " + number(m_.start_[j]) + "\n");
            else if (!from_start && m_.vtype_[j] != 'C')
                out.put(col(j) + " " + number(m_.result_.x[j]) + "\n");
        }
    }

    // The basis (model/basis.cpp): each basic column paired with a row that is not
    // basic, then the columns at their upper bounds, as Gurobi writes them.
    void bas(AtomicFile& out, const std::vector<int>& vbasis, const std::vector<int>& cbasis) {
        out.put("NAME " + file_name(m_.name_.c_str()) + " " + std::to_string(cols()) + " Variables " +
                std::to_string(rows()) + " Constraints\n");
        std::size_t row = 0;
        for (std::size_t j = 0; j < cols(); ++j) {
            if (vbasis[j] != 0) continue;
            while (row < rows() && cbasis[row] == 0) ++row;
            if (row == rows()) break;  // more basic columns than rows out of the basis
            out.put(" XL " + col(j) + " " + this->row(row++) + "\n");
        }
        for (std::size_t j = 0; j < cols(); ++j)
            if (vbasis[j] == -2) out.put(" UL " + col(j) + "\n");
        out.put("ENDATA\n");
    }

private:
    // Calls visit(row, level, first of its level) for the ordinary rows, then
    // the lazy ones by level, then the user cuts (a negative level).
    template <class Visit>
    void for_rows_by_level(Visit visit) const {
        std::vector<std::size_t> order(rows());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        auto rank = [&](std::size_t i) {
            const int level = m_.lazy_.at(i);
            return level < 0 ? std::numeric_limits<int>::max() : level;
        };
        if (m_.lazy_.any())
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
        int last = 0;
        for (std::size_t i : order) {
            const int level = m_.lazy_.at(i) < 0 ? -1 : m_.lazy_.at(i);
            visit(i, level, level != last);
            last = level;
        }
    }

    // The objective's line: its terms, the constant, and the quadratic part.
    std::string lp_objective() {
        std::string line;
        for (std::size_t j = 0; j < cols(); ++j) term(line, m_.obj_[j], col(j), j == 0, true);
        // Gurobi's LP files carry the objective constant as a term in "Constant", fixed at 1.
        if (m_.obj_con_ != 0.0) term(line, m_.obj_con_, "Constant", cols() == 0, true);
        if (m_.q_.empty()) return line;
        // The quadratic part as Gurobi writes it: [ 2q x ^2 + 2q x * y ] / 2.
        line += cols() == 0 && m_.obj_con_ == 0.0 ? "[ " : " + [ ";
        bool first = true;
        for (const Model::QuadraticTerm& t : m_.q_) {
            const std::string product = t.row == t.col ? col(t.row) + " ^2" : col(t.row) + " * " + col(t.col);
            term(line, 2.0 * t.value, product, first, false);
            first = false;
        }
        return line + " ] / 2";
    }

    // Lazy rows after the others, in sections by level, as Gurobi writes them.
    void lp_rows(AtomicFile& out) {
        std::string line;
        for_rows_by_level([&](std::size_t i, int level, bool first_of_level) {
            if (first_of_level && level != 0)
                out.put(level < 0 ? std::string("User Cuts\n")
                                  : level == 1 ? std::string("Lazy Constraints\n")
                                               : "Lazy Constraints " + std::to_string(level) + "\n");
            line.assign(" ").append(row(i)).append(":");
            for (HighsInt k = start_[i]; k < start_[i + 1]; ++k)
                term(line, value_[k], col(static_cast<std::size_t>(index_[k])), k == start_[i], false);
            line += m_.sense_[i] == '<' ? " <= " : m_.sense_[i] == '>' ? " >= " : " = ";
            out.put(line + number(m_.rhs_[i]) + "\n");
        });
    }

    // Column j's line in the Bounds section; empty where its bounds are the default.
    std::string lp_bound(std::size_t j) {
        const double lb = m_.lb_[j], ub = m_.ub_[j];
        const std::string name = col(j);
        if (m_.vtype_[j] == 'B' && lb == 0.0 && ub == 1.0) return {};
        if (lb == ub) return " " + name + " = " + number(lb) + "\n";
        if (std::isinf(lb) && std::isinf(ub)) return " " + name + " free\n";
        if (lb == 0.0 && std::isinf(ub)) return {};
        if (std::isinf(ub)) return " " + name + " >= " + number(lb) + "\n";
        if (lb == 0.0) return " " + name + " <= " + number(ub) + "\n";
        return " " + (std::isinf(lb) ? std::string("-infinity") : number(lb)) + " <= " + name + " <= " + number(ub) +
               "\n";
    }

    void mps_columns(AtomicFile& out) {
        out.put("COLUMNS\n");
        bool in_integers = false;
        for (std::size_t j = 0; j < cols(); ++j) {
            const bool integer = is_integer_type(m_.vtype_[j]);
            if (integer != in_integers) {
                out.put(integer ? "    MARKER    'MARKER'    'INTORG'\n" : "    MARKER    'MARKER'    'INTEND'\n");
                in_integers = integer;
            }
            const std::string name = "    " + col(j) + " ";
            out.put(name + "OBJ " + number(m_.obj_[j]) + "\n");
            for (HighsInt k = start_[j]; k < start_[j + 1]; ++k)
                out.put(name + row(static_cast<std::size_t>(index_[k])) + " " + number(value_[k]) + "\n");
        }
        if (in_integers) out.put("    MARKER    'MARKER'    'INTEND'\n");
    }

    // Column j's lines in the BOUNDS section. Other bounds of a binary column
    // follow its BV line, as Gurobi writes them.
    std::string mps_bounds(std::size_t j) {
        const double lb = m_.lb_[j], ub = m_.ub_[j];
        const char t = m_.vtype_[j];
        const std::string name = " BND1 " + col(j);
        std::string lines = t == 'B' ? " BV" + name + "\n" : std::string();
        if (t == 'B' && lb == 0.0 && ub == 1.0) return lines;
        if (t == 'S' || t == 'N') {
            if (lb != 0.0) lines += " LO" + name + " " + number(lb) + "\n";
            return lines + " SC" + name + " " + number(ub) + "\n";
        }
        if (lb == ub) return lines + " FX" + name + " " + number(lb) + "\n";
        if (std::isinf(lb) && std::isinf(ub)) return lines + " FR" + name + "\n";
        if (std::isinf(lb)) lines += " MI" + name + "\n";
        else if (lb != 0.0 || ub < 0.0) lines += " LO" + name + " " + number(lb) + "\n";
        // Some readers take an integer column without an upper bound as binary.
        if (!std::isinf(ub)) lines += " UP" + name + " " + number(ub) + "\n";
        else if (is_integer_type(t) && t != 'B') lines += " PL" + name + "\n";
        return lines;
    }

    // 0 where a file of this kind can be written now; else Gurobi's code.
    int refusal(FileKind kind) const {
        // A model file without them would be another model.
        if ((kind == FileKind::Lp || kind == FileKind::Mps) && !m_.sos_.empty())
            return m_.not_supported("Writing SOS constraints to model files is not supported by the HiGHS engine");
        const bool has_solution = m_.result_.x_available && m_.result_.x.size() == m_.flushed_cols_;
        if ((kind == FileKind::Sol && !has_solution) || (kind == FileKind::Mst && !has_start() && !has_solution))
            return kDataNotAvailable;
        return kOk;
    }

    bool has_start() const {
        return std::any_of(m_.start_.begin(), m_.start_.end(), [](double v) { return v != kUndefined; });
    }

    std::size_t cols() const { return m_.flushed_cols_; }
    std::size_t rows() const { return m_.flushed_rows_; }
    std::string col(std::size_t j) { return file_name(m_.col_names_.get(j, scratch_)); }
    std::string row(std::size_t i) { return file_name(m_.row_names_.get(i, scratch_)); }

    void read_matrix(HighsInt format) {
        const auto nc = static_cast<std::size_t>(cols()), nr = static_cast<std::size_t>(rows());
        const auto nz = static_cast<std::size_t>(m_.api_.Highs_getNumNz(m_.highs_.get()));
        std::vector<double> cost(nc), lower(nc), upper(nc), row_lower(nr), row_upper(nr);
        std::vector<HighsInt> integrality(nc);
        start_.assign((format == kHighsMatrixFormatRowwise ? nr : nc) + 1, 0);
        index_.assign(nz, 0);
        value_.assign(nz, 0.0);
        HighsInt num_col = 0, num_row = 0, num_nz = 0, sense = 0;
        double offset = 0.0;
        m_.api_.Highs_getLp(m_.highs_.get(), format, &num_col, &num_row, &num_nz, &sense, &offset, cost.data(),
                            lower.data(), upper.data(), row_lower.data(), row_upper.data(), start_.data(),
                            index_.data(), value_.data(), integrality.data());
        start_.back() = static_cast<HighsInt>(nz);
    }

    // Appends " + 2 x", " - x" (or "2 x" first); zero terms only where asked.
    static void term(std::string& line, double c, const std::string& name, bool first, bool keep_zero) {
        if (c == 0.0 && !keep_zero) return;
        if (!first) line += c < 0 ? " - " : " + ";
        else if (c < 0) line += "- ";
        const double magnitude = std::fabs(c);
        if (magnitude != 1.0) line += number(magnitude) + " ";
        line += name;
    }

    template <class Pred>
    void section(AtomicFile& out, const char* title, Pred pred) {
        std::string line;
        for (std::size_t j = 0; j < cols(); ++j)
            if (pred(m_.vtype_[j])) line += " " + col(j);
        if (!line.empty()) out.put(std::string(title) + "\n" + line + "\n");
    }

    const Model& m_;
    std::deque<std::string> scratch_;
    std::vector<HighsInt> start_, index_;
    std::vector<double> value_;
};

int Model::write(const char* filename) {
    if (filename == nullptr) return kNullArgument;
    const FileKind kind = file_kind(filename);
    if (kind == FileKind::Unknown) return kFileWrite;
    if (kind == FileKind::Unsupported) return kNotSupported;
    // Gurobi writes the model with its pending changes applied.
    if (int code = update(); code != kOk) return code;
    return ModelWriter(*this).write(filename, kind);
}


}  // namespace velarix::highs
