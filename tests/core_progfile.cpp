// Program files: end marker, text, fill to 128-byte records, type from the name, comment field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/progfile.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A header of `off` bytes: byte 0 'H', comment "KOMMENTAR" padded, then bytes 0xC0.. to the text.
std::string header(char typ) {
    std::string h(static_cast<size_t>(zov::text_offset(typ)), '\0');
    h[0] = 'H';
    std::string comment = "KOMMENTAR";
    comment.resize(20, ' ');
    h.replace(1, 20, comment);
    for (size_t i = 21; i < h.size(); ++i) h[i] = static_cast<char>(0xC0 + i);
    return h;
}

// Opens bytes as the editor does: buffer with 10 spare zero bytes, end marker resolved.
struct Opened {
    std::vector<char> bin;
    int len;
};
Opened open_bytes(const std::string& file) {
    Opened o{std::vector<char>(file.begin(), file.end()), static_cast<int>(file.size())};
    o.bin.resize(file.size() + 10, '\0');
    zov::setfileende(o.bin.data(), &o.len);
    return o;
}

TEST(ProgFile, FillToRecordBoundary) {
    struct Case {
        char typ;
        size_t n;
        size_t total;
    };
    const Case cases[] = {{1, 0, 128},  {1, 72, 128},  {1, 73, 256}, {2, 73, 128},
                          {2, 74, 256}, {1, 200, 256}, {1, 201, 384}};
    for (const Case& c : cases) {
        std::string h = header(c.typ);
        std::string text(c.n, 'x');
        Bytes f = zov::build_program_file(h.data(), static_cast<int>(h.size()), c.typ, text);
        ASSERT_EQ(f.size(), c.total) << int(c.typ) << " n=" << c.n;
        const size_t off = h.size();
        EXPECT_EQ(std::string(f.begin(), f.begin() + off), h);
        EXPECT_EQ(std::string(f.begin() + off, f.begin() + off + c.n), text);
        EXPECT_EQ(f[off + c.n], ':');
        EXPECT_EQ(f[off + c.n + 1], 0x1A);
        for (size_t i = off + c.n + 2; i < f.size(); ++i) ASSERT_EQ(f[i], ' ') << i;

        Bytes r = zov::build_store_record(h.data(), static_cast<int>(h.size()), c.typ, text);
        ASSERT_EQ(r.size(), c.total);
        EXPECT_TRUE(std::equal(f.begin(), f.begin() + off + c.n + 2, r.begin()));
        for (size_t i = off + c.n + 2; i < r.size(); ++i) ASSERT_EQ(r[i], 0) << i;
    }
    // n = 73 for a program: 128 spaces of fill.
    std::string h = header(1);
    Bytes f = zov::build_program_file(h.data(), 53, 1, std::string(73, 'x'));
    EXPECT_EQ(f.size() - (53 + 73 + 2), 128u);
}

TEST(ProgFile, ShortHeaderIsFilledWithSpaces) {
    Bytes f = zov::build_program_file("AB", 2, 1, "T\n");
    ASSERT_EQ(f.size(), 128u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 56), "AB" + std::string(51, ' ') + "T\n:");
    Bytes g = zov::build_program_file(nullptr, 0, 2, "");
    EXPECT_EQ(std::string(g.begin(), g.begin() + 53), std::string(52, ' ') + ":");
}

