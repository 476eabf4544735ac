#include "project/container.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/fileio.h"

namespace zov {

namespace {

const char kMagic[] = "vkprj_v100";
constexpr size_t kMagicLen = 10;
constexpr size_t kField = 512;  // a zero-terminated string of the header never exceeds this

void put32(unsigned char* p, int32_t x) {
    uint32_t u = static_cast<uint32_t>(x);
    p[0] = static_cast<unsigned char>(u & 0xFF);
    p[1] = static_cast<unsigned char>((u >> 8) & 0xFF);
    p[2] = static_cast<unsigned char>((u >> 16) & 0xFF);
    p[3] = static_cast<unsigned char>((u >> 24) & 0xFF);
}

int32_t get32(const unsigned char* p) {
    uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(u);
}

// Length of `s` up to an inner zero byte, at most `max`.
size_t bounded_len(const std::string& s, size_t max) {
    size_t n = 0;
    while (n < s.size() && n < max && s[n] != '\0') ++n;
    return n;
}

// Reads a zero-terminated string of at most kField bytes (terminator included) at `pos`.
// Returns false when there is no zero byte within the field although the data go on.
// At the end of the data the string simply ends there. `pos` moves past the terminator.
bool read_field(const unsigned char* data, size_t len, size_t& pos, std::string& s) {
    size_t avail = len - pos;
    size_t lim = avail < kField ? avail : kField;
    const void* z = std::memchr(data + pos, 0, lim);
    if (!z) {
        if (avail >= kField) return false;  // 512 bytes without a zero byte
        s.assign(reinterpret_cast<const char*>(data + pos), avail);
        pos = len;
        return true;
    }
    size_t n = static_cast<size_t>(static_cast<const unsigned char*>(z) - (data + pos));
    s.assign(reinterpret_cast<const char*>(data + pos), n);
    pos += n + 1;
    return true;
}

struct DirEntry {
    int32_t pos, size;
};

// A name the space-padded field would not give back (empty, or holding a space or a line
// feed) is padded with zero bytes instead, and read back up to the first zero byte.
bool plain_name(const char* name, size_t n) {
    if (n == 0) return false;
    for (size_t i = 0; i < n; ++i)
        if (name[i] == ' ' || name[i] == '\n') return false;
    return true;
}

void encode_entry_name(const char* name, unsigned char* w) {
    size_t n = 0;
    while (name && n < kMaxEntryName && name[n] != '\0') ++n;
    if (n) std::memcpy(w, name, n);
    std::memset(w + n, plain_name(name, n) ? ' ' : 0, kMaxEntryName - n);
}

std::string decode_entry_name(const unsigned char* e) {
    size_t n = 0;
    if (std::memchr(e, 0, kMaxEntryName)) {
        while (n < kMaxEntryName && e[n] != 0) ++n;
    } else {
        // Space padded: leading spaces belong to the name, the first space or line feed after
        // them ends it (a field of spaces only is a name of spaces).
        while (n < kMaxEntryName && e[n] == ' ') ++n;
        while (n < kMaxEntryName && e[n] != ' ' && e[n] != '\n') ++n;
    }
    return std::string(reinterpret_cast<const char*>(e), n);
}

}  // namespace

bool has_container_magic(const unsigned char* data, size_t len) {
    return data && len >= kMagicLen && std::memcmp(data, kMagic, kMagicLen) == 0;
}

bool is_container_file(const std::string& path) {
    // Non-blocking, so that a FIFO does not wait for a writer; only a regular file is looked at.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    unsigned char head[kMagicLen];
    const bool yes = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     ::pread(fd, head, kMagicLen, 0) == static_cast<ssize_t>(kMagicLen) &&
                     has_container_magic(head, kMagicLen);
    ::close(fd);
    return yes;
}

bool container_name_storable(const std::string& name) {
    if (name.size() > kMaxEntryName || name.find('\0') != std::string::npos) return false;
    unsigned char field[kMaxEntryName];
    encode_entry_name(name.c_str(), field);
    return decode_entry_name(field) == name;
}

namespace {

// Header and directory; `total` receives the length of the whole file. Empty when the data
// cannot be described with 32-bit offsets.
std::vector<unsigned char> encode_head(const std::string& projektname, const ContainerEntryRef* entries,
                                       size_t count, size_t& total) {
    const size_t L = bounded_len(projektname, kMaxProjectName);
    const unsigned long long header = 20ull + L + 20ull * count;
    unsigned long long sum = header;
    for (size_t i = 0; i < count; ++i) {
        if (entries[i].size > kMaxEntrySize) return {};
        sum += entries[i].size;
    }
    if (sum > static_cast<unsigned long long>(INT32_MAX)) return {};
    total = static_cast<size_t>(sum);

    std::vector<unsigned char> out(static_cast<size_t>(header));
    unsigned char* w = out.data();
    std::memcpy(w, kMagic, kMagicLen + 1);  // with its zero byte
    w += kMagicLen + 1;
    std::memcpy(w, projektname.data(), L);
    w += L;
    *w++ = 0;
    put32(w, static_cast<int32_t>(count));
    put32(w + 4, static_cast<int32_t>(header));
    w += 8;
    int32_t pos = 0;
    for (size_t i = 0; i < count; ++i) {
        const ContainerEntryRef& e = entries[i];
        encode_entry_name(e.name, w);
        w[11] = static_cast<unsigned char>(e.typ);
        put32(w + 12, pos);
        put32(w + 16, static_cast<int32_t>(e.size));
        w += 20;
        pos += static_cast<int32_t>(e.size);
    }
    return out;
}

}  // namespace

std::vector<unsigned char> encode_container_head(const std::string& projektname,
                                                 const ContainerEntryRef* entries, size_t count,
                                                 size_t& total) {
    return encode_head(projektname, entries, count, total);
}

std::vector<unsigned char> encode_container(const std::string& projektname, const ContainerEntryRef* entries,
                                            size_t count) {
    size_t total = 0;
    std::vector<unsigned char> out = encode_head(projektname, entries, count, total);
    if (out.empty()) return out;
    size_t w = out.size();
    out.resize(total);
    for (size_t i = 0; i < count; ++i) {
        if (entries[i].size) std::memcpy(out.data() + w, entries[i].data, entries[i].size);
        w += entries[i].size;
    }
    return out;
}

std::vector<unsigned char> encode_container(const Container& c) {
    std::vector<ContainerEntryRef> refs;
    refs.reserve(c.entries.size());
    for (const ContainerEntry& e : c.entries)
        refs.push_back(ContainerEntryRef{e.name.c_str(), e.typ, e.data.data(), e.data.size()});
    return encode_container(c.projektname, refs.data(), refs.size());
}

namespace {

// Bytes of a container, from memory or from an open file.
struct MemSource {
    const unsigned char* data;
    size_t len;
    bool read(size_t off, unsigned char* dst, size_t n) const {
        if (n) std::memcpy(dst, data + off, n);
        return true;
    }
};

struct FdSource {
    int fd;
    size_t len;
    // false on a read error, or when the file shrank meanwhile
    bool read(size_t off, unsigned char* dst, size_t n) const {
        return read_fully(fd, dst, n, static_cast<off_t>(off));
    }
};

// Magic and name fields need at most 512 bytes each, then N and D: this prefix holds all of it.
constexpr size_t kHeaderPrefix = 2 * kField + 8;

// Decodes the header and directory from `src` of `len` bytes: the project name into
// `projektname`, then `visit(entry, count)` for each entry in order (name, type, the offset and
// size of its bytes; `count` entries in all). The whole directory is checked against `len` first, so nothing is visited of a damaged
// file and nothing is allocated for a file before its size is known to fit. `io_failed` is set
// when the source could not be read.
template <class Source, class Visit>
ContainerError decode_table(const Source& src, size_t len, std::string& projektname, const Visit& visit,
                            bool& io_failed) {
    io_failed = false;
    std::vector<unsigned char> head(len < kHeaderPrefix ? len : kHeaderPrefix);
    if (!src.read(0, head.data(), head.size())) {
        io_failed = true;
        return ContainerError::CannotOpen;
    }
    // Inside the prefix every field check gives the same result as on the whole data, because
    // a field that would reach past the prefix fails its 512-byte limit first.
    const unsigned char* data = head.data();
    size_t p = 0;

    std::string magic;
    if (len == 0 || !read_field(data, head.size(), p, magic) || magic != kMagic)
        return ContainerError::BadMagic;

    std::string name;
    if (!read_field(data, head.size(), p, name)) return ContainerError::BadMagic;
    projektname = name;

    if (len - p < 8) return ContainerError::Incomplete;
    const int32_t N = get32(data + p);
    const int32_t D = get32(data + p + 4);
    p += 8;
    if (N < 0) return ContainerError::Incomplete;
    const unsigned long long dir_bytes = 20ull * static_cast<unsigned long long>(N);
    if (dir_bytes > len - p) return ContainerError::Incomplete;

    std::vector<unsigned char> raw(static_cast<size_t>(dir_bytes));
    if (!src.read(p, raw.data(), raw.size())) {
        io_failed = true;
        return ContainerError::CannotOpen;
    }
    p += raw.size();
    const size_t count = static_cast<size_t>(N);
    unsigned long long sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t size = get32(raw.data() + 20 * i + 16);
        // No program the program writes is that large: the store is damaged.
        if (size < 0 || static_cast<size_t>(size) > kMaxEntrySize) return ContainerError::Incomplete;
        sum += static_cast<unsigned long long>(size);
    }
    // The data area cannot hold more bytes than follow the directory.
    if (sum > len - p) return ContainerError::Incomplete;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* e = raw.data() + 20 * i;
        const long long start = static_cast<long long>(D) + get32(e + 12);
        if (start < 0 || static_cast<unsigned long long>(start) > len) return ContainerError::BadPosition;
        if (static_cast<size_t>(get32(e + 16)) > len - static_cast<size_t>(start))
            return ContainerError::Incomplete;
    }
    ContainerTableEntry entry;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* e = raw.data() + 20 * i;
        entry.name = decode_entry_name(e);
        entry.typ = static_cast<char>(e[11]);
        entry.offset = static_cast<long long>(D) + get32(e + 12);
        entry.size = static_cast<size_t>(get32(e + 16));
        visit(entry, count);
    }
    return ContainerError::None;
}

