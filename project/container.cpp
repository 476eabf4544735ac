#include "project/container.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "app/fileio.h"

namespace zov {

namespace {

const char kMagic[] = "vkprj_v100";
constexpr size_t kMagicLen = 10;
constexpr size_t kField = 512;   // a zero-terminated string of the header never exceeds this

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

struct DirEntry { int32_t pos, size; };

}  // namespace

std::vector<unsigned char> encode_container(const std::string& projektname,
                                            const ContainerEntryRef* entries, size_t count) {
  const size_t L = bounded_len(projektname, kMaxProjectName);
  const unsigned long long header = 20ull + L + 20ull * count;
  unsigned long long total = header;
  for (size_t i = 0; i < count; ++i) total += entries[i].size;
  if (total > static_cast<unsigned long long>(INT32_MAX)) return {};

  std::vector<unsigned char> out(static_cast<size_t>(total));
  unsigned char* w = out.data();
  std::memcpy(w, kMagic, kMagicLen + 1);   // with its zero byte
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
    size_t n = 0;
    while (e.name && n < kMaxEntryName && e.name[n] != '\0') ++n;
    if (n) std::memcpy(w, e.name, n);
    std::memset(w + n, ' ', kMaxEntryName - n);
    w[11] = static_cast<unsigned char>(e.typ);
    put32(w + 12, pos);
    put32(w + 16, static_cast<int32_t>(e.size));
    w += 20;
    pos += static_cast<int32_t>(e.size);
  }
  for (size_t i = 0; i < count; ++i) {
    if (entries[i].size) std::memcpy(w, entries[i].data, entries[i].size);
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

ContainerError decode_container(const unsigned char* data, size_t len, Container& out) {
  out.entries.clear();
  if (!data) len = 0;
  size_t p = 0;

  std::string magic;
  if (len == 0 || !read_field(data, len, p, magic) || magic != kMagic) return ContainerError::BadMagic;

  std::string name;
  if (!read_field(data, len, p, name)) return ContainerError::BadMagic;
  out.projektname = name;

  if (len - p < 8) return ContainerError::Incomplete;
  const int32_t N = get32(data + p);
  const int32_t D = get32(data + p + 4);
  p += 8;
  if (N < 0) return ContainerError::Incomplete;
  const unsigned long long dir_bytes = 20ull * static_cast<unsigned long long>(N);
  if (dir_bytes > len - p) return ContainerError::Incomplete;

  // Directory first; everything in it is checked before any file's bytes are allocated.
  std::vector<ContainerEntry> entries(static_cast<size_t>(N));
  std::vector<DirEntry> dir(static_cast<size_t>(N));
  unsigned long long sum = 0;
  for (int32_t i = 0; i < N; ++i, p += 20) {
    const unsigned char* e = data + p;
    size_t n = 0;
    while (n < kMaxEntryName && e[n] != 0 && e[n] != ' ' && e[n] != '\n') ++n;
    entries[static_cast<size_t>(i)].name.assign(reinterpret_cast<const char*>(e), n);
    entries[static_cast<size_t>(i)].typ = static_cast<char>(e[11]);
    dir[static_cast<size_t>(i)] = DirEntry{get32(e + 12), get32(e + 16)};
    const int32_t size = dir[static_cast<size_t>(i)].size;
    if (size < 0) return ContainerError::Incomplete;
    sum += static_cast<unsigned long long>(size);
  }
  // The data area cannot hold more bytes than follow the directory.
  if (sum > len - p) return ContainerError::Incomplete;

  for (size_t i = 0; i < entries.size(); ++i) {
    const long long start = static_cast<long long>(D) + dir[i].pos;
    if (start < 0 || static_cast<unsigned long long>(start) > len) return ContainerError::BadPosition;
    if (static_cast<unsigned long long>(dir[i].size) > len - static_cast<size_t>(start))
      return ContainerError::Incomplete;
    const unsigned char* b = data + start;
    entries[i].data.assign(b, b + dir[i].size);
  }
  out.entries = std::move(entries);
  return ContainerError::None;
}

ContainerError load_container(const std::string& path, Container& out) {
  std::vector<unsigned char> bytes;
  if (!read_file(path, bytes)) {
    out.entries.clear();
    return ContainerError::CannotOpen;
  }
  return decode_container(bytes.data(), bytes.size(), out);
}

namespace {
bool write_encoded(const std::string& path, const std::vector<unsigned char>& bytes, std::string* err) {
  if (bytes.empty()) {
    if (err) *err = "Projekt ist zu groß (mehr als 2 GB)";
    return false;
  }
  return write_file_atomic(path, bytes.data(), bytes.size(), err);
}
}  // namespace

bool save_container(const std::string& path, const Container& c, std::string* err) {
  return write_encoded(path, encode_container(c), err);
}

bool save_container(const std::string& path, const std::string& projektname,
                    const ContainerEntryRef* entries, size_t count, std::string* err) {
  return write_encoded(path, encode_container(projektname, entries, count), err);
}

}  // namespace zov