TEST(ProgFile, EndMarkerResolution) {
    const std::string h = header(1);
    struct Case {
        const char* what;
        std::string file;
        std::string text;
        int len;
    };
    const Case cases[] = {
        {"line feed before marker", h + "N10\nN20\n:\x1A" + std::string(50, ' '), "N10\nN20\n", 61},
        {"no last line feed", h + "N10\nN20:\x1A   ", "N10\nN20\n", 61},
        {"marker 0x03", h + "A\n:\x03  ", "A\n", 55},
        {"marker 0x01", h + "A\n:\x01  ", "A\n", 55},
        {"colon alone is text", h + "X:Y\n:\x1A ", "X:Y\n", 57},
        {"no marker", h + "A\nB", "A\nB", 56},
        {"colon as last byte", h + "A:", "A:", 55},
        {"zero byte in text", h + std::string("A\nB\0C\n:\x1A", 8), "A\nB", 59},
        {"marker in header", std::string("H:\x1A") + h.substr(3) + "TEXT\n:\x1A", "", 2},
    };
    for (const Case& c : cases) {
        Opened o = open_bytes(c.file);
        EXPECT_EQ(o.len, c.len) << c.what;
        EXPECT_EQ(zov::text_of(o.bin.data(), o.len, 1), c.text) << c.what;
        EXPECT_EQ(o.bin[static_cast<size_t>(o.len)], '\0') << c.what;  // data always terminated
    }
    // A marker in the header makes the text empty.
    Opened o = open_bytes(std::string("H:\x1A") + h.substr(3) + "TEXT\n:\x1A");
    EXPECT_EQ(std::string(o.bin.data(), 3), std::string("H\n\0", 3));
}

TEST(ProgFile, TextOfShortData) {
    std::string h = header(2);
    EXPECT_EQ(zov::text_of(h.data(), 52, 2), "");
    EXPECT_EQ(zov::text_of(h.data(), 40, 1), "");
    std::string f = h + "G1";
    EXPECT_EQ(zov::text_of(f.data(), static_cast<int>(f.size()), 2), "G1");
    EXPECT_EQ(zov::text_of(f.data(), static_cast<int>(f.size()), 1), "1");
}

TEST(ProgFile, OpenAndSaveReproducesFile) {
    for (char typ : {char(1), char(2)}) {
        std::string text = "N10 G90 \xE4\xF6\xFC\n(Kommentar \xDF \xFF \x80)\nM30\n";
        std::string file = header(typ) + text + ":\x1A";
        file.resize((file.size() / 128 + 1) * 128, ' ');
        Opened o = open_bytes(file);
        std::string shown = zov::text_of(o.bin.data(), o.len, typ);
        EXPECT_EQ(shown, text);
        Bytes saved = zov::build_program_file(o.bin.data(), o.len, typ, shown);
        EXPECT_EQ(std::string(saved.begin(), saved.end()), file) << int(typ);
    }
    // Other markers and missing last line feed come back as ':' 0x1A after a line feed.
    std::string in = header(1) + "A\nB:\x03";
    Opened o = open_bytes(in);
    Bytes saved = zov::build_program_file(o.bin.data(), o.len, 1, zov::text_of(o.bin.data(), o.len, 1));
    std::string want = header(1) + "A\nB\n:\x1A";
    want.resize(128, ' ');
    EXPECT_EQ(std::string(saved.begin(), saved.end()), want);
}