template <class Source>
ContainerError decode_table(const Source& src, size_t len, ContainerTable& out, bool& io_failed) {
    out.entries.clear();
    std::vector<ContainerTableEntry> entries;
    const ContainerError e = decode_table(
        src, len, out.projektname,
        [&entries](const ContainerTableEntry& x, size_t count) {
            if (entries.empty()) entries.reserve(count);
            entries.push_back(x);
        },
        io_failed);
    if (e == ContainerError::None) out.entries = std::move(entries);
    return e;
}

// The whole container: the table, then each file's bytes straight into its own buffer.
template <class Source>
ContainerError decode(const Source& src, size_t len, Container& out, bool& io_failed) {
    out.entries.clear();
    ContainerTable t;
    t.projektname = out.projektname;
    const ContainerError e = decode_table(src, len, t, io_failed);
    out.projektname = t.projektname;
    if (e != ContainerError::None) return e;
    std::vector<ContainerEntry> entries(t.entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].name = std::move(t.entries[i].name);
        entries[i].typ = t.entries[i].typ;
        entries[i].data.resize(t.entries[i].size);
        if (!src.read(static_cast<size_t>(t.entries[i].offset), entries[i].data.data(),
                      entries[i].data.size())) {
            io_failed = true;
            return ContainerError::CannotOpen;
        }
    }
    out.entries = std::move(entries);
    return ContainerError::None;
}

}  // namespace

