// A cheap look at a shared library's ELF headers before the system loader maps
// it. The loader maps a file's segments by the sizes its headers claim; when the
// file is shorter (a copy cut short, a download that stopped), touching the
// missing pages kills the process with SIGBUS instead of failing the load.
// Self-contained, so that the solver wrapper and the HiGHS engine share it.
#pragma once

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace orbel::elf {

namespace detail {

// Reads exactly `size` bytes at `offset`; false on a short read or an error.
inline bool read_at(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t got = pread(fd, out, size, static_cast<off_t>(offset));
        if (got <= 0) return false;
        out += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

inline std::string too_short(const char* path, std::uint64_t size, std::uint64_t needed) {
    return std::string(path) + ": file is truncated (" + std::to_string(size) + " bytes, its ELF headers describe " +
           std::to_string(needed) + ")";
}

}  // namespace detail

// Why the file at `path` must not be handed to the loader, or nothing when it
// may be. Only a 64-bit ELF file of this machine's byte order is measured: the
// loader refuses every other kind of file itself, with its own message, before
// mapping anything. A file that cannot be opened is left to the loader too, so
// that its usual message reports it.
inline std::optional<std::string> truncation_reason(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};

    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(info.st_size);

    Elf64_Ehdr header{};
    if (!detail::read_at(fd, &header, sizeof header, 0)) return std::nullopt;  // the loader says "file too short"
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return std::nullopt;
    constexpr unsigned char native_order =
        __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
    if (header.e_ident[EI_DATA] != native_order) return std::nullopt;

    // The program header table, the section header table, and the bytes of
    // every segment must all lie inside the file.
    const auto beyond_end = [size](std::uint64_t offset, std::uint64_t length) {
        return offset > size || length > size - offset;
    };
    const auto end_of = [](std::uint64_t offset, std::uint64_t length) {
        return length > UINT64_MAX - offset ? UINT64_MAX : offset + length;
    };
    const std::uint64_t program_headers = std::uint64_t{header.e_phnum} * header.e_phentsize;
    const std::uint64_t section_headers = std::uint64_t{header.e_shnum} * header.e_shentsize;
    if (beyond_end(header.e_phoff, program_headers))
        return detail::too_short(path, size, end_of(header.e_phoff, program_headers));
    if (beyond_end(header.e_shoff, section_headers))
        return detail::too_short(path, size, end_of(header.e_shoff, section_headers));
    if (header.e_phentsize < sizeof(Elf64_Phdr)) return std::nullopt;  // malformed: the loader refuses it

    for (std::uint16_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (!detail::read_at(fd, &segment, sizeof segment, header.e_phoff + std::uint64_t{i} * header.e_phentsize))
            return std::nullopt;
        if (beyond_end(segment.p_offset, segment.p_filesz))
            return detail::too_short(path, size, end_of(segment.p_offset, segment.p_filesz));
    }
    return std::nullopt;
}

}  // namespace orbel::elf