TEST(ProgFile, TypeFromName) {
    struct Case {
        const char* name;
        zov::NameType want;
    };
    const Case cases[] = {
        {"/home/a/TEIL.prog", zov::NameType::Program},
        {"/home/a/TEIL.uprog", zov::NameType::Subprogram},
        {"TEILprog", zov::NameType::Program},
        {"uprog", zov::NameType::Subprogram},
        {"TEIL.PROG", zov::NameType::Unknown},
        {"TEIL.UPROG", zov::NameType::Unknown},
        {"TEIL.txt", zov::NameType::Unknown},
        {"prog.bak", zov::NameType::Unknown},
        {"", zov::NameType::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(zov::type_from_name(c.name), c.want) << c.name;
}

TEST(ProgFile, CommentField) {
    std::string h = header(1);
    struct Case {
        std::string comment;
        std::string field;
        std::string reads;
    };
    const Case cases[] = {
        {"ABC", "ABC" + std::string(17, ' '), "ABC"},
        {"12345678901234567890", "12345678901234567890", "12345678901234567890"},
        {"123456789012345678901234", "12345678901234567890", "12345678901234567890"},
        {"A B ", "A B" + std::string(17, ' '), "A B"},
        {"", std::string(20, ' '), " "},
        {"\xE4", "\xE4" + std::string(19, ' '), "\xE4"},
    };
    for (const Case& c : cases) {
        std::string bin = h;
        zov::write_comment(&bin[0], static_cast<int>(bin.size()), c.comment);
        EXPECT_EQ(bin.substr(1, 20), c.field) << c.comment;
        EXPECT_EQ(bin[0], h[0]);
        EXPECT_EQ(bin.substr(21), h.substr(21));
        const std::string before = bin;
        EXPECT_EQ(zov::read_comment(bin.data(), static_cast<int>(bin.size())), c.reads) << c.comment;
        EXPECT_EQ(bin, before);  // reading changes nothing
    }
    // A zero byte in the field ends the comment; a header shorter than the field is not overrun.
    std::string z = h;
    z[4] = '\0';
    EXPECT_EQ(zov::read_comment(z.data(), 53), "KOM");
    std::string tiny = "xAB";
    EXPECT_EQ(zov::read_comment(tiny.data(), 3), "AB");
    zov::write_comment(&tiny[0], 3, "QRSTU");
    EXPECT_EQ(tiny, "xQR");
}

TEST(ProgFile, FilterTexts) {
    EXPECT_STREQ(zov::Zov_FILE_TYPES,
                 "Programme (*.prog)|*.prog|Unterprogramme (*.uprog)|*.uprog|Alle Dateien (*.*)|*.*");
    EXPECT_STREQ(zov::filetype_prg, "Programme (*.prog)|*.prog");
    EXPECT_STREQ(zov::filetype_uprg, "Unterprogramme (*.uprog)|*.uprog");
    EXPECT_STREQ(zov::filetype_projekt, "Projekte (*.prj)|*.prj");
}

}  // namespace

// A marker-like pair inside a complete header is header data: with the document's type known,
// the search starts at the text and the header comes back byte for byte when saved. Bytes shorter
// than a header are searched from the start, as without a type.
TEST(ProgFile, MarkerInsideTheHeaderKeepsTheHeader) {
    struct Case {
        char typ;
        int at;
        unsigned char second;
    };
    const Case cases[] = {{1, 30, 0x01}, {1, 10, 0x1A}, {1, 51, 0x03}, {2, 0, 0x1A}, {2, 50, 0x01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        std::string h = header(c.typ);
        h[static_cast<size_t>(c.at)] = ':';
        h[static_cast<size_t>(c.at) + 1] = static_cast<char>(c.second);
        Bytes f = zov::build_program_file(h.data(), static_cast<int>(h.size()), c.typ, "N10 G0\n");
        std::vector<char> bin(f.begin(), f.end());
        bin.resize(f.size() + 10, '\0');
        int len = static_cast<int>(f.size());
        zov::setfileende(bin.data(), &len, c.typ);
        EXPECT_EQ(h, std::string(bin.data(), h.size()));
        const std::string text = zov::text_of(bin.data(), len, c.typ);
        EXPECT_EQ("N10 G0\n", text);
        EXPECT_EQ(f, zov::build_program_file(bin.data(), len, c.typ, text));
    }
    // Shorter than a header: the marker found at the start ends it, as before.
    std::vector<char> shortbin = {'%', 'A', ':', 0x1A, 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int len = 5;
    zov::setfileende(shortbin.data(), &len, 1);
    EXPECT_EQ(3, len);
    EXPECT_EQ('\n', shortbin[2]);
}

// A program read from any of its homes and written to each of the others: the text and header
// survive every step, each home has its own fill, and writing what was read from a file gives a
// whole file again, also from bytes no writer makes.
TEST(ProgramValue, ReadsAnyHomeAndWritesEachOfTheOthers) {
    const std::string h1 = header(1), h2 = header(2);
    struct Case {
        const char* what;
        char typ;
        std::string bytes;
        std::string text;        // as read
        unsigned char end;       // the marker's second byte as read, 0 for none
        bool cut;                // a zero byte ended the text
        std::string head;        // the header as read
    };
    const Case cases[] = {
        {"program file", 1, h1 + "N10 G0\nN20 M30\n:\x1A" + std::string(128 - 55 - 15, ' '), "N10 G0\nN20 M30\n",
         0x1A, false, h1},
        {"subprogram, store record", 2, h2 + "N10\n:\x1A" + std::string(1, '\0') + std::string(128 - 52 - 6 - 1, '\0'),
         "N10\n", 0x1A, false, h2},
        {"no end marker (added before the mend)", 1, h1 + "N10 G0\nN20", "N10 G0\nN20", 0, false, h1},
        {"no end marker, whole records of zeros behind (as a disk returns it)", 1,
         h1 + "N10\n" + std::string(128 - 57, '\0'), "N10\n", 0, true, h1},
        {"a zero byte in the text", 1, h1 + std::string("N10\0XY\n:\x1A   ", 12), "N10", 0x1A, true, h1},
        {"not whole 128-byte records", 1, h1 + "N10\n:\x1A", "N10\n", 0x1A, false, h1},
        {"last line without a line feed, marker 0x03", 2, h2 + "N10 X1:\x03  ", "N10 X1\n", 0x03, false, h2},
        {"marker 0x01 right after the header", 1, h1 + ":\x01 ", "\n", 0x01, false, h1},
        {"a marker inside the header is header", 1,
         std::string(h1).replace(30, 2, ":\x1A") + "T\n:\x1A ", "T\n", 0x1A, false, std::string(h1).replace(30, 2, ":\x1A")},
        {"shorter than its header", 1, "HKURZ", "", 0, false, "HKURZ"},
        {"nothing at all", 2, "", "", 0, false, ""},
    };
    auto str = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zov::Program p = zov::Program::parse(c.bytes.data(), c.bytes.size(), c.typ);
        EXPECT_EQ(c.text, p.text);
        EXPECT_EQ(c.end, p.end);
        EXPECT_EQ(c.cut, p.cut);
        EXPECT_EQ(c.head, p.header);

        // The header written is always whole: what was missing becomes spaces.
        std::string full = c.head;
        full.resize(static_cast<size_t>(zov::text_offset(c.typ)), ' ');
        const size_t used = full.size() + p.text.size() + 2;
        const size_t whole = (used / 128 + 1) * 128;

        const Bytes file = p.file_bytes();
        ASSERT_EQ(whole, file.size());
        EXPECT_EQ(full + p.text + ":\x1A" + std::string(whole - used, ' '), str(file));

        const Bytes record = p.record_bytes();
        ASSERT_EQ(whole, record.size());
        EXPECT_EQ(full + p.text + ":\x1A" + std::string(whole - used, '\0'), str(record));
        EXPECT_EQ(record, p.disk_bytes());

        // Read back, a last line without a line feed has one (so has an empty text); from then
        // on file -> record -> disk -> file gives the same bytes at every step.
        const std::string settled = !p.text.empty() && p.text.back() == '\n' ? p.text : p.text + "\n";
        const zov::Program from_file = zov::Program::parse(file, c.typ);
        EXPECT_EQ(settled, from_file.text);
        EXPECT_EQ(full, from_file.header);
        EXPECT_EQ(0x1A, from_file.end);
        EXPECT_FALSE(from_file.cut);
        const zov::Program from_record = zov::Program::parse(record, c.typ);
        EXPECT_EQ(settled, from_record.text);
        EXPECT_FALSE(from_record.cut);
        const Bytes record2 = from_file.record_bytes();
        const zov::Program from_disk = zov::Program::parse(zov::Program::parse(record2, c.typ).disk_bytes(), c.typ);
        EXPECT_EQ(settled, from_disk.text);
        EXPECT_EQ(from_file.file_bytes(), from_disk.file_bytes());
        EXPECT_EQ(record2, from_disk.record_bytes());
        if (c.head.size() >= 21) {
            EXPECT_EQ(p.comment(), from_disk.comment());
        }
    }
}

// The comment lives in the header: changed there, it reaches every home.
TEST(ProgramValue, CommentTravelsWithTheHeader) {
    const std::string bytes = header(1) + "N10\n:\x1A ";
    zov::Program p = zov::Program::parse(bytes.data(), bytes.size(), 1);
    ASSERT_EQ("KOMMENTAR", p.comment());
    p.set_comment("NEU");
    const zov::Program back = zov::Program::parse(p.record_bytes(), 1);
    EXPECT_EQ("NEU", back.comment());
    EXPECT_EQ("NEU" + std::string(17, ' '), back.header.substr(1, 20));
    EXPECT_EQ("N10\n", back.text);
}
