/*
 * Tests s_search with a table of single searches, with find-next walks that feed each hit back in
 * as the next start, and against a brute force reference. A start of -1 means the whole text in
 * either direction, and a result of -1 means no match. Forward, the first candidate is start + 1;
 * upward, a match must begin before start, though it may reach over it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/textsearch.h"

namespace {

struct Case {
    const char* name;
    std::string text, s;
    long start;
    bool cs, forward;
    long expect;
};

TEST(SSearch, Table) {
    // Without case, just the letters a to z are folded, so \xe4 and \xc4 stay different. Upward
    // from 6 in "ab ab ab" gives 3, and upward from 0 gives -1 because nothing can begin earlier.
    const Case cases[] = {
        {"ab in aab", "aab", "ab", -1, true, true, 1},
        {"first candidate is start+1", "abab", "ab", 0, true, true, 2},
        {"match at the very end", "xxab", "ab", 1, true, true, 2},
        {"no wrap-around", "abxx", "ab", 0, true, true, -1},
        {"empty pattern", "abc", "", -1, true, true, -1},
        {"empty pattern upward", "abc", "", -1, true, false, -1},
        {"pattern longer than text", "ab", "abc", -1, true, true, -1},
        {"start past the end", "abc", "c", 10, true, true, -1},
        {"g01 finds G01 without case", "N10 G01", "g01", -1, false, true, 4},
        {"g01 not found with case", "N10 G01", "g01", -1, true, true, -1},
        {"lower case in text, capital pattern", "n10 g01", "G01", -1, false, true, 4},
        {"umlaut not folded (\xe4 vs \xc4)", "\xc4X", "\xe4x", -1, false, true, -1},
        {"umlaut matches itself", "a\xe4x", "\xe4X", -1, false, true, 1},
        {"punctuation exact", "a;b", ";B", -1, false, true, 1},
        {"first upward search finds the last", "ab ab ab", "ab", -1, true, false, 6},
        {"next upward begins before start", "ab ab ab", "ab", 6, true, false, 3},
        {"upward may overlap start", "aaa", "aa", 1, true, false, 0},
        {"upward from 0 finds nothing", "ab", "ab", 0, true, false, -1},
        {"upward ignores case", "G01 x g01", "G01", 6, false, false, 0},
        {"upward start past the end", "xab", "ab", 50, true, false, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zov::s_search(c.text, c.s, c.start, c.cs, c.forward), c.expect) << c.name;
}

// Find-next from the start of each match, as the find dialog does, until -1.
std::vector<long> walk(const std::string& text, const std::string& s, bool cs, bool forward) {
    std::vector<long> hits;
    long at = -1;
    // The loop must stop at -1: passed back as a start, it would begin the walk again from the
    // outset.
    while ((at = zov::s_search(text, s, at, cs, forward)) != -1) {
        hits.push_back(at);
        if (hits.size() > text.size() + 1) break;  // guard against a loop
    }
    return hits;
}

TEST(SSearch, FindNextVisitsEveryOccurrence) {
    EXPECT_EQ(walk("ab\nab", "ab", true, true), (std::vector<long>{0, 3}));
    // The next search starts one character after the last hit, not after its end, so overlapping
    // matches at 0 and 1 are both found.
    EXPECT_EQ(walk("aaa", "aa", true, true), (std::vector<long>{0, 1}));
    EXPECT_EQ(walk("ab\nab", "ab", true, false), (std::vector<long>{3, 0}));
    EXPECT_EQ(walk("aaa", "aa", true, false), (std::vector<long>{1, 0}));
    EXPECT_EQ(walk("Ab aB AB", "ab", false, true), (std::vector<long>{0, 3, 6}));
    EXPECT_EQ(walk("Ab aB AB", "ab", false, false), (std::vector<long>{6, 3, 0}));
}

TEST(SSearch, AgreesWithNaiveSearchOnMixedText) {
    // A brute force reference over every start, direction and case rule.
    const std::string text = "aAbBa ab\nAB\xe4\xc4 aab;AbA ba";
    const std::vector<std::string> pats = {"a", "ab", "AB", "ba", "\xe4", "aab", "b;a", " ", "zz"};
    auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : char(c); };
    // Reads text[p + i] without a bounds check; both loops below test p + m <= n before calling
    // it.
    auto at = [&](long p, const std::string& s, bool cs) {
        for (size_t i = 0; i < s.size(); ++i) {
            char a = text[p + i], b = s[i];
            if (cs ? a != b : fold(a) != fold(b)) return false;
        }
        return true;
    };
    const long n = static_cast<long>(text.size());
    // start runs up to n, one past the last character, to include the edge where a forward search
    // has no candidate left. Pattern \xe4 without case must give -1 from its own position 11,
    // though \xc4 follows at 12.
    for (const auto& s : pats)
        for (int cs = 0; cs < 2; ++cs)
            for (long start = -1; start <= n; ++start) {
                const long m = static_cast<long>(s.size());
                long fwd = -1, back = -1;
                for (long p = start + 1; p + m <= n && fwd < 0; ++p)
                    if (at(p, s, cs)) fwd = p;
                // Upward from -1 has no upper limit, so each position counts; otherwise candidates
                // lie below start.
                const long lim = start == -1 ? n : start;
                // Runs forward without stopping, so back ends up holding the last match below lim,
                // which is the one an upward search meets first.
                for (long p = 0; p < lim && p + m <= n; ++p)
                    if (at(p, s, cs)) back = p;
                EXPECT_EQ(zov::s_search(text, s, start, cs, true), fwd)
                    << s << " cs=" << cs << " start=" << start;
                EXPECT_EQ(zov::s_search(text, s, start, cs, false), back)
                    << s << " cs=" << cs << " start=" << start;
            }
}

}  // namespace
