/*
 * Reads LP and MPS model files line by line, gzip-compressed ones too when built with zlib, and
 * splits each line into its first three words and whether it opens a section. scan_sections feeds
 * every line to one SectionScanner, which tracks the current section and lazy level, records each
 * lazy row's name with its level and the first feature the engine cannot carry, and tells which
 * lines go into the optional copy. mps_name and integer_marked_columns are separate passes, each
 * opening the file afresh through its own LineReader.
 */
#include "files/file_sections.h"

#include <strings.h>

#include <algorithm>
#include <initializer_list>
#include <fstream>
#include <sstream>
#include <string_view>

#ifdef VELARIX_ENGINE_GZIP
#include <zlib.h>
#endif

namespace velarix::highs {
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

    // gzgets fills at most 4095 characters, so a longer line is joined chunk by chunk until one
    // ends in a newline; a file gzopen could not open reads as having no lines.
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
    // An ifstream that failed to open makes getline fail at once, so a missing file reads as empty
    // here too.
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
    // A trailing carriage return from a CRLF file is dropped, so it neither joins the last word
    // nor makes a blank line look like a header.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    w.header = !line.empty() && line[0] != ' ' && line[0] != '\t' && line[0] != '*' && line[0] != '\\';
    auto word = [&]() {
        const std::size_t from = line.find_first_not_of(" \t");
        if (from == std::string_view::npos) return std::string_view{};
        line.remove_prefix(from);
        // find_first_of gives npos for a word that runs to the end, so min clamps it; " L  c1"
        // gives "L", "c1" and an empty third word.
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

// Lengths are compared first, since strncasecmp over the shorter length alone would take "st" for
// "st.".
bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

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
    // MPS section names match only in capitals, unlike the LP headers below.
    for (const auto& [section, what] : kSections)
        if (name == section) return what;
    return nullptr;
}

const char* unsupported_lp_section(std::string_view first, std::string_view second) {
    // The second word is checked only for the headers made of two words; "user" alone names
    // nothing.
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

// True when `word` is one of `words`, without regard to case.
bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return same_text(word, w); });
}

// The scan's state from line to line.
class SectionScanner {
public:
    // Reads one line; false for a lazy section's header, which the copy leaves out.
    bool line(const std::string& line, bool mps) {
        const LineWords w = words_of(line);
        return mps ? mps_line(w) : lp_line(w, line);
    }
    FileSections found;

private:
    // Only the first feature met is kept, so the message names the earliest one in the file.
    void refuse(const char* what) {
        if (found.unsupported.empty()) found.unsupported = what;
    }

    bool mps_line(const LineWords& w) {
        if (w.header) {
            section_.assign(w.first);
            // Every header ends a lazy section, so a ROWS line after a later header never counts
            // as lazy.
            lazy_level_ = 0;
            if (w.first == "LAZYCONS") {
                // "LAZYCONS 2" gives level 2, a bare "LAZYCONS" level 1.
                lazy_level_ = w.second.empty() ? 1 : std::atoi(std::string(w.second).c_str());
                // Leaving the header out of the copy lets HiGHS read the section's rows as
                // ordinary rows.
                return false;
            }
            if (const char* what = unsupported_mps_section(w.first)) refuse(what);
        } else if (section_ == "ROWS" && w.first == "N" && !w.third.empty()) {
            // An objective row with a priority, weight and tolerances: one of several objectives.
            refuse("multiple objectives");
        } else if (lazy_level_ != 0 && !w.second.empty()) {
            // A row line's second word is its name: " L  c1" under "LAZYCONS 2" records c1 at
            // level 2; a name met again keeps its first level.
            found.lazy.emplace(std::string(w.second), lazy_level_);
        }
        return true;
    }

    bool lp_line(const LineWords& w, const std::string& line) {
        // Requiring no colon and no comparison keeps a row such as "lazy: x + y <= 1" written at
        // the line's start from being taken as a header.
        const bool header =
            w.header && line.find(':') == std::string::npos && line.find_first_of("<>=") == std::string::npos;
        if (header && same_text(w.first, "lazy") && same_text(w.second, "constraints")) {
            // The level is the first run of digits on the line: "Lazy Constraints 3" gives 3, a
            // line without digits 1.
            const std::size_t at = line.find_first_of("0123456789");
            lazy_level_ = at == std::string::npos ? 1 : std::atoi(line.c_str() + at);
            // Lazy rows are rows, so the lines that follow are scanned as constraints.
            in_constraints_ = true;
            return false;
        }
        if (const char* what = header ? unsupported_lp_section(w.first, w.second) : nullptr) {
            refuse(what);
        } else if (header && one_of(w.first, {"subject", "such", "st", "s.t.", "st."})) {
            in_constraints_ = true;
            lazy_level_ = 0;
        } else if (header && one_of(w.first, {"bounds", "bound", "binaries", "binary", "generals", "general",
                                              "integers", "semi-continuous", "semis", "end"})) {
            in_constraints_ = false;
            lazy_level_ = 0;
        } else if (in_constraints_) {
            lp_constraint_line(line);
        }
        return true;
    }

    // A line among an LP file's rows: brackets and arrows mean what the engine
    // lacks; a lazy row's name keeps its level.
    void lp_constraint_line(const std::string& line) {
        // Text after a backslash is an LP comment, so an arrow or bracket there refuses nothing.
        const std::size_t comment = line.find('\\');
        const std::string_view text = std::string_view(line).substr(0, comment);
        if (text.find("->") != std::string_view::npos) refuse("indicator constraints");
        if (text.find('[') != std::string_view::npos) refuse("quadratic constraints");
        const std::size_t colon = text.find(':');
        // A row that runs over several lines names itself only on its first, the one with the
        // colon.
        if (lazy_level_ == 0 || colon == std::string_view::npos) return;
        std::string before_colon(" ");
        before_colon.append(text.substr(0, colon));
        // words_of trims the blanks around the name: " c1 : x + y <= 4" at level 1 records c1 at
        // 1.
        const LineWords name = words_of(before_colon);
        if (!name.first.empty()) found.lazy.emplace(std::string(name.first), lazy_level_);
    }

    std::string section_;          // an MPS file's, by its header
    int lazy_level_ = 0;           // of the section the line is in; 0 outside lazy sections
    bool in_constraints_ = false;  // an LP file's rows
};

}  // namespace

// Indented and comment lines are skipped; the first header decides, and a NAME without a second
// word gives an empty name.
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
            // A column written over several lines goes into the set once.
            columns.emplace(w.first);
        }
    }
    return columns;
}

// The copy gets each kept line with its own newline; the caller must still finish it before HiGHS
// reads it.
FileSections scan_sections(const char* path, bool mps, TemporaryFile* copy) {
    SectionScanner scanner;
    LineReader file(path);
    std::string line;
    while (file.next(line)) {
        const bool keep = scanner.line(line, mps);
        if (copy != nullptr && keep) copy->put(line);
    }
    return std::move(scanner.found);
}

}  // namespace velarix::highs
