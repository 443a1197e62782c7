// Models to and from files. GRBwrite picks the format from the extension as
// Gurobi does and writes Gurobi's own LP, MPS, solution and MIP-start text,
// into a temporary file beside the target that is renamed over it only once
// complete. GRBreadmodel reads LP and MPS files, gzip-compressed ones too where
// the engine is built with zlib, through HiGHS's readers and takes the model
// over as Gurobi would read it.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifdef VELARIX_ENGINE_GZIP
#include <zlib.h>
#endif

#include "model/column_form.h"
#include "error_codes.h"
#include "model/input_rules.h"
#include "model/model.h"
#include "solve/status.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

enum class FileKind { Lp, Mps, Sol, Mst, Bas, Unsupported, Unknown };

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && strncasecmp(s.data() + s.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

// The kind of file a name asks for, by its extension, without regard to case.
FileKind file_kind(std::string_view path) {
    // Compressed files, and the formats Gurobi knows that the engine does not write.
    for (std::string_view ext : {".gz", ".bz2", ".7z", ".zip", ".xz"})
        if (ends_with(path, ext)) return FileKind::Unsupported;
    for (std::string_view ext : {".rlp", ".rew", ".ilp", ".prm", ".attr", ".json", ".hnt", ".ord", ".dua", ".dlp"})
        if (ends_with(path, ext)) return FileKind::Unsupported;
    if (ends_with(path, ".lp")) return FileKind::Lp;
    if (ends_with(path, ".mps")) return FileKind::Mps;
    if (ends_with(path, ".sol")) return FileKind::Sol;
    if (ends_with(path, ".mst")) return FileKind::Mst;
    if (ends_with(path, ".bas")) return FileKind::Bas;
    return FileKind::Unknown;
}

// The kind of model file a name asks to read: a gzip-compressed LP or MPS file
// reads as its kind where the engine can decompress it.
FileKind read_kind(std::string_view path) {
#ifdef VELARIX_ENGINE_GZIP
    if (ends_with(path, ".gz")) {
        const FileKind inner = file_kind(path.substr(0, path.size() - 3));
        return inner == FileKind::Lp || inner == FileKind::Mps ? inner : FileKind::Unsupported;
    }
#endif
    return file_kind(path);
}

// Shortest text that reads back as the same double; Gurobi's 1e100 for infinity.
std::string number(double v) {
    if (std::isinf(v)) return v > 0 ? "1e+100" : "-1e+100";
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v + 0.0);
    return std::string(buf, ec == std::errc{} ? end : buf);
}

