// A pass over a model file for what HiGHS's readers do not take: Gurobi's
// lazy sections, and the sections the engine cannot carry.
#ifndef VELARIX_HIGHS_ENGINE_FILES_FILE_SECTIONS_H
#define VELARIX_HIGHS_ENGINE_FILES_FILE_SECTIONS_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace velarix::highs {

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

// One pass over the file; where `copy` is given, every line but the lazy
// sections' headers goes into it, so that their rows read as ordinary rows.
FileSections scan_sections(const char* path, bool mps, TemporaryFile* copy);

// An MPS file's NAME, from the lines before its first other section.
std::string mps_name(const char* path);

// The columns between INTORG and INTEND markers of an MPS file: HiGHS makes a
// semi-continuous column of such a column with an SC bound, where Gurobi reads
// a semi-integer one.
std::unordered_set<std::string> integer_marked_columns(const char* path);

}  // namespace velarix::highs

#endif
