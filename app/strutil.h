#pragma once
// Small string helpers shared by the core, the window and the command-line tool.
//
// - copy_bounded: the destination's size (terminator included) is its bound; the copy is cut to
//   size - 1 bytes and always terminated. With an array the size is taken from the array.
// - Paths are joined with '/'; the base name is the part after the last '/', the directory
//   the part before it ("." when there is none, "/" for a file in the root).
#include <cstddef>
#include <cstring>
#include <string>

namespace zov {

inline void copy_bounded(char* dst, size_t dst_size, const char* src) {
    if (dst_size == 0) return;
    size_t n = 0;
    if (src)
        while (n + 1 < dst_size && src[n] != '\0') ++n;
    if (n) std::memmove(dst, src, n);
    dst[n] = '\0';
}

template <size_t N>
inline void copy_bounded(char (&dst)[N], const char* src) {
    copy_bounded(dst, N, src);
}

inline const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

inline std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline std::string dir_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// "" + f = f; "d" + f = "d/f"; "d/" + f = "d/f".
inline std::string join_path(const std::string& dir, const std::string& file) {
    if (dir.empty()) return file;
    return dir.back() == '/' ? dir + file : dir + "/" + file;
}

}  // namespace zov
