#pragma once
// Small string helpers shared by the core, the window and the command-line tool.
//
// - copy_bounded: the destination's size (terminator included) is its bound; the copy is cut to
//   size - 1 bytes and always terminated. With an array the size is taken from the array.
// - Paths are joined with '/'; the base name is the part after the last '/', the directory
//   the part before it ("." when there is none, "/" for a file in the root).
// - Upper-casing touches a-z only; UTF-8 is decoded strictly (utf8_sequence).
#include <cstddef>
#include <cstring>
#include <cstdlib>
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
// The user's data folder for the program's own files: $XDG_DATA_HOME/zovfloppy/LEAF (an
// absolute XDG_DATA_HOME only), else ~/.local/share/zovfloppy/LEAF, else ./zovfloppy/LEAF.
inline std::string user_data_dir(const std::string& leaf) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.local/share";
    else
        base = ".";
    return base + "/zovfloppy/" + leaf;
}

inline std::string join_path(const std::string& dir, const std::string& file) {
    if (dir.empty()) return file;
    return dir.back() == '/' ? dir + file : dir + "/" + file;
}

// a-z -> A-Z; every other byte stays as it is (no locale: umlauts are the program's own bytes).
inline char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

// One Latin-1 byte appended to `out` as UTF-8 (one or two bytes).
inline void append_latin1_as_utf8(std::string& out, unsigned char c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Latin-1 bytes (program text, names from disks and stores) as UTF-8 text.
inline std::string latin1_to_utf8(const char* s, size_t n) {
    std::string out;
    out.reserve(n + n / 4);
    for (size_t i = 0; i < n; ++i) append_latin1_as_utf8(out, static_cast<unsigned char>(s[i]));
    return out;
}
inline std::string latin1_to_utf8(const std::string& s) { return latin1_to_utf8(s.data(), s.size()); }

// The valid UTF-8 sequence at p (left bytes available): its length (1..4) and code point in
// *cp; 0 when it is not valid UTF-8 (a stray continuation byte, a cut sequence, an overlong
// form, a surrogate, a value above U+10FFFF).
inline size_t utf8_sequence(const unsigned char* p, size_t left, unsigned long* cp) {
    if (left == 0) return 0;
    const unsigned char c = p[0];
    size_t n;
    unsigned long v, min;
    if (c < 0x80) {
        *cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2, v = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, v = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, v = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (left < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (p[i] & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return n;
}

}  // namespace zov
