// Importing plain program texts: line ends, encodings, refusals with the line named, and the
// program file made from a template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/progfile.h"
#include "editor/textimport.h"

using namespace zov;

namespace {

// Copies by iterator, so zero bytes inside the string are kept and bytes from 0x80 up arrive as
// unsigned values.
std::vector<unsigned char> bytes(const std::string& s) {
    return std::vector<unsigned char>(s.begin(), s.end());
}

TEST(TextImport, LineEndsAndEncodings) {
    struct Case {
        const char* what;
        std::string in, out;
        TextEncoding enc;
    };
    // The expected text has LF line ends, one byte per character in Latin-1, and a line end after
    // the last line even if the input had none; the empty file stays empty. Input whose high bytes
    // do not form UTF-8, such as 0xD8 before a space, is taken as Latin-1.
    const Case cases[] = {
        {"LF", "N10 G01\nN20 M30\n", "N10 G01\nN20 M30\n", TextEncoding::Ascii},
        {"CR LF", "N10 G01\r\nN20 M30\r\n", "N10 G01\nN20 M30\n", TextEncoding::Ascii},
        {"CR alone", "N10 G01\rN20 M30\r", "N10 G01\nN20 M30\n", TextEncoding::Ascii},
        {"mixed, and a missing last line end", "A\r\nB\rC\nD", "A\nB\nC\nD\n", TextEncoding::Ascii},
        {"empty lines stay", "A\r\n\r\n\r\nB\r\n", "A\n\n\nB\n", TextEncoding::Ascii},
        {"DOS end-of-file byte dropped", "A\r\n\x1a", "A\n", TextEncoding::Ascii},
        {"UTF-8 that fits Latin-1", "; \xC3\x98 20 Bohrung \xC3\xBC\n", "; \xD8 20 Bohrung \xFC\n",
         TextEncoding::Utf8},
        {"UTF-8 with byte order mark", "\xEF\xBB\xBF; \xC3\xA4\n", "; \xE4\n", TextEncoding::Utf8},
        {"Latin-1 stays byte for byte", "; \xD8 20 \xFC\x80\n", "; \xD8 20 \xFC\x80\n", TextEncoding::Latin1},
        {"tabs, spaces, percent lines stay", "%\n\tG01  X5 \n%", "%\n\tG01  X5 \n%\n", TextEncoding::Ascii},
        {"empty file", "", "", TextEncoding::Ascii},
    };
    for (const Case& c : cases) {
        ImportedText r = import_text(bytes(c.in));
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(c.out, r.text) << c.what;
        EXPECT_EQ(c.enc, r.encoding) << c.what;
    }
    // One line end of each sort: the CR LF pair counts once under crlf and adds nothing to cr or
    // lf, so the three counts add up to the 3 lines.
    ImportedText r = import_text(bytes("A\r\nB\rC\n"));
    EXPECT_EQ(1, r.crlf);
    EXPECT_EQ(1, r.cr);
    EXPECT_EQ(1, r.lf);
    EXPECT_EQ(3, r.lines);
}

TEST(TextImport, RefusedWithTheLineNamed) {
    struct Case {
        const char* what;
        std::string in;
        int line;
        const char* words;  // part of the message
    };
    // Imitates a stored program: 53 header bytes, then text with its end marker. The replacement
    // is 6 bytes for 6, so the size stays at 128.
    std::string program(128, ' ');
    program.replace(53, 6, "G01\n:\x1a");
    // The zero byte case gives its length of 8 explicitly, because a string built from the bare
    // literal would end at the NUL and the byte would not reach import_text.
    const Case cases[] = {
        {"a character beyond Latin-1", "N10 G01\r\nN20 ; 5 \xE2\x82\xAC\r\nN30\r\n", 2, "U+20AC"},
        {"the same after CR-only lines", "A\rB\rC \xE2\x88\x85\r", 3, "\xE2\x88\x85"},
        {"a zero byte", std::string("A\nB\nC\0D\n", 8), 3, "Nullbyte"},
        {"an end marker inside the text", "A\nB :\x03 C\n", 2, "Programmende"},
        {"a program file with its header", program, 0, "Programmkopf"},
        {"UTF-16",
         "\xFF\xFE"
         "A\0\n\0",
         0, "UTF-16"},
        {"UTF-8 mark but not UTF-8",
         "\xEF\xBB\xBF"
         "A\nB \xFC\n",
         2, "UTF-8"},
    };
    for (const Case& c : cases) {
        ImportedText r = import_text(bytes(c.in));
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(r.text.empty()) << c.what;
        EXPECT_EQ(c.line, r.error_line) << c.what << ": " << r.error;
        EXPECT_NE(std::string::npos, r.error.find(c.words)) << c.what << ": " << r.error;
        if (c.line) {
            EXPECT_EQ(0u, r.error.find("Zeile " + std::to_string(c.line) + ": ")) << r.error;
        }
    }
}

TEST(TextImport, StoreNameSuggestion) {
    // The cut to 11 characters comes after umlauts are spelled out, so it can split a pair: the
    // final \xC3\x84 after ten digits leaves just A. Some literals are broken in two because a
    // following b or e would be read as part of the hex escape.
    const std::pair<const char*, const char*> cases[] = {
        {"/cam/out/welle.nc", "WELLE"},
        {"Flansch oben.MPF", "FLANSCH_OBE"},
        {"teil-2.txt", "TEIL_2"},
        {"\xC3\xBC"
         "ber.nc",
         "UEBER"},
        {"\xC3\x84rger \xC3\x96l \xC3\x9C\xC3\x9F.nc", "AERGER_OEL_"},  // cut to 11 characters
        {"Stra\xC3\x9F" "e.txt", "STRASSE"},
        {"\xE4\xF6\xFC\xDF.nc", "AEOEUESS"},  // a Latin-1 file name
        {"caf\xC3\xA9.nc", "CAF_"},            // other letters stay '_'
        {"1234567890\xC3\x84.nc", "1234567890A"},
        {"noext", "NOEXT"},
        {".nc", "_NC"},
        {"/a/b/", "IMPORT"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, suggest_store_name(c.first)) << c.first;
}

TEST(TextImport, ProgramFromTemplateKeepsHeaderAndReadsBack) {
    std::string header(53, 'H');
    header[0] = 0x01;
    header.replace(1, 20, "VORLAGE             ");
    // Kind 1 goes with a 53 byte header here, and kind 2 further down with 52; the text starts
    // right behind it.
    std::vector<unsigned char> templ = build_program_file(header.data(), 53, 1, "; Vorlage\n");
    const std::string text = "N10 G01 X5\nN20 M30\n";
    std::vector<unsigned char> out;
    ASSERT_TRUE(program_from_template(templ, 1, text, out));
    EXPECT_EQ(0u, out.size() % 128);
    EXPECT_EQ(header, std::string(out.begin(), out.begin() + 53));
    // The file is filled up to a multiple of 128 bytes, so its size is not the end of the text.
    // setfileende gets len by address and must run before text_of, which reads with the value left
    // there.
    std::vector<char> bin(out.begin(), out.end());
    int len = static_cast<int>(bin.size());
    setfileende(bin.data(), &len);
    EXPECT_EQ(text, text_of(bin.data(), len, 1));

    std::vector<unsigned char> sub = build_program_file(header.data(), 52, 2, "");
    ASSERT_TRUE(program_from_template(sub, 2, text, out));
    // out still held the first program before this call, so finding the text at offset 52 also
    // shows that the old content was replaced.
    EXPECT_EQ(text, std::string(out.begin() + 52, out.begin() + 52 + static_cast<long>(text.size())));

    std::string err;
    // Five bytes cannot hold a header, so the call must fail and give a reason in err.
    EXPECT_FALSE(program_from_template(bytes("short"), 1, text, out, &err));
    EXPECT_FALSE(err.empty());
}

}  // namespace
