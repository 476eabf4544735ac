/*
 * Brings plain text files into Latin-1 program text with '\n' line ends, and joins such text to
 * the header of a template to form a program file. import_file reads a regular file within a size
 * limit and hands its bytes to import_text, which turns away unsuitable data, settles the
 * encoding, then converts in one walk that also counts lines for its error messages. For the way
 * back, read_template_header fetches the header bytes and program_from_template checks their
 * length before building. No state outlives a call; failures come back in the result or through
 * `err`.
 */
#include "editor/textimport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/fileio.h"
#include "app/i18n_mark.h"
#include "app/strutil.h"
#include "editor/progfile.h"

namespace zov {

namespace {

bool is_marker(unsigned char colon, unsigned char next) {
    return colon == ':' && (next == 0x1A || next == 0x03 || next == 0x01);
}

// Length of the valid UTF-8 sequence at p (1..4) and its code point, or 0 when invalid.
size_t utf8_at(const unsigned char* p, size_t left, unsigned long& cp) { return utf8_sequence(p, left, &cp); }

// `non_ascii` is set before the sequence is checked, so it is true whenever the answer is false.
// Pure ASCII and empty input give true with `non_ascii` false, which lets callers tell ASCII from
// real UTF-8.
bool valid_utf8(const unsigned char* p, size_t len, bool& non_ascii) {
    non_ascii = false;
    for (size_t i = 0; i < len;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        non_ascii = true;
        unsigned long cp;
        const size_t n = utf8_at(p + i, len - i, cp);
        if (!n) return false;
        i += n;
    }
    return true;
}

std::string line_text(int line) { return _("Zeile ") + std::to_string(line) + ": "; }

ImportedText fail(ImportedText r, int line, const std::string& why) {
    r.ok = false;
    r.text.clear();
    r.error_line = line;
    r.error = (line > 0 ? line_text(line) : std::string()) + why;
    return r;
}

}  // namespace

ImportedText import_text(const unsigned char* data, size_t len) {
    ImportedText r;
    // A null pointer counts as an empty file: every later access is bounded by `len`, and the
    // result is an empty text with 0 lines.
    if (!data) len = 0;
    // Must come before the UTF-16 test, because the little-endian UTF-32 mark FF FE 00 00 begins
    // with the UTF-16 mark FF FE.
    if (len >= 4 && ((data[0] == 0xFF && data[1] == 0xFE && data[2] == 0 && data[3] == 0) ||
                     (data[0] == 0 && data[1] == 0 && data[2] == 0xFE && data[3] == 0xFF)))
        return fail(r, 0, _("Die Datei ist in UTF-32 kodiert; bitte als UTF-8 oder Latin-1 speichern."));
    if (len >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF)))
        return fail(r, 0, _("Die Datei ist in UTF-16 kodiert; bitte als UTF-8 oder Latin-1 speichern."));

    // A program file (header, text, end marker, fill to whole records) is opened, not imported.
    for (size_t i = 0; i + 1 < len; ++i) {
        if (!is_marker(data[i], data[i + 1])) continue;
        // Only the first marker decides. In a file of 256 bytes with the marker at 200 and 201,
        // bytes 202 to 255 must all be blanks or zeros to be refused here; otherwise the import
        // goes on.
        bool fill_only = len % 128 == 0;
        for (size_t k = i + 2; fill_only && k < len; ++k) fill_only = data[k] == ' ' || data[k] == 0;
        if (fill_only)
            return fail(
                r, 0,
                _("Die Datei ist schon eine Programmdatei mit Programmkopf; bitte mit \"Öffnen\" laden."));
        break;
    }

    const bool bom = len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    const unsigned char* p = data + (bom ? 3 : 0);
    size_t n = len - (bom ? 3 : 0);
    if (n > 0 && p[n - 1] == 0x1A) --n;  // DOS end of file

    bool non_ascii = false;
    const bool utf8 = valid_utf8(p, n, non_ascii);
    // Without the mark, invalid UTF-8 simply means Latin-1; with it, the file contradicts itself
    // and is refused. The loop walks the bytes valid_utf8 rejected, so it meets the same bad
    // sequence and returns.
    if (bom && !utf8) {
        // Find the first bad sequence to name its line.
        int line = 1;
        for (size_t i = 0; i < n;) {
            unsigned long cp;
            size_t k = utf8_at(p + i, n - i, cp);
            if (!k)
                return fail(r, line, _("Die Datei ist als UTF-8 markiert, enthält aber ungültiges UTF-8."));
            // A CR followed by LF is not counted here, since the LF counts the line; this matches
            // the line numbers of the main loop.
            if (p[i] == '\n' || (p[i] == '\r' && !(i + 1 < n && p[i + 1] == '\n'))) ++line;
            i += k;
        }
    }
    // The choice holds for the whole file: C3 A4 alone is UTF-8 and becomes E4, but one invalid
    // sequence anywhere makes every byte count as Latin-1.
    r.encoding = !non_ascii ? TextEncoding::Ascii : utf8 ? TextEncoding::Utf8 : TextEncoding::Latin1;
    const bool decode = r.encoding == TextEncoding::Utf8;

    r.text.reserve(n + 1);  // room for a last line feed that may be missing
    int line = 1;
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c == '\r') {
            const bool pair = i + 1 < n && p[i + 1] == '\n';
            // "a\r\nb\rc\n" counts one each of crlf, cr and lf and becomes "a\nb\nc\n".
            ++(pair ? r.crlf : r.cr);
            r.text += '\n';
            ++line;
            i += pair ? 2 : 1;
            continue;
        }
        if (c == '\n') {
            ++r.lf;
            r.text += '\n';
            ++line;
            ++i;
            continue;
        }
        if (c == 0) return fail(r, line, _("Die Datei enthält ein Nullbyte (ist es eine Textdatei?)."));
        if (decode && c >= 0x80) {
            unsigned long cp = 0;
            // `k` is at least 1, because decoding is chosen only after valid_utf8 accepted these
            // same bytes; so the walk always moves on.
            const size_t k = utf8_at(p + i, n - i, cp);
            if (cp > 0xFF) {
                char code[24];
                std::snprintf(code, sizeof code, "U+%04lX", cp);
                return fail(r, line,
                            _("Das Zeichen \"") + std::string(reinterpret_cast<const char*>(p + i), k) +
                                "\" (" + code + _(") gibt es im Zeichensatz der Steuerung (Latin-1) nicht."));
            }
            r.text += static_cast<char>(cp);
            i += k;
            continue;
        }
        r.text += static_cast<char>(c);
        ++i;
    }
    // Closes an unfinished last line, so the number of line feeds equals the number of lines.
    // Empty text stays empty.
    if (!r.text.empty() && r.text.back() != '\n') r.text += '\n';

    for (size_t i = 0; i + 1 < r.text.size(); ++i) {
        if (!is_marker(static_cast<unsigned char>(r.text[i]), static_cast<unsigned char>(r.text[i + 1])))
            continue;
        const int at = 1 + static_cast<int>(std::count(r.text.begin(), r.text.begin() + i, '\n'));
        return fail(r, at,
                    _("Die Datei enthält ':' und ein Steuerzeichen, das als Programmende gelesen würde."));
    }
    r.lines = static_cast<int>(std::count(r.text.begin(), r.text.end(), '\n'));
    r.ok = true;
    return r;
}

