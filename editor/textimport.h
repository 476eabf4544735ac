#pragma once
// Importing a plain program text (from a CAM system, an editor, another controller) that has no
// program header, and making a program file of it with the header of a template.
//
// - Line ends CR LF, LF and a lone CR all become one line feed; a text that does not end with
//   a line break gets one (the program format ends its text with a line feed anyway).
// - Encoding: a text that is valid UTF-8 and holds characters above ASCII is decoded; each
//   character must fit into Latin-1 (U+0000..U+00FF), else the import is refused and the line
//   and character are named. A UTF-8 byte order mark is dropped. Any other text is taken as
//   Latin-1, byte for byte. UTF-16 and UTF-32 (by their byte order marks) are refused.
// - One DOS end-of-file byte (0x1A) at the very end is dropped.
// - Refused, with the line named: a zero byte (the program format ends its text there; also the
//   sign of a binary file), and ':' followed by 0x1A, 0x03 or 0x01, which a reader takes as the
//   end of the program; a file that has such a marker followed only by fill to a whole number
//   of 128-byte records is a program file with its header, which is opened, not imported.
// - Nothing else is changed: tabs, trailing spaces, '%' lines, every other byte stays.
#include <cstddef>
#include <string>
#include <vector>

namespace zov {

enum class TextEncoding { Ascii, Latin1, Utf8 };

struct ImportedText {
    bool ok = false;
    std::string text;  // Latin-1 bytes with single line feeds
    TextEncoding encoding = TextEncoding::Ascii;
    int lines = 0;                 // lines of the text
    int crlf = 0, lf = 0, cr = 0;  // line ends found, by kind
    std::string error;             // German reason when !ok, naming the line where there is one
    int error_line = 0;            // 1-based line of the problem (0: the whole file)
};

ImportedText import_text(const unsigned char* data, size_t len);
inline ImportedText import_text(const std::vector<unsigned char>& d) {
    return import_text(d.data(), d.size());
}

// Largest text file import_file takes: far beyond any program a controller holds, small enough
// that reading it cannot exhaust the memory.
constexpr size_t kMaxImportFile = size_t(64) << 20;

// A text file read and imported as import_text does. Only a regular file of at most `max_bytes`
// is read (checked before reading; opening does not wait for a FIFO). The file is read in pieces
// of 1 MB; a file larger than one piece whose first piece holds a zero byte (and no program end
// marker) is refused after that piece, naming the line, so a huge binary file costs one piece.
ImportedText import_file(const std::string& path, size_t max_bytes = kMaxImportFile);

// The header of a template (its first text_offset(typ) bytes) without reading the rest: a
// template is any file the user names, perhaps huge. Only a regular file is read. false with a
// German reason in `err`.
bool read_template_header(const std::string& path, char typ, std::vector<unsigned char>& out,
                          std::string* err = nullptr);

// A store name proposed for an imported file: the file's name without folder and extension,
// upper-cased, Ä Ö Ü ä ö ü ß (in UTF-8 or Latin-1 names) spelt AE OE UE SS, each other
// character outside A-Z 0-9 _ (accents, spaces, dashes) replaced by '_', cut to 11 characters;
// "IMPORT" when nothing is left. The user confirms or changes it.
std::string suggest_store_name(const std::string& path);

// Program file bytes: the first text_offset(typ) bytes of the template (`templ`, its bytes as
// read) as the header, then the text, ':' 0x1A and the fill. False (with a German reason) when
// the template is shorter than its header.
bool program_from_template(const std::vector<unsigned char>& templ, char typ, const std::string& text,
                           std::vector<unsigned char>& out, std::string* err = nullptr);

}  // namespace zov
