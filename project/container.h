#pragma once
// The project container file ("vkprj_v100"): a project name and a table of named program files.
//
// Layout (all integers 32-bit signed, least significant byte first; L = name length, N = files):
//   0      10     "vkprj_v100"
//   10     1      zero byte
//   11     L      project name bytes (0..511)
//   11+L   1      zero byte
//   12+L   4      N
//   16+L   4      D = 20 + L + 20*N, offset of the data area
//   20+L   20*N   directory: name (11 bytes, space padded, no zero byte), typ (1), pos (4), size (4)
//   D      ...    file bytes back to back in directory order; pos is relative to D
#include <cstddef>
#include <string>
#include <vector>

namespace zov {

struct ContainerEntry {
    std::string name;
    char typ = 1;
    std::vector<unsigned char> data;
};
struct Container {
    std::string projektname = "neues Projekt";
    std::vector<ContainerEntry> entries;
};

// CannotOpen: the file cannot be read. BadMagic: it does not start with the magic, or the magic
// or project name has no zero byte within its 512-byte field. Incomplete: a count or size is
// negative, or the directory or data run past the end of the file. BadPosition: a file's start
// lies before the beginning or beyond the end of the file.
enum class ContainerError { None, CannotOpen, BadMagic, Incomplete, BadPosition };

constexpr size_t kMaxProjectName = 511;  // bytes of a project name
constexpr size_t kMaxEntryName = 11;     // bytes of a file name

// File bytes for `c`. Project names are cut at 511 bytes or an inner zero byte, entry names at
// 11 bytes or an inner zero byte. Empty result when the data cannot be described with 32-bit
// offsets (more than 2 GiB in all).
std::vector<unsigned char> encode_container(const Container& c);

// The same for entries held elsewhere (no copy of their bytes is made before encoding).
struct ContainerEntryRef {
    const char* name;
    char typ;
    const unsigned char* data;
    size_t size;
};
std::vector<unsigned char> encode_container(const std::string& projektname, const ContainerEntryRef* entries,
                                            size_t count);

// On failure `out.entries` is empty; `out.projektname` holds the name if it was read before the
// failure (else it is left as it was). Work and memory are linear in `len`: nothing is
// allocated for counts or sizes that the data cannot hold.
ContainerError decode_container(const unsigned char* data, size_t len, Container& out);

ContainerError load_container(const std::string& path, Container& out);

// Atomic: the old file stays intact when anything fails; err gets a short German reason.
bool save_container(const std::string& path, const Container& c, std::string* err = nullptr);
bool save_container(const std::string& path, const std::string& projektname, const ContainerEntryRef* entries,
                    size_t count, std::string* err = nullptr);

}  // namespace zov