// Keeps the last path component without its last extension; a leading dot starts no extension.
// "Gehäuse links.txt" gives "GEHAEUSE_LI", cut at 11 characters.
std::string suggest_store_name(const std::string& path) {
    std::string base = path;
    const size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(base.data());
    bool non_ascii = false;
    const bool utf8 = valid_utf8(b, base.size(), non_ascii);
    std::string name;
    for (size_t i = 0; i < base.size() && name.size() < 11;) {
        // The character at i as a Latin-1 code (0x100 for one Latin-1 cannot hold).
        unsigned long cp = b[i];
        size_t n = 1;
        if (utf8 && b[i] >= 0x80) {
            n = utf8_at(b + i, base.size() - i, cp);
            if (!n) n = 1, cp = 0x100;
        }
        i += n;
        const char* spelt = nullptr;
        switch (cp) {
            case 0xC4:
            case 0xE4:
                spelt = "AE";
                break;
            case 0xD6:
            case 0xF6:
                spelt = "OE";
                break;
            case 0xDC:
            case 0xFC:
                spelt = "UE";
                break;
            case 0xDF:
                spelt = "SS";
                break;
            default:
                break;
        }
        if (spelt) {
            // Cut to 11 characters, a spelt umlaut may end half.
            for (const char* s = spelt; *s && name.size() < 11; ++s) name += *s;
            continue;
        }
        char c = upper_ascii(static_cast<char>(cp));
        // The test on `cp` is needed because the cast keeps only the low byte: U+0141 would turn
        // into 0x41, an 'A', instead of '_'.
        const bool ok = cp < 0x80 && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
        name += ok ? c : '_';
    }
    // Empty only when the path is empty or ends in '/'.
    return name.empty() ? "IMPORT" : name;
}

