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
//   20+L   20*N   directory: name (11 bytes), typ (1), pos (4), size (4)
//   D      ...    file bytes back to back in directory order; pos is relative to D
//
// Names: a name of letters and digits is padded with spaces and read up to the first space (as
// every reader of the format does). A name that this would change (empty, leading spaces, a
// space or line feed in it) is padded with zero bytes and read up to the first zero byte, so it
// comes back exactly; only an 11-byte name with a space or line feed after its first other
// character cannot be stored (`container_name_storable`).
//
// No file in a container is larger than kMaxEntrySize: the writer refuses it, and a directory
// declaring one marks a damaged file (Incomplete), refused before anything is allocated.
#include <cstddef>
#include <functional>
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

constexpr size_t kMaxProjectName = 511;      // bytes of a project name
constexpr size_t kMaxEntryName = 11;         // bytes of a file name
constexpr size_t kMaxEntrySize = 64u << 20;  // bytes of one file (a program), 64 MiB

// True when `name` comes back unchanged from a container's name field.
bool container_name_storable(const std::string& name);

// True when the bytes begin with the container's magic "vkprj_v100" (whatever the file is named).
bool has_container_magic(const unsigned char* data, size_t len);
// The same for the regular file at `path` (its first bytes; a FIFO, folder or device is none).
bool is_container_file(const std::string& path);

// The directory of a container without the files' bytes: where each file lies in the file.
struct ContainerTableEntry {
    std::string name;
    char typ = 1;
    long long offset = 0;  // from the start of the file
    size_t size = 0;
};
struct ContainerTable {
    std::string projektname = "neues Projekt";
    std::vector<ContainerTableEntry> entries;
};
// Reads header and directory of the regular file open at `fd`, checked like decode_container;
// the files' bytes are not read. Work and memory are linear in the directory's size.
ContainerError read_container_table(int fd, ContainerTable& out);
// The same without building the table: the project name into `projektname`, then `visit` for
// each entry in order, once the whole directory has been checked (nothing of a damaged file is
// visited). For a listing: no memory grows with the number of entries but the directory's bytes.
ContainerError visit_container_table(int fd, std::string& projektname,
                                     const std::function<void(const ContainerTableEntry&)>& visit);
// `n` bytes at `offset` of the file at `fd`; false when the file is shorter or cannot be read.
bool read_at(int fd, long long offset, unsigned char* dst, size_t n);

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
// Header and directory only (the `data` of the entries is not read); `total` receives the length
// of the whole file. Empty when the data cannot be described (see encode_container).
std::vector<unsigned char> encode_container_head(const std::string& projektname,
                                                 const ContainerEntryRef* entries, size_t count,
                                                 size_t& total);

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
