// Regular-expression find and replace: matches within lines, directions, groups in the
// replacement, empty matches passed over, bad patterns refused.
#include <gtest/gtest.h>

#include <string>

#include "editor/regexsearch.h"

using namespace zov;

namespace {

// Positions are byte offsets into the whole text, not columns. The three lines of t start at 0, 11
// and 23, which puts the G words at 4, 15 and 27. The start offset itself is excluded in both
// directions, so a hit can be handed back as the next start without being found again.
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
    // Starting from the G02 at 15, the only candidate left is the lower-case g01, which counts now
    // that the pattern was compiled without regard to case.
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
    // Start 0 rules out the N10 at offset 0, so the answer is the N20 at 11. Only -1 lets a match
    // at the very beginning count.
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
    // The star may match nothing here, but the 5 is required, so the match is not empty. It begins
    // at the X at 8, not at the 5 at 9, which gives length 2.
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
    // match_at checks that the pattern matches exactly the given stretch, here the two bytes at
    // offset 4, and only then gives the expanded replacement.
    EXPECT_TRUE(re.match_at(t, 4, 2, "X$1.0", &r));
    EXPECT_EQ("X5.0", r);
    EXPECT_FALSE(re.match_at(t, 4, 1, "X$1.0", &r)) << "part of a match is no match";
    long end = 0;
    // $1 is the first group, $& the whole match and $$ a plain dollar sign. The end offset refers
    // to the changed text and lies right behind the last replacement, so only the final line feed
    // follows it.
    EXPECT_EQ(2, re.replace_all(t, "X$1.0 ($&) $$", 0, static_cast<long>(t.size()), &end));
    EXPECT_EQ("N10 X5.0 (X5) $ Y1\nN20 X15.0 (X15) $\n", t);
    EXPECT_EQ(static_cast<long>(t.size()) - 1, end);
    // Only inside the range.
    t = "X1 X2 X3";
    // The range 3 to 5 excludes its end and covers just the X2.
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
    // An open group, an open character class, a star with nothing to repeat, and a range whose
    // minimum is above its maximum.
    for (const char* p : {"(", "[a-", "*x", "a{2,1}"}) {
        EXPECT_FALSE(re.compile(p, true, &err)) << p;
        EXPECT_NE(std::string::npos, err.find("Ungültiger regulärer Ausdruck")) << p;
    }
    // Forms the engine does not have are refused with their reason, never matched otherwise.
    struct Case {
        const char* pattern;
        // A part of the expected message, looked for anywhere in the error text.
        const char* reason;
    };
    // The limit of 1000 applies to nested repetitions multiplied together: 100 times 100 is 10000
    // and is refused, though each count alone would pass.
    for (const Case& c : {Case{"(X)\\1", "Rückverweise wie \\1"}, Case{"G0(1) \\9", "Rückverweise wie \\9"},
                          Case{"X(?=5)", "Vorausschau und Rückschau wie (?="}, Case{"X(?!5)", "(?!"},
                          Case{"(?<=N)10", "(?<="}, Case{"(?<!N)10", "(?<!"},
                          Case{"a{1001}", "Wiederholungen über 1000"},
                          Case{"((a{100}){100})", "Wiederholungen über 1000"}}) {
        EXPECT_FALSE(re.compile(c.pattern, true, &err)) << c.pattern;
        EXPECT_NE(std::string::npos, err.find("Ungültiger regulärer Ausdruck")) << c.pattern << ": " << err;
        EXPECT_NE(std::string::npos, err.find(c.reason)) << c.pattern << ": " << err;
    }
    std::string huge;
    // Each piece stays at the permitted 1000, but a hundred of them add up to 100,000 repeated
    // characters, so the refusal comes from the total size.
    for (int i = 0; i < 100; ++i) huge += "\\w{1000}";
    EXPECT_FALSE(re.compile(huge, true, &err));
    EXPECT_NE(std::string::npos, err.find("zu groß")) << err;
}

