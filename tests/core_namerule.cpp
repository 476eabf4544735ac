// The name rule for files of a store, and upper-casing of typed names.
#include <gtest/gtest.h>

#include "project/namerule.h"

namespace {

TEST(NameRule, Problems) {
    struct Case {
        std::string name;
        std::string problem;
    };
    const std::string bad = "Der Name enthält das Ungültige Zeichen \"";
    const Case cases[] = {
        {"A", ""},
        {"ABC_1", ""},
        {"0123456789_", ""},
        {"ZZZZZZZZZZZ", ""},
        {"", "Der Name muss mindestens ein Zeichen lang sein!"},
        {"ABCDEFGHIJKL", "Der Name ist zu lang! (12 Zeichen)"},
        {std::string(40, 'X'), "Der Name ist zu lang! (40 Zeichen)"},
        {"ABC.PROG", bad + ".\"!"},
        {"abc", bad + "a\"!"},
        {"AB CD", bad + " \"!"},
        {"AB\xC4", bad + "\xC4\"!"},      // raw byte, not converted
        {"ABCDEFGHIJKLm", bad + "m\"!"},  // the character replaces the length problem
        {"A-B.C", bad + "-\"!"},          // the first bad character is named
    };
    for (const Case& c : cases) EXPECT_EQ(zov::name_problem(c.name), c.problem) << c.name;
}

TEST(NameRule, UpperAscii) {
    std::string s = "abc_1.prog\xE4z";
    zov::upper_ascii(s);
    EXPECT_EQ(s, "ABC_1.PROG\xE4Z");
    char buf[] = "m6 t\xFC";
    zov::upper_ascii(buf);
    EXPECT_STREQ(buf, "M6 T\xFC");
    zov::upper_ascii(static_cast<char*>(nullptr));
}

}  // namespace