ContainerError read_container_table(int fd, ContainerTable& out) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.entries.clear();
        return ContainerError::CannotOpen;
    }
    bool io_failed = false;
    return decode_table(FdSource{fd, static_cast<size_t>(st.st_size)}, static_cast<size_t>(st.st_size), out,
                        io_failed);
}

ContainerError visit_container_table(int fd, std::string& projektname,
                                     const std::function<void(const ContainerTableEntry&)>& visit) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return ContainerError::CannotOpen;
    bool io_failed = false;
    return decode_table(
        FdSource{fd, static_cast<size_t>(st.st_size)}, static_cast<size_t>(st.st_size), projektname,
        [&visit](const ContainerTableEntry& x, size_t) { visit(x); }, io_failed);
}

bool read_at(int fd, long long offset, unsigned char* dst, size_t n) {
    return offset >= 0 && FdSource{fd, 0}.read(static_cast<size_t>(offset), dst, n);
}

ContainerError decode_container(const unsigned char* data, size_t len, Container& out) {
    if (!data) len = 0;
    bool io_failed = false;
    return decode(MemSource{data, len}, len, out, io_failed);
}

ContainerError load_container(const std::string& path, Container& out) {
    // Only a regular file is a project: a FIFO or device is refused before anything is read (and
    // opening does not wait for a FIFO's writer).
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        out.entries.clear();
        return ContainerError::CannotOpen;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        out.entries.clear();
        return ContainerError::CannotOpen;
    }
    bool io_failed = false;
    const ContainerError e = decode(FdSource{fd, static_cast<size_t>(st.st_size)},
                                    static_cast<size_t>(st.st_size), out, io_failed);
    ::close(fd);
    return e;
}