TEST(RegexSearch, TheSyntaxUsersTypeKeepsItsMeaning) {
    const std::string t = "N10 G01 X-5.25 Y3 (KONTUR 1)\nN20 G02 X15 I2.5 J0\nn30 g00 z50\n";
    struct Case {
        const char* pattern;
        bool case_sensitiv;
        const char* first;  // the first match, "" for none
    };
    // The earliest position in the text wins, not the order of the alternatives: z50|X15 gives X15
    // because it stands on the second line and z50 on the third.
    const Case cases[] = {
        {"X-?\\d+(\\.\\d*)?", true, "X-5.25"},
        {"\\bG0[0-3]\\b", true, "G01"},
        {"\\(.*\\)", true, "(KONTUR 1)"},
        {"\\([^)]*\\)", true, "(KONTUR 1)"},
        {"(?:I|J)\\d", true, "I2"},
        {"N\\d+?", true, "N1"},
        {"\\s+Y", true, " Y"},
        {"[A-Z]\\d{2}$", false, "z50"},
        {"^n\\d+", true, "n30"},
        {"\\w+ \\(", true, "Y3 ("},
        {"\\.", true, "."},
        {"G0[^1]", true, "G02"},
        {"KONTUR\\s\\d\\)$", true, "KONTUR 1)"},
        {"z50|X15", false, "X15"},
        {"\\x4B", true, "K"},
        {"g00", true, "g00"},
        {"G00", false, "g00"},
        {"Q", false, ""},
    };
    for (const Case& c : cases) {
        RegexSearch re;
        std::string err;
        ASSERT_TRUE(re.compile(c.pattern, c.case_sensitiv, &err)) << c.pattern << ": " << err;
        long at = -1, len = -1;
        const bool found = re.find(t, -1, true, at, len);
        // An empty string can stand for "none" because find does not report empty matches.
        EXPECT_EQ(found ? t.substr(static_cast<size_t>(at), static_cast<size_t>(len)) : std::string(), c.first)
            << c.pattern;
    }
    // Latin-1 bytes: an umlaut is one character, and '.' takes it whole.
    RegexSearch re;
    ASSERT_TRUE(re.compile("B\xDC.RO", true));
    long at = -1, len = -1;
    ASSERT_TRUE(re.find("(B\xDC\xDFRO)", -1, true, at, len));
    EXPECT_EQ(1, at);
    EXPECT_EQ(5, len);
    // $` and $' are the line before and after the match.
    std::string s = "A1B\nC2D";
    ASSERT_TRUE(re.compile("\\d", true));
    // Both parts stop at the line's ends: for the 2 the part before is C alone, without the first
    // line.
    EXPECT_EQ(2, re.replace_all(s, "<$`|$'>", 0, static_cast<long>(s.size())));
    EXPECT_EQ("A<A|B>B\nC<C|D>D", s);
}

// Patterns that make a backtracking matcher take exponential time or recurse once per
// character, on texts where they do so: each comes back with the right answer.
TEST(RegexSearch, HostilePatternsStayLinear) {
    // No time is measured here. A matcher that went exponential would show itself by not coming
    // back.
    const std::string line54k = std::string(54 * 1024, 'X');
    std::string mb_a, mb_x, mb_d;
    while (mb_a.size() < (1u << 20)) {
        mb_a += std::string(60, 'a') + "\n";
        mb_x += std::string(60, 'x') + "\n";
        mb_d += std::string(60, '1') + "\n";
    }
    const std::string one_line_mb = std::string(1u << 20, 'a');
    struct Case {
        const char* pattern;
        const std::string* text;
        long at, len;  // -1: no match
    };
    const std::string a30 = std::string(30, 'a'), x40 = std::string(40, 'x'), d50 = std::string(50, '7');
    const std::string a30b = a30 + "b";
    // With (a+)+$ a text of many lines matches on its first line, 60 characters long, while the
    // single line ending in b has no match at all.
    const Case cases[] = {
        {".*", &line54k, 0, 54 * 1024},
        {"(a|aa)*b", &a30, -1, 0},
        {"(a|aa)*b", &a30b, 0, 31},
        {"(a|aa)*b", &mb_a, -1, 0},
        {"(a|aa)*b", &one_line_mb, -1, 0},
        {"(a+)+$", &a30b, -1, 0},
        {"(a+)+$", &mb_a, 0, 60},
        {"(a+)+X", &one_line_mb, -1, 0},
        {"(x+x+)+y", &x40, -1, 0},
        {"(x+x+)+y", &mb_x, -1, 0},
        {"(\\d+)+X", &d50, -1, 0},
        {"(\\d+)+X", &mb_d, -1, 0},
        {"(.*)*Q", &line54k, -1, 0},
        {"[a-q][^u-z]{13}x", &one_line_mb, -1, 0},
        {"(?:.*Q)?a", &line54k, -1, 0},
    };
    for (const Case& c : cases) {
        RegexSearch re;
        std::string err;
        ASSERT_TRUE(re.compile(c.pattern, true, &err)) << c.pattern << ": " << err;
        long at = -1, len = -1;
        for (bool forward : {true, false}) {
            const bool found = re.find(*c.text, -1, forward, at, len);
            // Backward only the yes or no is compared, since the last match may lie elsewhere:
            // (a+)+$ on the many lines ends up in the last one.
            EXPECT_EQ(c.at >= 0, found) << c.pattern << (forward ? " forward" : " backward");
            if (found && forward) {
                EXPECT_EQ(c.at, at) << c.pattern;
                EXPECT_EQ(c.len, len) << c.pattern;
            }
        }
        std::string copy = *c.text;
        // replace_all runs only for patterns without a match, where it must go through the whole
        // text and report 0.
        EXPECT_EQ(0, c.at >= 0 ? 0 : re.replace_all(copy, "-", 0, static_cast<long>(copy.size()))) << c.pattern;
    }
}