// A name as LP and MPS files can carry it: no blanks, no colon.
std::string file_name(const char* name) {
    std::string s = name;
    for (char& c : s)
        if (c == ' ' || c == '\t' || c == ':' || c == '\n' || c == '\r') c = '_';
    return s;
}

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

    void lp(AtomicFile& out) {
        read_matrix(kHighsMatrixFormatRowwise);
        if (!m_.name_.empty()) out.put("\\ Model " + m_.name_ + "\n");
        out.put("\\ LP format - for model browsing. Use MPS format to capture full model detail.\n");
        out.put(m_.model_sense_ == -1 ? "Maximize\n  " : "Minimize\n  ");
        std::string line;
        for (std::size_t j = 0; j < cols(); ++j) term(line, m_.obj_[j], col(j), j == 0, true);
        // Gurobi's LP files carry the objective constant as a term in "Constant", fixed at 1.
        if (m_.obj_con_ != 0.0) term(line, m_.obj_con_, "Constant", cols() == 0, true);
        // The quadratic part as Gurobi writes it: [ 2q x ^2 + 2q x * y ] / 2.
        if (!m_.q_.empty()) {
            line += cols() == 0 && m_.obj_con_ == 0.0 ? "[ " : " + [ ";
            bool first = true;
            for (const Model::QuadraticTerm& t : m_.q_) {
                const std::string product = t.row == t.col ? col(t.row) + " ^2" : col(t.row) + " * " + col(t.col);
                term(line, 2.0 * t.value, product, first, false);
                first = false;
            }
            line += " ] / 2";
        }
        out.put(line + "\nSubject To\n");
        // Lazy rows after the others, in sections by level, as Gurobi writes them.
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
        out.put("Bounds\n");
        for (std::size_t j = 0; j < cols(); ++j) {
            const double lb = m_.lb_[j], ub = m_.ub_[j];
            const std::string name = col(j);
            if (m_.vtype_[j] == 'B' && lb == 0.0 && ub == 1.0) continue;
            if (lb == ub) out.put(" " + name + " = " + number(lb) + "\n");
            else if (std::isinf(lb) && std::isinf(ub)) out.put(" " + name + " free\n");
            else if (lb == 0.0 && std::isinf(ub)) continue;
            else if (std::isinf(ub)) out.put(" " + name + " >= " + number(lb) + "\n");
            else if (lb == 0.0) out.put(" " + name + " <= " + number(ub) + "\n");
            else out.put(" " + (std::isinf(lb) ? std::string("-infinity") : number(lb)) + " <= " + name + " <= " + number(ub) + "\n");
        }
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
        out.put("RHS\n");
        // The objective's right-hand side is minus its constant.
        if (m_.obj_con_ != 0.0) out.put("    RHS1 OBJ " + number(-m_.obj_con_) + "\n");
        for (std::size_t i = 0; i < rows(); ++i)
            if (m_.rhs_[i] != 0.0) out.put("    RHS1 " + row(i) + " " + number(m_.rhs_[i]) + "\n");
        out.put("BOUNDS\n");
        for (std::size_t j = 0; j < cols(); ++j) {
            const double lb = m_.lb_[j], ub = m_.ub_[j];
            const char t = m_.vtype_[j];
            const std::string name = " BND1 " + col(j);
            // Other bounds of a binary column follow its BV line, as Gurobi writes them.
            if (t == 'B') out.put(" BV" + name + "\n");
            if (t == 'B' && lb == 0.0 && ub == 1.0) {
                continue;
            } else if (t == 'S' || t == 'N') {
                if (lb != 0.0) out.put(" LO" + name + " " + number(lb) + "\n");
                out.put(" SC" + name + " " + number(ub) + "\n");
            } else if (lb == ub) {
                out.put(" FX" + name + " " + number(lb) + "\n");
            } else if (std::isinf(lb) && std::isinf(ub)) {
                out.put(" FR" + name + "\n");
            } else {
                if (std::isinf(lb)) out.put(" MI" + name + "\n");
                else if (lb != 0.0 || ub < 0.0) out.put(" LO" + name + " " + number(lb) + "\n");
                // Some readers take an integer column without an upper bound as binary.
                if (!std::isinf(ub)) out.put(" UP" + name + " " + number(ub) + "\n");
                else if (is_integer_type(t) && t != 'B') out.put(" PL" + name + "\n");
            }
        }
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

    // The basis (basis.cpp): each basic column paired with a row that is not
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
    // A model file without them would be another model.
    if ((kind == FileKind::Lp || kind == FileKind::Mps) && !sos_.empty())
        return not_supported("Writing SOS constraints to model files is not supported by the HiGHS engine");
    const bool has_solution = result_.x_available && result_.x.size() == flushed_cols_;
    const bool has_start = std::any_of(start_.begin(), start_.end(), [](double v) { return v != kUndefined; });
    if ((kind == FileKind::Sol && !has_solution) || (kind == FileKind::Mst && !has_start && !has_solution))
        return kDataNotAvailable;
    // Gurobi's answer where there is no basis to write.
    std::vector<int> vbasis, cbasis;
    if (kind == FileKind::Bas && !basis(vbasis, cbasis)) return kFileWrite;
    AtomicFile out(filename);
    if (!out.open()) return kFileWrite;
    ModelWriter writer(*this);
    switch (kind) {
        case FileKind::Lp: writer.lp(out); break;
        case FileKind::Mps: writer.mps(out); break;
        case FileKind::Sol: writer.sol(out); break;
        case FileKind::Bas: writer.bas(out, vbasis, cbasis); break;
        default: writer.mst(out, has_start); break;
    }
    return out.commit();
}

