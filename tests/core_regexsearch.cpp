// Regular-expression find and replace: matches within lines, directions, groups in the
// replacement, empty matches passed over, bad patterns refused.
#include <gtest/gtest.h>

#include <string>

#include "editor/regexsearch.h"

using namespace zov;

namespace {

TEST(RegexSearch, FindForwardAndBackward) {
    const std::string t = "N10 G01 X5\nN20 G02 X15\nN30 g01 X25\n";
    RegexSearch re;
    ASSERT_TRUE(re.compile("G0([12])", true));
    long at = -1, len = -1;
    ASSERT_TRUE(re.find(t, -1, true, at, len));
    EXPECT_EQ(4, at);
    EXPECT_EQ(3, len);
    ASSERT_TRUE(re.find(t, at, true, at, len));
    EXPECT_EQ(15, at);
    EXPECT_FALSE(re.find(t, at, true, at, len)) << "g01 differs in case";
    ASSERT_TRUE(re.compile("G0([12])", false));
    ASSERT_TRUE(re.find(t, 15, true, at, len));
    EXPECT_EQ(27, at);
    // Backward: the last match before the start; -1 starts at the end.
    ASSERT_TRUE(re.find(t, -1, false, at, len));
    EXPECT_EQ(27, at);
    ASSERT_TRUE(re.find(t, 27, false, at, len));
    EXPECT_EQ(15, at);
    ASSERT_TRUE(re.find(t, 15, false, at, len));
    EXPECT_EQ(4, at);
    EXPECT_FALSE(re.find(t, 4, false, at, len));

    // '^' and '$' are line starts and ends; nothing matches across a line feed.
    ASSERT_TRUE(re.compile("^N\\d+", true));
    ASSERT_TRUE(re.find(t, 0, true, at, len));
    EXPECT_EQ(11, at);
    ASSERT_TRUE(re.compile("X\\d+$", true));
    ASSERT_TRUE(re.find(t, -1, true, at, len));
    EXPECT_EQ(8, at);
    ASSERT_TRUE(re.compile("X5\\nN", true));
    EXPECT_FALSE(re.find(t, -1, true, at, len));
    // Empty matches are passed over.
    ASSERT_TRUE(re.compile("Z*", true));
    EXPECT_FALSE(re.find(t, -1, true, at, len));
    ASSERT_TRUE(re.compile("X*5", true));
    ASSERT_TRUE(re.find(t, -1, true, at, len));
    EXPECT_EQ(8, at);
    EXPECT_EQ(2, len);
}

TEST(RegexSearch, ReplaceWithGroups) {
    RegexSearch re;
    ASSERT_TRUE(re.compile("X(\\d+)", true));
    std::string t = "N10 X5 Y1\nN20 X15\n";
    std::string r;
    EXPECT_TRUE(re.match_at(t, 4, 2, "X$1.0", &r));
    EXPECT_EQ("X5.0", r);
    EXPECT_FALSE(re.match_at(t, 4, 1, "X$1.0", &r)) << "part of a match is no match";
    long end = 0;
    EXPECT_EQ(2, re.replace_all(t, "X$1.0 ($&) $$", 0, static_cast<long>(t.size()), &end));
    EXPECT_EQ("N10 X5.0 (X5) $ Y1\nN20 X15.0 (X15) $\n", t);
    EXPECT_EQ(static_cast<long>(t.size()) - 1, end);
    // Only inside the range.
    t = "X1 X2 X3";
    EXPECT_EQ(1, re.replace_all(t, "Y", 3, 5));
    EXPECT_EQ("X1 Y X3", t);
    // A replacement holding a match does not make the run go on forever.
    t = "X1 X2";
    EXPECT_EQ(2, re.replace_all(t, "X$1X$1", 0, 5));
    EXPECT_EQ("X1X1 X2X2", t);
}

TEST(RegexSearch, BadPatternsAreRefused) {
    RegexSearch re;
    std::string err;
    for (const char* p : {"(", "[a-", "*x", "a{2,1}"}) {
        EXPECT_FALSE(re.compile(p, true, &err)) << p;
        EXPECT_NE(std::string::npos, err.find("Ungültiger regulärer Ausdruck")) << p;
    }
}

TEST(RegexSearch, LongTextStaysWithinLines) {
    // A pattern that could run over a whole text matches line by line, so 40,000 lines are no
    // risk for the matcher's depth.
    std::string t;
    for (int i = 0; i < 40000; ++i) t += "N" + std::to_string(i) + " G01 X1 Y2 Z3\n";
    RegexSearch re;
    ASSERT_TRUE(re.compile("[^Q]*", true));
    long at = 0, len = 0;
    ASSERT_TRUE(re.find(t, -1, true, at, len));
    EXPECT_EQ(0, at);
    EXPECT_EQ(static_cast<long>(t.find('\n')), len);
    ASSERT_TRUE(re.compile("N39999 ", true));
    ASSERT_TRUE(re.find(t, -1, true, at, len));
    EXPECT_EQ(static_cast<long>(t.find("N39999 ")), at);
}

}  // namespace
