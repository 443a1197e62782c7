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

#include "column_form.h"
#include "error_codes.h"
#include "input_rules.h"
#include "model.h"
#include "status.h"

namespace velarix::highs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

enum class FileKind { Lp, Mps, Sol, Mst, Unsupported, Unknown };

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && strncasecmp(s.data() + s.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

// The kind of file a name asks for, by its extension, without regard to case.
FileKind file_kind(std::string_view path) {
    // Compressed files, and the formats Gurobi knows that the engine does not write.
    for (std::string_view ext : {".gz", ".bz2", ".7z", ".zip", ".xz"})
        if (ends_with(path, ext)) return FileKind::Unsupported;
    for (std::string_view ext : {".rlp", ".rew", ".ilp", ".bas", ".prm", ".attr", ".json", ".hnt", ".ord", ".dua", ".dlp"})
        if (ends_with(path, ext)) return FileKind::Unsupported;
    if (ends_with(path, ".lp")) return FileKind::Lp;
    if (ends_with(path, ".mps")) return FileKind::Mps;
    if (ends_with(path, ".sol")) return FileKind::Sol;
    if (ends_with(path, ".mst")) return FileKind::Mst;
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
        out.put(line + "\nSubject To\n");
        for (std::size_t i = 0; i < rows(); ++i) {
            line.assign(" ").append(row(i)).append(":");
            for (HighsInt k = start_[i]; k < start_[i + 1]; ++k)
                term(line, value_[k], col(static_cast<std::size_t>(index_[k])), k == start_[i], false);
            line += m_.sense_[i] == '<' ? " <= " : m_.sense_[i] == '>' ? " >= " : " = ";
            out.put(line + number(m_.rhs_[i]) + "\n");
        }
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
        for (std::size_t i = 0; i < rows(); ++i)
            out.put(std::string(m_.sense_[i] == '<' ? " L  " : m_.sense_[i] == '>' ? " G  " : " E  ") + row(i) + "\n");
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

private:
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
    if ((kind == FileKind::Lp || kind == FileKind::Mps) && (!q_.empty() || !sos_.empty()))
        return not_supported(
            "Writing quadratic objectives or SOS constraints to model files is not supported by the HiGHS engine");
    const bool has_solution = result_.x_available && result_.x.size() == flushed_cols_;
    const bool has_start = std::any_of(start_.begin(), start_.end(), [](double v) { return v != kUndefined; });
    if ((kind == FileKind::Sol && !has_solution) || (kind == FileKind::Mst && !has_start && !has_solution))
        return kDataNotAvailable;
    AtomicFile out(filename);
    if (!out.open()) return kFileWrite;
    ModelWriter writer(*this);
    switch (kind) {
        case FileKind::Lp: writer.lp(out); break;
        case FileKind::Mps: writer.mps(out); break;
        case FileKind::Sol: writer.sol(out); break;
        default: writer.mst(out, has_start); break;
    }
    return out.commit();
}

namespace {

// What Gurobi reads from an MPS file that HiGHS's reader does not hand on: the
// model's name, and the columns between INTORG and INTEND markers (HiGHS makes
// a semi-continuous column of such a column with an SC bound, where Gurobi
// reads a semi-integer one).
struct MpsExtras {
    std::string name;
    std::unordered_set<std::string> integer_columns;
};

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

MpsExtras read_mps_extras(const char* path) {
    MpsExtras extras;
    LineReader file(path);
    std::string line, section;
    bool integer = false;
    while (file.next(line)) {
        std::istringstream words(line);
        std::string first, second, third;
        words >> first >> second >> third;
        if (!line.empty() && line[0] != ' ' && line[0] != '\t') {
            section = first;
            if (first == "NAME") extras.name = second;
        } else if (section == "COLUMNS" && second == "'MARKER'") {
            integer = third == "'INTORG'";
        } else if (section == "COLUMNS" && integer && !first.empty()) {
            extras.integer_columns.insert(first);
        }
    }
    return extras;
}

}  // namespace

// Takes over a model that HiGHS read: Gurobi's types, its objective constant
// (LP files carry it as a column "Constant" fixed at 1), and ranged rows as
// Gurobi makes them, an equality with a range column "Rg<row>" in [0, upper - lower].
class ModelReader {
public:
    ModelReader(Model& m, void* h, std::unordered_set<std::string> integer_columns)
        : m_(m), h_(h), api_(m.api_), integer_columns_(std::move(integer_columns)) {}

    int take() {
        const HighsInt nc = api_.Highs_getNumCol(h_), nr = api_.Highs_getNumRow(h_);
        const auto nz = static_cast<std::size_t>(api_.Highs_getNumNz(h_));
        const auto cols = static_cast<std::size_t>(nc), rows = static_cast<std::size_t>(nr);
        std::vector<double> cost(cols), lower(cols), upper(cols), row_lower(rows), row_upper(rows), value(nz);
        std::vector<HighsInt> start(rows + 1), index(nz), integrality(cols, kHighsVarTypeContinuous);
        HighsInt num_col = 0, num_row = 0, num_nz = 0, sense = kHighsObjSenseMinimize;
        double offset = 0.0;
        if (int code = call_code(api_.Highs_getLp(h_, kHighsMatrixFormatRowwise, &num_col, &num_row, &num_nz, &sense,
                                                  &offset, cost.data(), lower.data(), upper.data(), row_lower.data(),
                                                  row_upper.data(), start.data(), index.data(), value.data(),
                                                  integrality.data()));
            code != kOk)
            return code;
        start[rows] = static_cast<HighsInt>(nz);

        // The columns, without a "Constant" that only carries the objective's constant.
        std::vector<std::string> names(cols);
        std::vector<char> used(cols, 0), vtype(cols);
        for (HighsInt k : index) used[static_cast<std::size_t>(k)] = 1;
        std::vector<int> new_index(cols, -1);
        std::vector<double> obj, lb, ub;
        std::vector<char> types;
        std::vector<std::string> kept_names;
        for (std::size_t j = 0; j < cols; ++j) {
            names[j] = name_of(j, true);
            if (names[j] == "Constant" && lower[j] == 1.0 && upper[j] == 1.0 && used[j] == 0) {
                offset += cost[j];
                continue;
            }
            new_index[j] = static_cast<int>(obj.size());
            obj.push_back(cost[j]);
            lb.push_back(lower[j]);
            ub.push_back(upper[j]);
            const bool marked = integer_columns_.count(names[j]) > 0;
            types.push_back(vtype_of(integrality[j], lower[j], upper[j], marked));
            kept_names.push_back(std::move(names[j]));
        }
        // The rows, with a range column for each ranged row.
        std::vector<int> cbeg, cind;
        std::vector<double> cval, rhs;
        std::vector<char> senses;
        std::vector<std::string> row_names;
        for (std::size_t i = 0; i < rows; ++i) {
            cbeg.push_back(static_cast<int>(cind.size()));
            for (HighsInt k = start[i]; k < start[i + 1]; ++k) {
                cind.push_back(new_index[static_cast<std::size_t>(index[k])]);
                cval.push_back(value[k]);
            }
            row_names.push_back(name_of(i, false));
            const double lo = row_lower[i], up = row_upper[i];
            if (lo == up || std::isinf(lo) || std::isinf(up)) {
                senses.push_back(lo == up ? '=' : std::isinf(lo) ? '<' : '>');
                rhs.push_back(std::isinf(lo) ? up : lo);
                continue;
            }
            cind.push_back(static_cast<int>(obj.size()));
            cval.push_back(1.0);
            senses.push_back('=');
            rhs.push_back(up);
            obj.push_back(0.0);
            lb.push_back(0.0);
            ub.push_back(up - lo);
            types.push_back('C');
            kept_names.push_back("Rg" + row_names.back());
        }
        std::vector<char*> col_ptrs, row_ptrs;
        for (std::string& s : kept_names) col_ptrs.push_back(s.data());
        for (std::string& s : row_names) row_ptrs.push_back(s.data());
        const auto n = static_cast<int>(obj.size());
        if (int code = m_.add_vars(n, 0, nullptr, nullptr, nullptr, obj.data(), lb.data(), ub.data(), types.data(),
                                   col_ptrs.data());
            code != kOk)
            return code;
        if (int code = m_.add_constrs(static_cast<int>(rows), static_cast<int>(cind.size()), cbeg.data(), cind.data(),
                                      cval.data(), senses.data(), rhs.data(), row_ptrs.data());
            code != kOk)
            return code;
        if (int code = m_.set_int("ModelSense", sense == kHighsObjSenseMaximize ? -1 : 1); code != kOk) return code;
        if (int code = m_.set_dbl("ObjCon", offset); code != kOk) return code;
        return m_.update();
    }

private:
    std::string name_of(std::size_t k, bool column) {
        std::vector<char> buf(kHighsMaximumStringLength + 1, '\0');
        const auto at = static_cast<HighsInt>(k);
        if ((column ? api_.Highs_getColName(h_, at, buf.data()) : api_.Highs_getRowName(h_, at, buf.data())) != kHighsStatusOk)
            return {};
        return buf.data();
    }

    static char vtype_of(HighsInt integrality, double lower, double upper, bool marked_integer) {
        if (integrality == kHighsVarTypeSemiContinuous && marked_integer) return 'N';
        switch (integrality) {
            // HiGHS keeps no binary type: an integer column within [0, 1] is taken as one.
            case kHighsVarTypeInteger: return lower >= 0.0 && upper <= 1.0 ? 'B' : 'I';
            case kHighsVarTypeSemiContinuous: return 'S';
            case kHighsVarTypeSemiInteger: return 'N';
            default: return 'C';
        }
    }

    Model& m_;
    void* h_;
    const HighsApi& api_;
    std::unordered_set<std::string> integer_columns_;
};

int Model::read(const char* filename) {
    const FileKind kind = read_kind(filename);
    if (kind != FileKind::Lp && kind != FileKind::Mps) return kind == FileKind::Unsupported ? kNotSupported : kFileRead;
    if (access(filename, R_OK) != 0) return kFileRead;
    HighsInstance reader(api_);
    if (reader.get() == nullptr) return kOutOfMemory;
    if (int code = call_code(api_.Highs_setBoolOptionValue(reader.get(), "output_flag", false)); code != kOk)
        return code;
    if (api_.Highs_readModel(reader.get(), filename) == kHighsStatusError) return kFileRead;
    MpsExtras extras = kind == FileKind::Mps ? read_mps_extras(filename) : MpsExtras{};
    if (int code = ModelReader(*this, reader.get(), std::move(extras.integer_columns)).take(); code != kOk)
        return code;
    // Gurobi names the model after an MPS file's NAME line, and leaves a model read from an LP file unnamed.
    return set_str("ModelName", extras.name.c_str()) == kOk ? update() : kInternal;
}

}  // namespace velarix::highs
