/*
 * Converts between the byte layout of a controller program and its parts: header, text and end
 * marker. Reading runs through Program::parse, which resolves the marker with setfileende on a
 * copy, splits header and text at text_offset, and then goes back to the untouched input for the
 * marker's second byte and what follows it. Writing runs through build, shared by the file and
 * record writers, which differ only in the fill byte. The comment functions work straight on the
 * header bytes and need no parsed program.
 */
#include "editor/progfile.h"

#include "app/i18n_mark.h"

#include <algorithm>
#include <cstring>

namespace zov {

// File dialogs' wildcards; their descriptions are translated where a dialog shows them.
const char* const Zov_FILE_TYPES =
    N_("Programme (*.prog)|*.prog|Unterprogramme (*.uprog)|*.uprog|Alle Dateien (*.*)|*.*");
const char* const filetype_prg = N_("Programme (*.prog)|*.prog");
const char* const filetype_uprg = N_("Unterprogramme (*.uprog)|*.uprog");
const char* const filetype_projekt = N_("Projekte (*.prj)|*.prj");

namespace {

constexpr int kRecord = 128;
constexpr int kCommentLen = 20;

bool ends_with(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    // The size test comes first because the unsigned subtraction would wrap for a name shorter
    // than the tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Header, text and end marker, then `fill` up to the smallest multiple of 128 that is strictly
// greater than offset + n + 2.
std::vector<unsigned char> build(const char* bin, int lenbin, char typ, const std::string& text,
                                 bool record) {
    const size_t off = static_cast<size_t>(text_offset(typ));
    const size_t used = off + text.size() + 2;
    // The + 1 leaves at least one fill byte even when the contents end exactly on a record: with
    // typ 1, 72 bytes of text give used = 127 and total = 128, but 73 bytes give used = 128 and
    // total = 256.
    const size_t total = (used / kRecord + 1) * kRecord;
    std::vector<unsigned char> out(total, record ? 0 : ' ');
    size_t have = (bin && lenbin > 0) ? static_cast<size_t>(lenbin) : 0;
    if (have > off) have = off;
    if (have) std::memcpy(out.data(), bin, have);
    // A short header is padded with spaces in a store record too, although the rest of its fill is
    // zero.
    for (size_t i = have; i < off; ++i) out[i] = ' ';
    if (!text.empty()) std::memcpy(out.data() + off, text.data(), text.size());
    out[off + text.size()] = ':';
    out[off + text.size() + 1] = 0x1A;
    return out;  // a record's zero byte after the marker is part of the zero fill
}

}  // namespace

int text_offset(char typ) { return typ == 1 ? 53 : 52; }

void setfileende(char* bin, int* len) { setfileende(bin, len, 0); }

void setfileende(char* bin, int* len, char typ) {
    if (!bin || !len) return;
    const int n = *len;
    const int from = (typ == 1 || typ == 2) && n >= text_offset(typ) ? text_offset(typ) : 0;
    // Stops one byte early because a marker needs two: a ':' in the last place is not one.
    for (int i = from; i + 1 < n; ++i) {
        if (bin[i] != ':') continue;
        const unsigned char next = static_cast<unsigned char>(bin[i + 1]);
        if (next != 0x1A && next != 0x03 && next != 0x01) continue;
        if (i > 0 && bin[i - 1] == '\n') {
            bin[i] = 0;
            *len = i;
        } else {
            bin[i] = '\n';
            bin[i + 1] = 0;
            *len = i + 1;
        }
        return;
    }
}

NameType type_from_name(const std::string& path) {
    // The longer ending must be tested first, since a name ending in "uprog" also ends in "prog".
    if (ends_with(path, "uprog")) return NameType::Subprogram;
    if (ends_with(path, "prog")) return NameType::Program;
    return NameType::Unknown;
}

std::string text_of(const char* bin, int len, char typ) {
    const int off = text_offset(typ);
    if (!bin || len <= off) return std::string();
    const char* start = bin + off;
    const void* z = std::memchr(start, 0, static_cast<size_t>(len - off));
    size_t n = z ? static_cast<size_t>(static_cast<const char*>(z) - start) : static_cast<size_t>(len - off);
    return std::string(start, n);
}

std::vector<unsigned char> build_program_file(const char* bin, int lenbin, char typ,
                                              const std::string& text) {
    return build(bin, lenbin, typ, text, false);
}

std::vector<unsigned char> build_store_record(const char* bin, int lenbin, char typ,
                                              const std::string& text) {
    return build(bin, lenbin, typ, text, true);
}

Program Program::parse(const void* data, size_t len, char typ) {
    Program p;
    p.typ = typ;
    const char* bytes = static_cast<const char*>(data);
    // The end marker is resolved on a copy with a zero byte behind it, as setfileende expects.
    std::vector<char> bin(bytes, bytes + len);
    bin.push_back(0);
    int n = static_cast<int>(len);
    setfileende(bin.data(), &n, typ);
    const size_t off = static_cast<size_t>(text_offset(typ));
    p.header.assign(bin.data(), std::min(off, len));
    p.text = text_of(bin.data(), n, typ);
    // n - off is the length up to the marker or the end, so a shorter text means text_of met a
    // zero byte before that. The first test keeps the unsigned subtraction from wrapping.
    p.cut = static_cast<size_t>(n) > off && p.text.size() < static_cast<size_t>(n) - off;
    // With typ 1, the text "G0", line feed, ':' 0x1A has its ':' at 56, so n = 56 and the second
    // byte is at 57. Without the line feed the ':' is at 55, n is again 56, and the 0x1A itself is
    // at 56. Both read as "G0" with a line feed.
    if (static_cast<size_t>(n) < len) {
        // setfileende found a marker: its second byte stands at n (after a line feed) or n + 1.
        const size_t at = bin[static_cast<size_t>(n)] == 0 && bytes[n] == ':' ? static_cast<size_t>(n) + 1
                                                                              : static_cast<size_t>(n);
        if (at < len) {
            p.end = static_cast<unsigned char>(bytes[at]);
            p.fill.assign(bytes + at + 1, len - at - 1);
        }
    }
    return p;
}

// Neither end nor fill is used here, so a program read with 0x03 in its marker is written with
// 0x1A.
std::vector<unsigned char> Program::file_bytes() const {
    return build(header.data(), static_cast<int>(header.size()), typ, text, false);
}

std::vector<unsigned char> Program::record_bytes() const {
    return build(header.data(), static_cast<int>(header.size()), typ, text, true);
}

std::string read_comment(const char* bin, int lenbin) {
    if (!bin || lenbin <= 1) return std::string();
    char field[kCommentLen + 1] = {0};
    const int have = lenbin - 1 < kCommentLen ? lenbin - 1 : kCommentLen;
    std::memcpy(field, bin + 1, static_cast<size_t>(have));
    // field[k] is byte k+1; trailing spaces go from byte 20 down to byte 2, byte 1 always stays.
    for (int k = kCommentLen - 1; k >= 1; --k) {
        if (k >= have) continue;  // beyond a short header: already zero
        // A zero byte stops the loop as well, so spaces in front of one are kept. "TEST" and 16
        // spaces come out as "TEST".
        if (field[k] != ' ') break;
        field[k] = 0;
    }
    return std::string(field);
}

void write_comment(char* bin, int lenbin, const std::string& comment) {
    if (!bin) return;
    for (int k = 0; k < kCommentLen; ++k) {
        const int at = 1 + k;
        // A header of fewer than 21 bytes takes as much of the comment as fits and is not
        // lengthened.
        if (at >= lenbin) break;
        bin[at] = static_cast<size_t>(k) < comment.size() ? comment[static_cast<size_t>(k)] : ' ';
    }
}

}  // namespace zov
