// Settings files, line by line: "name value", blank lines and "#" comments
// skipped. As Gurobi does, a line naming an unknown parameter or variable, or
// a value out of range, is passed over and the rest of the file still read.
#include "files/read_files.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "error_codes.h"
#include "model/attributes.h"

namespace velarix::highs {
namespace {

bool has_extension(std::string_view path, std::string_view ext) {
    return path.size() > ext.size() && path.substr(path.size() - ext.size()) == ext;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Calls take(name, value) for each "name value" line of the file; 10003 when
// it cannot be opened.
template <class Take>
int for_each_setting(const char* filename, Take take) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filename, "r"));
    if (!file) return kInvalidArgument;
    std::string line;
    for (int c = 0; c != EOF;) {
        line.clear();
        while ((c = std::fgetc(file.get())) != EOF && c != '\n') line.push_back(static_cast<char>(c));
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        const char* const blanks = " \t\r";
        const std::size_t name_at = line.find_first_not_of(blanks);
        if (name_at == std::string::npos) continue;
        const std::size_t name_end = line.find_first_of(blanks, name_at);
        if (name_end == std::string::npos) continue;
        const std::size_t value_at = line.find_first_not_of(blanks, name_end);
        if (value_at == std::string::npos) continue;
        line.resize(line.find_last_not_of(blanks) + 1);
        line[name_end] = '\0';
        take(line.c_str() + name_at, line.c_str() + value_at);
    }
    return kOk;
}

int read_start(Model& model, const char* filename) {
    return for_each_setting(filename, [&](const char* name, const char* text) {
        int column = -1;
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (model.find_var(name, &column) != kOk || column < 0 || end == text || *end != '\0') return;
        model.set_values("Start", Selection::range(column, 1), &value);
    });
}

}  // namespace

int read_settings_file(Model& model, Parameters& params, const char* filename) {
    if (filename == nullptr) return kNullArgument;
    const std::string_view path(filename);
    if (has_extension(path, ".prm"))
        return for_each_setting(filename, [&](const char* name, const char* value) { params.set_from_text(name, value); });
    if (has_extension(path, ".mst") || has_extension(path, ".sol")) return read_start(model, filename);
    if (has_extension(path, ".bas")) return model.read_basis(filename);
    for (std::string_view ext : {".hnt", ".ord", ".attr", ".json"})
        if (has_extension(path, ext))
            return model.not_supported("Reading hint, priority, attribute and JSON files is not supported");
    return kFileRead;
}

}  // namespace velarix::highs
