// Program bytes as they come from files, stores and disks: end marker, type, comment and text.
// Input: first byte = type byte, the rest = the program's bytes.
#include "fuzz/fuzz_check.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/progfile.h"

namespace {

bool has_marker(const std::vector<char>& b, size_t from, size_t to) {
    for (size_t i = from; i + 1 < to; ++i) {
        if (b[i] != ':') continue;
        const unsigned char n = static_cast<unsigned char>(b[i + 1]);
        if (n == 0x1A || n == 0x03 || n == 0x01) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 20) return 0;
    const char typ = static_cast<char>(data[0]);
    // Exactly sized buffer so that any read or write past the program's end is caught.
    std::vector<char> bin(data + 1, data + size);
    int len = static_cast<int>(bin.size());
    char* p = bin.empty() ? nullptr : bin.data();

    const std::string comment = zov::read_comment(p, len);
    check(comment.size() <= 20);

    int endlen = len;
    zov::setfileende(p, &endlen);
    check(endlen >= 0 && endlen <= len);
    const std::string text = zov::text_of(p, endlen, typ);
    check(text.find('\0') == std::string::npos);
    const int off = zov::text_offset(typ);
    check(static_cast<int>(text.size()) <= (endlen > off ? endlen - off : 0));

    // Writing the program again and reading it back gives the same text (followed by a line
    // feed when it had none before the marker), as long as the text holds no end marker itself.
    const std::vector<unsigned char> file = zov::build_program_file(p, endlen, typ, text);
    check(file.size() % 128 == 0 && file.size() > static_cast<size_t>(off) + text.size() + 1);
    const std::vector<unsigned char> rec = zov::build_store_record(p, endlen, typ, text);
    check(rec.size() % 128 == 0 && rec.size() > static_cast<size_t>(off) + text.size() + 2);
    check(std::memcmp(file.data(), rec.data(), static_cast<size_t>(off) + text.size() + 2) == 0);

    std::vector<char> back(file.begin(), file.end());
    const bool header_marker = has_marker(back, 0, static_cast<size_t>(off) + 1);
    const bool text_marker =
        has_marker(back, static_cast<size_t>(off), static_cast<size_t>(off) + text.size());
    int backlen = static_cast<int>(back.size());
    zov::setfileende(back.data(), &backlen);
    const std::string text2 = zov::text_of(back.data(), backlen, typ);
    if (!header_marker && !text_marker) {
        const bool lf = !text.empty() && text.back() == '\n';
        check(text2 == (lf || text.empty() ? text : text + "\n") || (text.empty() && text2 == "\n"));
    }

    // The comment field changes bytes 1..20 only.
    std::vector<char> edited = bin;
    zov::write_comment(edited.empty() ? nullptr : edited.data(), len, text.substr(0, 30));
    for (int i = 0; i < len; ++i)
        if (i < 1 || i > 20) check(edited[static_cast<size_t>(i)] == bin[static_cast<size_t>(i)]);
    const std::string c2 = zov::read_comment(edited.empty() ? nullptr : edited.data(), len);
    check(c2.size() <= 20);

    zov::type_from_name(std::string(data + 1, data + size));
    return 0;
}