namespace {

// A text file line by line; with zlib, a gzip-compressed one too (zlib reads
// an uncompressed file as it is).
class LineReader {
public:
#ifdef VELARIX_ENGINE_GZIP
    explicit LineReader(const char* path) : file_(gzopen(path, "rb")) {}
    ~LineReader() {
        if (file_ != nullptr) gzclose(file_);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool next(std::string& line) {
        line.clear();
        char chunk[4096];
        while (file_ != nullptr && gzgets(file_, chunk, sizeof chunk) != nullptr) {
            line += chunk;
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
                return true;
            }
        }
        return !line.empty();  // the last line, without its end
    }

private:
    gzFile file_;
#else
    explicit LineReader(const char* path) : file_(path) {}
    bool next(std::string& line) { return static_cast<bool>(std::getline(file_, line)); }

private:
    std::ifstream file_;
#endif
};

// The first two words of a line, and whether it starts a section (a line
// that starts with neither a blank nor a comment).
struct LineWords {
    std::string_view first, second, third;
    bool header = false;
};

LineWords words_of(std::string_view line) {
    LineWords w;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    w.header = !line.empty() && line[0] != ' ' && line[0] != '\t' && line[0] != '*' && line[0] != '\\';
    auto word = [&]() {
        const std::size_t from = line.find_first_not_of(" \t");
        if (from == std::string_view::npos) return std::string_view{};
        line.remove_prefix(from);
        const std::size_t to = std::min(line.find_first_of(" \t"), line.size());
        const std::string_view found = line.substr(0, to);
        line.remove_prefix(to);
        return found;
    };
    w.first = word();
    w.second = word();
    w.third = word();
    return w;
}

bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// An MPS file's NAME, from the lines before its first other section.
std::string mps_name(const char* path) {
    LineReader file(path);
    std::string line;
    while (file.next(line)) {
        const LineWords w = words_of(line);
        if (!w.header) continue;
        if (w.first == "NAME") return std::string(w.second);
        return {};
    }
    return {};
}

// The columns between INTORG and INTEND markers of an MPS file: HiGHS makes a
// semi-continuous column of such a column with an SC bound, where Gurobi reads
// a semi-integer one.
std::unordered_set<std::string> integer_marked_columns(const char* path) {
    std::unordered_set<std::string> columns;
    LineReader file(path);
    std::string line, section;
    bool integer = false;
    while (file.next(line)) {
        const LineWords w = words_of(line);
        if (w.header) {
            section.assign(w.first);
        } else if (section == "COLUMNS" && w.second == "'MARKER'") {
            std::istringstream words(line);
            std::string name, marker, kind;
            words >> name >> marker >> kind;
            integer = kind == "'INTORG'";
        } else if (section == "COLUMNS" && integer && !w.first.empty()) {
            columns.emplace(w.first);
        }
    }
    return columns;
}

// A file that exists while its owner does.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string_view suffix) {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir != nullptr && *dir != '\0' ? dir : P_tmpdir) + "/velarix-read-XXXXXX";
        path_ += suffix;
        const int fd = mkstemps(path_.data(), static_cast<int>(suffix.size()));
        if (fd < 0) {
            path_.clear();
            return;
        }
        file_ = fdopen(fd, "w");
        if (file_ == nullptr) close(fd);
    }
    ~TemporaryFile() {
        if (file_ != nullptr) std::fclose(file_);
        if (!path_.empty()) unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool open() const { return file_ != nullptr; }
    void put(std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fputc('\n', file_);
    }
    // True when every line reached the file.
    bool finish() {
        const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        return written && closed;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

// What a whole pass over a model file finds that HiGHS's reader does not
// take: Gurobi's lazy sections (HiGHS reads none), and the sections the
// engine cannot carry.
struct FileSections {
    std::unordered_map<std::string, int> lazy;  // a lazy row's name: its level
    std::string unsupported;                    // what the engine cannot carry, in words
};

// What the engine cannot carry that a section of this name holds, or null.
const char* unsupported_mps_section(std::string_view name) {
    static constexpr std::pair<const char*, const char*> kSections[] = {
        {"QCMATRIX", "quadratic constraints"}, {"QSECTION", "quadratic constraints"},
        {"SOS", "SOS constraints"},            {"SETS", "SOS constraints"},
        {"INDICATORS", "indicator constraints"}, {"GENCONS", "general constraints"},
        {"PWLOBJ", "piecewise-linear objectives"}, {"PWLNAM", "piecewise-linear constraints"},
        {"PWLCON", "piecewise-linear constraints"}, {"USERCUTS", "user cuts"},
        {"CSECTION", "cone constraints"},      {"DELAYEDROWS", "delayed rows"},
        {"MODELCUTS", "model cuts"}};
    for (const auto& [section, what] : kSections)
        if (name == section) return what;
    return nullptr;
}

const char* unsupported_lp_section(std::string_view first, std::string_view second) {
    if (same_text(first, "user") && same_text(second, "cuts")) return "user cuts";
    if (same_text(first, "general") && (same_text(second, "constraints") || same_text(second, "constraint")))
        return "general constraints";
    if (same_text(first, "genconstrs") || same_text(first, "genconstr")) return "general constraints";
    if (same_text(first, "pwlobj")) return "piecewise-linear objectives";
    if (same_text(first, "sos") || same_text(first, "sos1") || same_text(first, "sos2")) return "SOS constraints";
    if ((same_text(first, "minimize") || same_text(first, "maximize") || same_text(first, "minimise") ||
         same_text(first, "maximise")) &&
        same_text(second, "multi-objectives"))
        return "multiple objectives";
    return nullptr;
}

// One pass over the file; where `copy` is given, every line but the lazy
// sections' headers goes into it, so that their rows read as ordinary rows.
FileSections scan_sections(const char* path, bool mps, TemporaryFile* copy) {
    FileSections found;
    LineReader file(path);
    std::string line;
    std::string section;          // an MPS file's, by its header
    int lazy_level = 0;           // of the section the line is in; 0 outside lazy sections
    bool in_constraints = false;  // an LP file's rows, where brackets and arrows mean what the engine lacks
    auto refuse = [&](const char* what) {
        if (found.unsupported.empty()) found.unsupported = what;
    };
    while (file.next(line)) {
        const LineWords w = words_of(line);
        bool keep = true;
        if (mps && w.header) {
            section.assign(w.first);
            lazy_level = 0;
            if (w.first == "LAZYCONS") {
                lazy_level = w.second.empty() ? 1 : std::atoi(std::string(w.second).c_str());
                keep = false;
            } else if (const char* what = unsupported_mps_section(w.first)) {
                refuse(what);
            }
        } else if (mps && section == "ROWS" && w.first == "N" && !w.third.empty()) {
            // An objective row with a priority, weight and tolerances: one of several objectives.
            refuse("multiple objectives");
        } else if (mps && lazy_level != 0 && !w.second.empty()) {
            found.lazy.emplace(std::string(w.second), lazy_level);
        } else if (!mps) {
            const bool header = w.header && line.find(':') == std::string::npos &&
                                line.find_first_of("<>=") == std::string::npos;
            if (header && same_text(w.first, "lazy") && same_text(w.second, "constraints")) {
                const std::size_t at = line.find_first_of("0123456789");
                lazy_level = at == std::string::npos ? 1 : std::atoi(line.c_str() + at);
                keep = false;
                in_constraints = true;
            } else if (const char* what = header ? unsupported_lp_section(w.first, w.second) : nullptr) {
                refuse(what);
            } else if (header && (same_text(w.first, "subject") || same_text(w.first, "such") ||
                                  same_text(w.first, "st") || same_text(w.first, "s.t.") || same_text(w.first, "st."))) {
                in_constraints = true;
                lazy_level = 0;
            } else if (header && (same_text(w.first, "bounds") || same_text(w.first, "bound") ||
                                  same_text(w.first, "binaries") || same_text(w.first, "binary") ||
                                  same_text(w.first, "generals") || same_text(w.first, "general") ||
                                  same_text(w.first, "integers") || same_text(w.first, "semi-continuous") ||
                                  same_text(w.first, "semis") || same_text(w.first, "end"))) {
                in_constraints = false;
                lazy_level = 0;
            } else if (in_constraints) {
                const std::size_t comment = line.find('\\');
                const std::string_view text = std::string_view(line).substr(0, comment);
                if (text.find("->") != std::string_view::npos) refuse("indicator constraints");
                if (text.find('[') != std::string_view::npos) refuse("quadratic constraints");
                const std::size_t colon = text.find(':');
                if (lazy_level != 0 && colon != std::string_view::npos) {
                    const std::string before_colon = " " + std::string(text.substr(0, colon));
                    const LineWords name = words_of(before_colon);
                    if (!name.first.empty()) found.lazy.emplace(std::string(name.first), lazy_level);
                }
            }
        }
        if (copy != nullptr && keep) copy->put(line);
    }
    return found;
}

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
        std::vector<HighsInt> col_start(cols_ + 1, 0);
        // The quadratic objective, 0.5 x'Hx with H's lower triangle column by column.
        const auto hessian_nz = static_cast<std::size_t>(std::max<HighsInt>(0, api_.Highs_getHessianNumNz(h_)));
        q_start_.assign(cols_ + 1, 0);
        q_index_.resize(hessian_nz);
        q_value_.resize(hessian_nz);
        HighsInt num_col = 0, num_row = 0, num_nz = 0, q_num_nz = 0;
        if (int code = call_code(api_.Highs_getModel(
                h_, kHighsMatrixFormatColwise, kHighsHessianFormatTriangular, &num_col, &num_row, &num_nz, &q_num_nz,
                &sense_, &offset_, cost_.data(), lower_.data(), upper_.data(), row_lower_.data(), row_upper_.data(),
                col_start.data(), nullptr, nullptr, q_start_.data(), q_index_.data(), q_value_.data(),
                integrality_.data()));
            code != kOk)
            return code;
        nonzeros_ = static_cast<std::size_t>(api_.Highs_getNumNz(h_));
        col_start[cols_] = static_cast<HighsInt>(nonzeros_);
        q_start_[cols_] = static_cast<HighsInt>(hessian_nz);

        // The rows' names first: one HiGHS made of a lazy section's header means
        // the file must be read again without those headers.
        row_names_.resize(rows_);
        for (std::size_t i = 0; i < rows_; ++i) row_names_[i] = name_of(i, false);
        if (mps_ && lazy_.empty()) {
            for (std::size_t i = 0; i < rows_; ++i)
                if (row_names_[i] == kLazyHeaderRow && row_lower_[i] == -kInf && row_upper_[i] == 0.0)
                    return kLazyHeaderRead;
        }
        // Columns in the matrix or in a quadratic term (HiGHS's LP reader puts
        // explicit zeros on the Hessian's diagonal).
        std::vector<char> used(cols_, 0);
        for (std::size_t j = 0; j < cols_; ++j) {
            if (col_start[j + 1] > col_start[j]) used[j] = 1;
            for (auto k = static_cast<std::size_t>(q_start_[j]); k < static_cast<std::size_t>(q_start_[j + 1]); ++k)
                if (q_value_[k] != 0.0) used[j] = used[static_cast<std::size_t>(q_index_[k])] = 1;
        }
        col_names_.resize(cols_);
        types_.resize(cols_);
        bool kept_as_read = true;
        for (std::size_t j = 0; j < cols_; ++j) {
            col_names_[j] = name_of(j, true);
            types_[j] = vtype_of(integrality_[j], lower_[j], upper_[j], col_names_[j]);
            if (col_names_[j] == "Constant" && lower_[j] == 1.0 && upper_[j] == 1.0 && used[j] == 0)
                constant_.push_back(j);
            kept_as_read = kept_as_read && column_as_read(j);
        }
        senses_.resize(rows_);
        rhs_.resize(rows_);
        for (std::size_t i = 0; i < rows_; ++i) {
            const double lo = row_lower_[i], up = row_upper_[i];
            senses_[i] = lo == up ? '=' : std::isinf(lo) ? '<' : '>';
            rhs_[i] = std::isinf(lo) ? up : lo;
            ranged_ = ranged_ || (lo != up && !std::isinf(lo) && !std::isinf(up));
            kept_as_read = kept_as_read && row_as_read(i);
        }
        const int code = kept_as_read && constant_.empty() && !ranged_ ? keep() : rebuild();
        if (code != kOk) return code;
        if (int c = take_quadratic(); c != kOk) return c;
        if (int c = take_lazy(); c != kOk) return c;
        for (std::size_t j : constant_) offset_ += cost_[j];
        if (int c = m_.set_int("ModelSense", sense_ == kHighsObjSenseMaximize ? -1 : 1); c != kOk) return c;
        if (int c = m_.set_dbl("ObjCon", offset_); c != kOk) return c;
        return m_.update();
    }

private:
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
    std::vector<HighsInt> integrality_, q_start_, q_index_;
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