TEST(RegexSearch, ALongSearchCanBeStopped) {
    std::string t;
    while (t.size() < (1u << 20)) t += "N10 G01 X5 Y5\n";
    t += "ZIEL\n";
    RegexSearch re;
    ASSERT_TRUE(re.compile("ZIEL", true));
    long calls = 0, last = -1, total = 0;
    // The callback returns true to go on and false to stop the search.
    re.progress = [&](long done, long all) {
        ++calls;
        EXPECT_GE(done, last) << "the search goes on through the text";
        last = done;
        total = all;
        return true;
    };
    long at = 0, len = 0;
    ASSERT_TRUE(re.find(t, -1, true, at, len));
    EXPECT_EQ(static_cast<long>(t.size()) - 5, at);
    // The text has about 75,000 lines of 14 bytes, so reports per line pass this bound easily.
    EXPECT_GT(calls, 1000) << "progress is reported line by line";
    EXPECT_EQ(static_cast<long>(t.size()), total);

    // Stopped after a tenth of the text: no match, nothing replaced, and it says so.
    re.progress = [&](long done, long all) { return done < all / 10; };
    EXPECT_FALSE(re.find(t, -1, true, at, len));
    EXPECT_TRUE(re.cancelled());
    // ZIEL would be met at once from the end, so the backward search needs a pattern that occurs
    // nowhere to run long enough to be stopped.
    ASSERT_TRUE(re.compile("N11", true));
    EXPECT_FALSE(re.find(t, -1, false, at, len));
    EXPECT_TRUE(re.cancelled());
    ASSERT_TRUE(re.compile("X5", true));
    re.progress = [&](long done, long all) { return done < all / 2; };
    std::string copy = t;
    // X5 stands in every line but the last, so matches were already passed when the stop came. The
    // replacement is all or nothing: the count is 0 and the text is unchanged.
    EXPECT_EQ(0, re.replace_all(copy, "X6", 0, static_cast<long>(copy.size())));
    EXPECT_TRUE(re.cancelled());
    EXPECT_EQ(t, copy);
    re.progress = nullptr;
    // A new search clears the cancelled state left by the one before.
    EXPECT_TRUE(re.find(t, -1, true, at, len));
    EXPECT_FALSE(re.cancelled());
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
    // The class [^Q] would accept line feeds and the text holds no Q, yet the match ends after the
    // 15 characters of the first line.
    EXPECT_EQ(static_cast<long>(t.find('\n')), len);
    ASSERT_TRUE(re.compile("N39999 ", true));
    // This match lies in the last line, so the search has to step through all the lines before it.
    ASSERT_TRUE(re.find(t, -1, true, at, len));
    EXPECT_EQ(static_cast<long>(t.find("N39999 ")), at);
}

}  // namespace
