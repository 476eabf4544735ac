#pragma once
// Program files: a header written by the controller (with a 20-byte comment field at bytes
// 1..20), the program text with single line feeds, the end marker ':' 0x1A and space fill up
// to a whole number of 128-byte records. The same bytes live in ".prog"/".uprog" files, in the
// records of a store and on the floppy.
#include <cstddef>
#include <string>
#include <vector>

namespace zov {

int text_offset(char typ);  // 53 for typ 1, 52 otherwise

// Resolves the end marker in place: the first ':' followed by 0x1A, 0x03 or 0x01 (header
// included). After a line feed the ':' becomes a zero byte and *len its offset; otherwise the
// ':' becomes a line feed, the next byte a zero byte and *len ends after the line feed.
// Without a marker nothing changes.
void setfileende(char* bin, int* len);
// The same for a document of type `typ` (1 program, 2 subprogram): when the bytes hold a
// complete header (at least text_offset(typ) bytes), the search starts at the text, so the
// header is carried over as it was read whatever it holds. Shorter bytes are searched from the
// start, as above. typ 0 (not known) searches from the start.
void setfileende(char* bin, int* len, char typ);

enum class NameType { Program, Subprogram, Unknown };
NameType type_from_name(const std::string& path);  // "uprog" -> Sub, "prog" -> Program, else Unknown

std::string text_of(const char* bin, int len, char typ);  // text offset .. first NUL or len ("" if short)

// Program file bytes: header (text_offset(typ) bytes from `bin`; missing bytes filled with spaces),
// text, ':' 0x1A, spaces to the next multiple of 128 (1..128 of them).
std::vector<unsigned char> build_program_file(const char* bin, int lenbin, char typ, const std::string& text);

// Store record: header, text, ':' 0x1A, 0x00, length = smallest multiple of 128 > offset+n+2 (rest zero).
std::vector<unsigned char> build_store_record(const char* bin, int lenbin, char typ, const std::string& text);

// Comment field (bytes 1..20): trailing spaces dropped down to byte 2, so byte 1 always stays
// (20 spaces read as one space); the comment ends at the first zero byte. `bin` is not changed.
std::string read_comment(const char* bin, int lenbin);
// At most 20 bytes of `comment` go to bytes 1, 2, ...; the rest of bytes 1..20 become spaces.
// Only bytes 1..20 (and only those below lenbin) change.
void write_comment(char* bin, int lenbin, const std::string& comment);

// A program as the tools see it, read from and written to its three homes: a program file, the
// record of a store and the bytes of a file on a disk. All three hold the same layout, so one
// reader takes any of them; each home has its writer.
// - Reading: the end marker is the first ':' followed by 0x1A, 0x03 or 0x01 after a whole header
//   (setfileende with the type); the text runs from the header to the marker (a last line
//   without a line feed gets one) or, without a marker, to the first zero byte or the end. Bytes
//   shorter than a header give that short header and an empty text.
// - Writing: the header (filled with spaces to its full length), the text, ':' 0x1A; then a
//   program file is filled with spaces, a store record with a zero byte and zeros, each to the
//   smallest multiple of 128 strictly greater than header + text + 2. A disk holds the record's
//   bytes as they are (they are whole 128-byte records).
struct Program {
    char typ = 1;         // 1 program, 2 subprogram
    std::string header;   // text_offset(typ) bytes as read, fewer when the bytes were shorter
    std::string text;     // single line feeds, no zero byte
    bool cut = false;     // a zero byte ended the text: what stood behind it is not in `text`
    unsigned char end = 0;  // the end marker's second byte as read (0x1A, 0x03, 0x01); 0: none
    std::string fill;     // what stood behind the end marker (nothing reads or writes it)

    static Program parse(const void* data, size_t len, char typ);
    static Program parse(const std::vector<unsigned char>& bytes, char typ) {
        return parse(bytes.data(), bytes.size(), typ);
    }
    std::string comment() const { return read_comment(header.data(), static_cast<int>(header.size())); }
    void set_comment(const std::string& c) { write_comment(&header[0], static_cast<int>(header.size()), c); }
    std::vector<unsigned char> file_bytes() const;
    std::vector<unsigned char> record_bytes() const;
    std::vector<unsigned char> disk_bytes() const { return record_bytes(); }
};

extern const char* const Zov_FILE_TYPES;
extern const char* const filetype_prg;
extern const char* const filetype_uprg;
extern const char* const filetype_projekt;

}  // namespace zov
