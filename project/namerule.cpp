/*
 * Checks a store name byte by byte, then by length, and returns at the first finding; lower case
 * is refused, since converting it is the separate in-place step upper_ascii.
 */
#include "project/namerule.h"

#include "app/strutil.h"

namespace zov {

namespace {
bool allowed(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_'; }
}  // namespace

Problem name_rule(const std::string& name) {
    // "ABCDEFGHIJK-" has 12 bytes but returns here for the "-", before its length counts.
    for (unsigned char c : name)
        if (!allowed(c)) return Problem(Msg::NameBadChar, {Arg::name(std::string(1, static_cast<char>(c)))});
    if (name.size() > 11) return Problem(Msg::NameTooLong, {Arg::num(static_cast<long long>(name.size()))});
    if (name.empty()) return Problem(Msg::NameEmpty);
    return Problem();
}

std::string name_problem(const std::string& name) { return message(name_rule(name)); }

void upper_ascii(std::string& s) {
    for (char& c : s) c = upper_ascii(c);
}

void upper_ascii(char* s) {
    if (!s) return;
    for (; *s; ++s) *s = upper_ascii(*s);
}

}  // namespace zov
