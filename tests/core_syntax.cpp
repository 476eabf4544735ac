/*
 * Checks how program text is split into styled ranges: the class of a single word, the ranges of a
 * whole text, the same ranges gathered line by line, and final ranges that do not overlap. The
 * lists are turned into strings by show and compared as text, so offsets, kinds and order must all
 * agree. The ranges from highlight_ranges come in application order, where a later range paints
 * over an earlier one; the last test replays that painting to check final_ranges.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/syntax.h"

using zov::StyleKind;
using zov::StyleRange;

namespace {

constexpr StyleKind P = StyleKind::Plain;
constexpr StyleKind B = StyleKind::Block;
constexpr StyleKind C = StyleKind::Comment;

// Renders a list as text such as "[0,3)B [4,7)P ", start included and end excluded, so a failed
// comparison prints readable ranges. A kind that is neither P nor B is shown as C.
std::string show(const std::vector<StyleRange>& v) {
    std::string s;
    for (const auto& r : v) {
        s += "[" + std::to_string(r.start) + "," + std::to_string(r.end) + ")";
        s += r.kind == P ? "P " : r.kind == B ? "B " : "C ";
    }
    return s;
}

// Class 2 is N followed by nothing but digits, N alone included; class 1 is a word starting with
// ';'; the rest is 0. The whole word must match, so N10 with a tab and G01 attached is 0.
TEST(Keyword, Classes) {
    struct Case {
        const char* word;
        int cls;
    };
    const Case cases[] = {
        {"N", 2}, {"N10", 2},        {"N0123456789", 2}, {"N1A", 0}, {"NX", 0},  {"n10", 0}, {"N10\tG01", 0},
        {";", 1}, {";Kommentar", 1}, {"G01", 0},         {"", 0},    {"X;5", 0}, {"N;", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(zov::keyword(c.word), c.cls) << '"' << c.word << '"';
    // A null pointer is accepted and classed like the empty word.
    EXPECT_EQ(zov::keyword(nullptr), 0);
}

struct PassCase {
    const char* name;
    std::string text;
    std::vector<StyleRange> ranges;  // in application order
};

TEST(HighlightRanges, Table) {
    // A word gets its range once a space or line feed ends it, so the G01 closing "N10 G01" has
    // none. The comment range follows the words of its line and stops before the line feed: in "X1
    // ;a  b \n" it runs from 3 to 9, after the range 7 to 8 for b.
    const PassCase cases[] = {
        {"block line with comment",
         "N10 G01 X5 ;Kommentar\n",
         {{0, 3, B}, {4, 7, P}, {8, 10, P}, {11, 21, C}}},
        {"N alone, N1A, NX, n10", "N N1A NX n10 \n", {{0, 1, B}, {2, 5, P}, {6, 8, P}, {9, 12, P}}},
        // the comment begins at the last ';' word; words before it keep their sets
        {"two comment starts", "; a ; b\n", {{2, 3, P}, {6, 7, P}, {4, 7, C}}},
        {"comment at offset 0", ";Kommentar N10\nG01 \n", {{11, 14, B}, {0, 14, C}, {15, 18, P}}},
        {"last word without line end is not styled", "N10 G01", {{0, 3, B}}},
        {"last comment word without line end starts nothing", "G01 ;x", {{0, 3, P}}},
        {"earlier comment runs to the end of the text", "; a ;b", {{2, 3, P}, {0, 6, C}}},
        {"tab belongs to the word", "N10\tG01 \n", {{0, 7, P}}},
        {"multiple spaces and empty lines give no ranges", "  \n\nN5  X1\n", {{4, 6, B}, {8, 10, P}}},
        {"comment spans spaces inside the line only",
         "X1 ;a  b \nN2 \n",
         {{0, 2, P}, {7, 8, P}, {3, 9, C}, {10, 12, B}}},
        {"comment at end of line after line feed of previous",
         "N1\n;c\nN2\n",
         {{0, 2, B}, {3, 5, C}, {6, 8, B}}},
        {"empty text", "", {}},
        {"umlaut bytes are word characters", "\xc4X \n", {{0, 2, P}}},
    };
    for (const auto& c : cases) EXPECT_EQ(show(zov::highlight_ranges(c.text)), show(c.ranges)) << c.name;
}

TEST(HighlightRanges, LineByLineMatchesWholePass) {
    const std::string text = "N10 G01 ;a\n;b N2\nX1 Y2\nN7";
    std::vector<StyleRange> byline;
    std::vector<long> starts;
    long start = 0;
    // byline collects the ranges of successive calls, and the returned offset is where the next
    // line starts; -1 ends the loop after the last line.
    while (start >= 0) {
        starts.push_back(start);
        start = zov::line_ranges(text.data(), text.size(), start, byline);
    }
    // The first line has 11 bytes with its line feed and the next two have 6 each, which gives 0,
    // 11, 17 and 23.
    EXPECT_EQ(starts, (std::vector<long>{0, 11, 17, 23}));
    EXPECT_EQ(show(byline), show(zov::highlight_ranges(text)));
    std::vector<StyleRange> none;
    EXPECT_EQ(zov::line_ranges(text.data(), text.size(), -1, none), -1);
    EXPECT_EQ(zov::line_ranges(text.data(), text.size(), 1000, none), -1);
    EXPECT_TRUE(none.empty());
}

TEST(HighlightRanges, MultiLineOffsetsLandOnTheWords) {
    // Every range must cover exactly one word's characters, whatever line it is on.
    std::string text;
    for (int i = 0; i < 50; ++i)
        text +=
            "N" + std::to_string(i * 10) + " G01 X" + std::to_string(i) + " ;c" + std::to_string(i) + "\n";
    const auto ranges = zov::highlight_ranges(text);
    // Four ranges a line: N, G01, X and the comment, which is one word and so adds no word range
    // inside it. This has to be an ASSERT, since the loop below reads up to index i + 3.
    ASSERT_EQ(ranges.size(), 50u * 4);
    for (size_t i = 0; i < ranges.size(); i += 4) {
        const auto word = [&](const StyleRange& r) { return text.substr(r.start, r.end - r.start); };
        const int line = static_cast<int>(i / 4);
        EXPECT_EQ(word(ranges[i]), "N" + std::to_string(line * 10));
        EXPECT_EQ(ranges[i].kind, B);
        EXPECT_EQ(word(ranges[i + 1]), "G01");
        EXPECT_EQ(word(ranges[i + 2]), "X" + std::to_string(line));
        EXPECT_EQ(word(ranges[i + 3]), ";c" + std::to_string(line));
        EXPECT_EQ(ranges[i + 3].kind, C);
    }
}

TEST(FinalRanges, CommentReplacesWordsItCovers) {
    const PassCase cases[] = {
        {"words before the comment stay",
         "N10 G01 X5 ;Kommentar\n",
         {{0, 3, B}, {4, 7, P}, {8, 10, P}, {11, 21, C}}},
        {"words inside the comment go, words before its last ';' stay",
         "X1 ;a N2 ;b G1\nN3 \n",
         {{0, 2, P}, {6, 8, B}, {9, 14, C}, {15, 17, B}}},
        {"comment at offset 0", ";a N1 \nX \n", {{0, 6, C}, {7, 8, P}}},
    };
    for (const auto& c : cases) {
        // Replay the applied ranges character by character and compare with the final ones.
        const auto applied = zov::highlight_ranges(c.text);
        // -1 marks a character that no range touches. Writing the kinds in list order lets the
        // later one win: in "X1 ;a N2 ;b G1" the G1 is first Plain, then Comment.
        std::vector<int> replay(c.text.size(), -1);
        for (const auto& r : applied)
            for (long i = r.start; i < r.end; ++i) replay[i] = static_cast<int>(r.kind);
        const auto fin = zov::final_ranges(c.text);
        std::vector<int> flat(c.text.size(), -1);
        for (size_t k = 0; k < fin.size(); ++k) {
            // Neighbours may touch but not overlap. Without this check an overlap could go
            // unnoticed, because filling flat simply overwrites.
            if (k > 0) {
                EXPECT_LE(fin[k - 1].end, fin[k].start) << c.name;
            }
            for (long i = fin[k].start; i < fin[k].end; ++i) flat[i] = static_cast<int>(fin[k].kind);
        }
        EXPECT_EQ(flat, replay) << c.name;
        EXPECT_EQ(show(fin), show(c.ranges)) << c.name;
    }
}

}  // namespace
