// Forward search without case over texts longer than its first search window: long stretches
// without either spelling of the first byte, stretches with only one spelling, dense candidates.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "editor/textsearch.h"

namespace {

long naive_forward(const std::string& t, const std::string& s, long start) {
    auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : char(c); };
    for (long p = start + 1; p + static_cast<long>(s.size()) <= static_cast<long>(t.size()); ++p) {
        size_t i = 0;
        while (i < s.size() && fold(t[p + i]) == fold(s[i])) ++i;
        if (i == s.size()) return p;
    }
    return -1;
}

TEST(SSearchLong, FindNextWithoutCaseAgreesWithNaiveSearch) {
    std::mt19937 rng(7);
    // Pieces chosen so that gaps of every length up to several windows occur between matches.
    const std::string pieces[] = {"Kontur ",
                                  "kontur ",
                                  "KONT ",
                                  "k ",
                                  "K",
                                  "x",
                                  "N10 G01 X5\n",
                                  std::string(300, '.'),
                                  std::string(5000, ' '),
                                  "kOnTuR"};
    for (int round = 0; round < 40; ++round) {
        std::string text;
        while (text.size() < 40000) text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        for (const std::string s : {"kontur", "K", "kont", "Ur "}) {
            long at = -1, expect = -1;
            do {
                expect = naive_forward(text, s, at);
                const long got = zov::s_search(text, s, at, false, true);
                ASSERT_EQ(got, expect) << "round " << round << " pattern " << s << " after " << at;
                at = got;
            } while (at >= 0);
        }
    }
}

TEST(SSearchLong, MatchAtEveryOffsetOfAGrowingWindow) {
    // Every offset up to past the fourth window, with only the other spelling in front of it.
    for (long off = 0; off < 1100; ++off) {
        std::string text(static_cast<size_t>(off), ' ');
        if (off > 3) text[1] = 'K';
        text += "kontur";
        text += std::string(50, ' ');
        ASSERT_EQ(zov::s_search(text, "KONTUR", -1, false, true), off) << off;
        ASSERT_EQ(zov::s_search(text, "KONTUR", off, false, true), -1) << off;
    }
}

}  // namespace
