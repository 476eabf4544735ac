#include "editor/textimport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/strutil.h"
#include "editor/progfile.h"

namespace zov {

namespace {

bool is_marker(unsigned char colon, unsigned char next) {
    return colon == ':' && (next == 0x1A || next == 0x03 || next == 0x01);
}

// Length of the valid UTF-8 sequence at p (1..4) and its code point, or 0 when invalid.
size_t utf8_at(const unsigned char* p, size_t left, unsigned long& cp) { return utf8_sequence(p, left, &cp); }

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

std::string line_text(int line) { return "Zeile " + std::to_string(line) + ": "; }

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
    if (!data) len = 0;
    if (len >= 4 && ((data[0] == 0xFF && data[1] == 0xFE && data[2] == 0 && data[3] == 0) ||
                     (data[0] == 0 && data[1] == 0 && data[2] == 0xFE && data[3] == 0xFF)))
        return fail(r, 0, "Die Datei ist in UTF-32 kodiert; bitte als UTF-8 oder Latin-1 speichern.");
    if (len >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF)))
        return fail(r, 0, "Die Datei ist in UTF-16 kodiert; bitte als UTF-8 oder Latin-1 speichern.");

    // A program file (header, text, end marker, fill to whole records) is opened, not imported.
    for (size_t i = 0; i + 1 < len; ++i) {
        if (!is_marker(data[i], data[i + 1])) continue;
        bool fill_only = len % 128 == 0;
        for (size_t k = i + 2; fill_only && k < len; ++k) fill_only = data[k] == ' ' || data[k] == 0;
        if (fill_only)
            return fail(
                r, 0, "Die Datei ist schon eine Programmdatei mit Programmkopf; bitte mit \"Öffnen\" laden.");
        break;
    }

    const bool bom = len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    const unsigned char* p = data + (bom ? 3 : 0);
    size_t n = len - (bom ? 3 : 0);
    if (n > 0 && p[n - 1] == 0x1A) --n;  // DOS end of file

    bool non_ascii = false;
    const bool utf8 = valid_utf8(p, n, non_ascii);
    if (bom && !utf8) {
        // Find the first bad sequence to name its line.
        int line = 1;
        for (size_t i = 0; i < n;) {
            unsigned long cp;
            size_t k = utf8_at(p + i, n - i, cp);
            if (!k) return fail(r, line, "Die Datei ist als UTF-8 markiert, enthält aber ungültiges UTF-8.");
            if (p[i] == '\n' || (p[i] == '\r' && !(i + 1 < n && p[i + 1] == '\n'))) ++line;
            i += k;
        }
    }
    r.encoding = !non_ascii ? TextEncoding::Ascii : utf8 ? TextEncoding::Utf8 : TextEncoding::Latin1;
    const bool decode = r.encoding == TextEncoding::Utf8;

    r.text.reserve(n);
    int line = 1;
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c == '\r') {
            const bool pair = i + 1 < n && p[i + 1] == '\n';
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
        if (c == 0) return fail(r, line, "Die Datei enthält ein Nullbyte (ist es eine Textdatei?).");
        if (decode && c >= 0x80) {
            unsigned long cp = 0;
            const size_t k = utf8_at(p + i, n - i, cp);
            if (cp > 0xFF) {
                char code[24];
                std::snprintf(code, sizeof code, "U+%04lX", cp);
                return fail(r, line,
                            "Das Zeichen \"" + std::string(reinterpret_cast<const char*>(p + i), k) + "\" (" +
                                code + ") gibt es im Zeichensatz der Steuerung (Latin-1) nicht.");
            }
            r.text += static_cast<char>(cp);
            i += k;
            continue;
        }
        r.text += static_cast<char>(c);
        ++i;
    }
    if (!r.text.empty() && r.text.back() != '\n') r.text += '\n';

    for (size_t i = 0; i + 1 < r.text.size(); ++i) {
        if (!is_marker(static_cast<unsigned char>(r.text[i]), static_cast<unsigned char>(r.text[i + 1])))
            continue;
        const int at = 1 + static_cast<int>(std::count(r.text.begin(), r.text.begin() + i, '\n'));
        return fail(r, at,
                    "Die Datei enthält ':' und ein Steuerzeichen, das als Programmende gelesen würde.");
    }
    r.lines = static_cast<int>(std::count(r.text.begin(), r.text.end(), '\n'));
    r.ok = true;
    return r;
}

std::string suggest_store_name(const std::string& path) {
    std::string base = path;
    const size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
    std::string name;
    for (char ch : base) {
        if (name.size() == 11) break;
        char c = upper_ascii(ch);
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if ((static_cast<unsigned char>(ch) & 0xC0) == 0x80) continue;  // rest of a UTF-8 character
        name += ok ? c : '_';
    }
    return name.empty() ? "IMPORT" : name;
}

bool program_from_template(const std::vector<unsigned char>& templ, char typ, const std::string& text,
                           std::vector<unsigned char>& out, std::string* err) {
    const int off = text_offset(typ);
    if (templ.size() < static_cast<size_t>(off)) {
        if (err) *err = "Die Vorlage ist kürzer als ein Programmkopf (" + std::to_string(off) + " Bytes).";
        return false;
    }
    out = build_program_file(reinterpret_cast<const char*>(templ.data()), off, typ, text);
    return true;
}

}  // namespace zov