bool save_container(const std::string& path, const Container& c, std::string* err) {
    std::vector<ContainerEntryRef> refs;
    refs.reserve(c.entries.size());
    for (const ContainerEntry& e : c.entries)
        refs.push_back(ContainerEntryRef{e.name.c_str(), e.typ, e.data.data(), e.data.size()});
    return save_container(path, c.projektname, refs.data(), refs.size(), err);
}

bool save_container(const std::string& path, const std::string& projektname, const ContainerEntryRef* entries,
                    size_t count, std::string* err) {
    size_t total = 0;
    std::vector<unsigned char> head = encode_head(projektname, entries, count, total);
    if (head.empty()) {
        for (size_t i = 0; i < count; ++i)
            if (entries[i].size > kMaxEntrySize) {
                if (err) *err = message(Problem(Msg::StoreProgramTooBig));
                return false;
            }
        if (err) *err = message(Problem(Msg::StoreTooBig));
        return false;
    }
    // The file's bytes go out in pieces: small files are gathered in one reused buffer, large
    // ones are written from where they are. No copy of the whole store is made.
    AtomicFileWriter w;
    if (!w.open(path, err)) return false;
    constexpr size_t kChunk = 256 * 1024;
    head.reserve(kChunk);
    std::vector<unsigned char>& buf = head;
    for (size_t i = 0; i < count; ++i) {
        const ContainerEntryRef& e = entries[i];
        if (buf.size() + e.size > kChunk) {
            if (!buf.empty() && !w.append(buf.data(), buf.size(), err)) return false;
            buf.clear();
        }
        if (e.size >= kChunk) {
            if (!w.append(e.data, e.size, err)) return false;
        } else if (e.size) {
            buf.insert(buf.end(), e.data, e.data + e.size);
        }
    }
    if (!buf.empty() && !w.append(buf.data(), buf.size(), err)) return false;
    if (w.written() != total) {
        if (err) *err = message(Problem(Msg::StoreWrongLength));
        return false;
    }
    return w.commit(err);
}

}  // namespace zov