ImportedText import_file(const std::string& path, size_t max_bytes) {
    ImportedText r;
    auto refuse = [&](const std::string& why) {
        r.ok = false;
        r.error = why;
        return r;
    };
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, so the check below can
    // refuse it. That check uses the descriptor and thus judges the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return refuse(_("Die Datei kann nicht gelesen werden: ") + io_reason(errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        return refuse(
            dir ? _("Die Datei kann nicht gelesen werden: ist ein Verzeichnis")
                : _("Die Datei kann nicht gelesen werden: keine normale Datei (Gerät, FIFO oder Socket)"));
    }
    const unsigned long long size = static_cast<unsigned long long>(st.st_size);
    if (size > max_bytes) {
        ::close(fd);
        return refuse(_("Die Datei ist zu gross (") + std::to_string(size) + _(" Bytes, höchstens ") +
                      std::to_string(max_bytes) + ")");
    }
    constexpr size_t kPiece = size_t(1) << 20;
    std::vector<unsigned char> data;
    for (;;) {
        const size_t have = data.size();
        // The size was checked before reading, but the file may grow meanwhile. Exactly
        // `max_bytes` is allowed: the next read then returns 0 and ends the loop.
        if (have > max_bytes) {
            ::close(fd);
            return refuse(_("Die Datei ist zu gross (sie wächst beim Lesen)"));
        }
        data.resize(have + kPiece);
        const ssize_t n = ::read(fd, data.data() + have, kPiece);
        if (n < 0 && errno == EINTR) {
            // Takes back the added room, or its zero bytes would stay in the data as file content.
            data.resize(have);
            continue;
        }
        if (n < 0) {
            // Saved first, since close may overwrite errno.
            const int e = errno;
            ::close(fd);
            return refuse(_("Die Datei kann nicht gelesen werden: ") + io_reason(e));
        }
        data.resize(have + static_cast<size_t>(n));
        // Only a read of 0 bytes is the end; a short read just leads to another round.
        if (n == 0) break;
        // After the first piece of a larger file: a zero byte there, without a program's end
        // marker before it, makes it no text, whatever follows.
        if (have == 0 && size > kPiece) {
            const unsigned char* p = data.data();
            const size_t len = data.size();
            const void* zero = std::memchr(p, 0, len);
            bool marker = false;
            const size_t upto = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - p) : 0;
            for (size_t i = 0; zero && i + 1 < upto && !marker; ++i) marker = is_marker(p[i], p[i + 1]);
            if (zero && !marker) {
                ::close(fd);
                // Passing the bytes up to and including the zero lets import_text name the line,
                // or an earlier cause such as a UTF-16 mark, without reading the rest.
                ImportedText head = import_text(p, upto + 1);
                return head.ok ? refuse(_("Die Datei enthält ein Nullbyte (ist es eine Textdatei?).")) : head;
            }
        }
    }
    ::close(fd);
    return import_text(data);
}

// A file shorter than the header is no error here: `out` shrinks to the bytes read and the answer
// is true. program_from_template refuses it by its size, so `out` is not yet proof of a full
// header.
bool read_template_header(const std::string& path, char typ, std::vector<unsigned char>& out,
                          std::string* err) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (err) *err = io_reason(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (err) *err = message(Problem(S_ISDIR(st.st_mode) ? Msg::IoIsADirectory : Msg::FileNotRegularKind));
        return false;
    }
    out.resize(static_cast<size_t>(text_offset(typ)));
    const ssize_t n = read_upto(fd, out.data(), out.size());
    const int e = errno;
    ::close(fd);
    if (n < 0) {
        if (err) *err = io_reason(e);
        return false;
    }
    out.resize(static_cast<size_t>(n));
    return true;
}

// Only the first `off` bytes of the template are required; a longer one is accepted. On false
// `out` is left as it was.
bool program_from_template(const std::vector<unsigned char>& templ, char typ, const std::string& text,
                           std::vector<unsigned char>& out, std::string* err) {
    const int off = text_offset(typ);
    if (templ.size() < static_cast<size_t>(off)) {
        if (err)
            *err = _("Die Vorlage ist kürzer als ein Programmkopf (") + std::to_string(off) + _(" Bytes).");
        return false;
    }
    out = build_program_file(reinterpret_cast<const char*>(templ.data()), off, typ, text);
    return true;
}

}  // namespace zov
