// The kinds of files GRBwrite and GRBreadmodel take, by the name's extension,
// and how numbers and names are written into model files.
#ifndef VELARIX_HIGHS_ENGINE_FILES_FILE_KIND_H
#define VELARIX_HIGHS_ENGINE_FILES_FILE_KIND_H

#include <strings.h>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace velarix::highs {

enum class FileKind { Lp, Mps, Sol, Mst, Bas, Unsupported, Unknown };

inline bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && strncasecmp(s.data() + s.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

// The kind of file a name asks for, by its extension, without regard to case.
inline FileKind file_kind(std::string_view path) {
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
inline FileKind read_kind(std::string_view path) {
#ifdef VELARIX_ENGINE_GZIP
    if (ends_with(path, ".gz")) {
        const FileKind inner = file_kind(path.substr(0, path.size() - 3));
        return inner == FileKind::Lp || inner == FileKind::Mps ? inner : FileKind::Unsupported;
    }
#endif
    return file_kind(path);
}

// Shortest text that reads back as the same double; Gurobi's 1e100 for infinity.
inline std::string number(double v) {
    if (std::isinf(v)) return v > 0 ? "1e+100" : "-1e+100";
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v + 0.0);
    return std::string(buf, ec == std::errc{} ? end : buf);
}

// A name as LP and MPS files can carry it: no blanks, no colon.
inline std::string file_name(const char* name) {
    std::string s = name;
    for (char& c : s)
        if (c == ' ' || c == '\t' || c == ':' || c == '\n' || c == '\r') c = '_';
    return s;
}

}  // namespace velarix::highs

#endif
