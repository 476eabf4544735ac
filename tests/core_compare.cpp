// Comparing program texts: side-by-side rows, places of difference and the unified diff.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "editor/compare.h"

using namespace zov;

namespace {

// Rows as a compact string: S same, C changed, R removed, A added, each with its line numbers.
std::string rows(const TextComparison& c) {
    std::string s;
    for (const DiffRow& r : c.rows) {
        s += r.kind == RowKind::Same      ? 'S'
             : r.kind == RowKind::Changed ? 'C'
             : r.kind == RowKind::Removed ? 'R'
                                          : 'A';
        s += std::to_string(r.left) + "/" + std::to_string(r.right) + " ";
    }
    return s;
}

TEST(Compare, RowsTable) {
    struct Case {
        const char* what;
        const char* a;
        const char* b;
        const char* rows;
        size_t blocks;
    };
    const Case cases[] = {
        {"equal", "A\nB\n", "A\nB\n", "S0/0 S1/1 ", 0},
        {"both empty", "", "", "", 0},
        {"left empty", "", "A\nB\n", "A-1/0 A-1/1 ", 1},
        {"right empty", "A\nB\n", "", "R0/-1 R1/-1 ", 1},
        {"one line changed", "A\nB\nC\n", "A\nX\nC\n", "S0/0 C1/1 S2/2 ", 1},
        {"line added", "A\nC\n", "A\nB\nC\n", "S0/0 A-1/1 S1/2 ", 1},
        {"line removed", "A\nB\nC\n", "A\nC\n", "S0/0 R1/-1 S2/1 ", 1},
        {"two places", "A\nB\nC\nD\nE\n", "A\nX\nC\nD\nY\n", "S0/0 C1/1 S2/2 S3/3 C4/4 ", 2},
        {"more removed than added", "A\nB\nC\nD\n", "A\nX\nD\n", "S0/0 C1/1 R2/-1 S3/2 ", 1},
        {"line moved: removed in one place, added in another", "M\nA\nB\n", "A\nB\nM\n",
         "R0/-1 S1/0 S2/1 A-1/2 ", 2},
        {"missing last line feed differs", "A\nB", "A\nB\n", "S0/0 C1/1 ", 1},
        {"CR is part of the line", "A\r\nB\n", "A\nB\n", "C0/0 S1/1 ", 1},
    };
    for (const Case& c : cases) {
        TextComparison t = compare_texts(c.a, c.b);
        EXPECT_EQ(c.rows, rows(t)) << c.what;
        EXPECT_EQ(c.blocks, t.blocks.size()) << c.what;
        EXPECT_EQ(c.blocks == 0, t.equal()) << c.what;
    }
}

TEST(Compare, NextAndPreviousDifference) {
    TextComparison t = compare_texts("A\nB\nC\nD\nE\nF\n", "A\nX\nC\nD\nE\nY\n");
    ASSERT_EQ(2u, t.blocks.size());
    EXPECT_EQ(1, next_block(t, -1));
    EXPECT_EQ(5, next_block(t, 1));
    EXPECT_EQ(-1, next_block(t, 5));
    EXPECT_EQ(1, previous_block(t, 5));
    EXPECT_EQ(-1, previous_block(t, 1));
}

TEST(Compare, UnifiedDiff) {
    EXPECT_EQ("", unified_diff(compare_texts("A\n", "A\n"), "a", "b"));
    // One changed line inside a longer text: three lines of context on each side.
    std::string a, b;
    for (int i = 1; i <= 10; ++i) {
        a += "L" + std::to_string(i) + "\n";
        b += (i == 5 ? std::string("X5") : "L" + std::to_string(i)) + "\n";
    }
    EXPECT_EQ("--- a\n+++ b\n@@ -2,7 +2,7 @@\n L2\n L3\n L4\n-L5\n+X5\n L6\n L7\n L8\n",
              unified_diff(compare_texts(a, b), "a", "b"));
    // Places far apart make hunks of their own; near ones share one.
    b = a;
    b.replace(0, 2, "X1");              // line 1
    b.replace(b.size() - 4, 3, "X10");  // line 10
    EXPECT_EQ(
        "--- a\n+++ b\n@@ -1,4 +1,4 @@\n-L1\n+X1\n L2\n L3\n L4\n@@ -7,4 +7,4 @@\n L7\n L8\n "
        "L9\n-L10\n+X10\n",
        unified_diff(compare_texts(a, b), "a", "b"));
    EXPECT_EQ("--- a\n+++ b\n@@ -0,0 +1 @@\n+A\n", unified_diff(compare_texts("", "A\n"), "a", "b"));
    EXPECT_EQ("--- a\n+++ b\n@@ -1,2 +1,2 @@\n A\n-B\n\\ No newline at end of file\n+B\n",
              unified_diff(compare_texts("A\nB", "A\nB\n"), "a", "b"));
}

TEST(Compare, ManyChangesInALongText) {
    std::string a, b;
    for (int i = 0; i < 20000; ++i) {
        const std::string line = "N" + std::to_string(i * 10) + " G01 X" + std::to_string(i) + "\n";
        a += line;
        b += (i % 20 == 7) ? "N" + std::to_string(i * 10) + " G00 Z5\n" : line;
    }
    TextComparison t = compare_texts(a, b);
    EXPECT_EQ(1000u, t.blocks.size());
    EXPECT_EQ(1000, t.changed);
    EXPECT_EQ(0, t.added + t.removed);
}

}  // namespace

// NC blocks: a renumbered program with one word changed shows that one word.
TEST(Compare, NcBlocksIgnoreNumbersSpacesAndSpelling) {
    const std::string a = "%\nN10 G0 X10. Y0\nN20 G1 Z-1. F200\nN30 X+10.000 Y20\nN40 Y30 ; Ecke\nN50 M30\n";
    const std::string b = "%\nN100 G0 X10 Y0.0\nN110 G1 Z -1 F200.\nN120 X10 Y25\nN130 Y30 ; Ecke\nN140 M30\n";
    CompareOptions nc;
    nc.nc = true;
    const TextComparison t = compare_texts(a, b, nc);
    EXPECT_EQ("S0/0 S1/1 S2/2 C3/3 S4/4 S5/5 ", rows(t));
    EXPECT_EQ(1u, t.blocks.size());
    // Without the option every renumbered line differs.
    EXPECT_EQ(5, compare_texts(a, b).changed);
    // Inside the changed line: exactly the word that changed.
    std::vector<Span> l, r;
    changed_words(t.left[3], t.right[3], nc, l, r);
    ASSERT_EQ(1u, l.size());
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ("Y20", t.left[3].substr(l[0].begin, l[0].end - l[0].begin));
    EXPECT_EQ("Y25", t.right[3].substr(r[0].begin, r[0].end - r[0].begin));
    // Without NC reading the block numbers differ too.
    changed_words(t.left[3], t.right[3], CompareOptions(), l, r);
    EXPECT_EQ(3u, l.size());

    // The tolerance, also across a step of the grid the lines are keyed on.
    struct Tol {
        const char* a;
        const char* b;
        double tol;
        bool same;
    } tols[] = {{"X10.0004\n", "X10.0006\n", 0.001, true},  {"X10.0004\n", "X10.0016\n", 0.001, false},
                {"X10\n", "X10.0005\n", 0, false},          {"G1X5Y5\n", "G1 X5 Y5\n", 0.001, true},
                {"X10 (A)\n", "X10 (B)\n", 0.001, false},   {"x10\n", "X10\n", 0.001, true},
                {"N10 X1\n", "X1\n", 0.001, true},          {"X1 Y2\n", "Y2 X1\n", 0.001, false}};
    for (const Tol& c : tols) {
        CompareOptions o;
        o.nc = true;
        o.tolerance = c.tol;
        EXPECT_EQ(c.same, compare_texts(c.a, c.b, o).equal()) << c.a << " / " << c.b;
    }
}

// Two unrelated long texts: bounded work, still a correct diff.
TEST(Compare, UnrelatedLongTextsAreReplacedWhole) {
    std::string a, b;
    for (int i = 0; i < 60000; ++i) {
        a += "A" + std::to_string(i * 7) + "\n";
        b += "B" + std::to_string(i * 3) + "\n";
    }
    // A few common lines in the middle, which anchor the texts.
    a += "G0 Z100\nM30\n";
    b += "G0 Z100\nM30\n";
    const TextComparison t = compare_texts(a, b);
    EXPECT_EQ(60000, t.changed);
    EXPECT_EQ(1u, t.blocks.size());
    EXPECT_EQ(RowKind::Same, t.rows.back().kind);
}

namespace {

// The rows of a comparison are a correct diff: every line of each side once and in order, and
// Same rows pair lines that are equal.
void expect_valid(const TextComparison& t, const char* what) {
    size_t l = 0, r = 0;
    for (const DiffRow& row : t.rows) {
        if (row.left >= 0) EXPECT_EQ(l++, static_cast<size_t>(row.left)) << what;
        if (row.right >= 0) EXPECT_EQ(r++, static_cast<size_t>(row.right)) << what;
        if (row.kind == RowKind::Same)
            EXPECT_EQ(t.left[static_cast<size_t>(row.left)], t.right[static_cast<size_t>(row.right)]) << what;
    }
    EXPECT_EQ(t.left.size(), l) << what;
    EXPECT_EQ(t.right.size(), r) << what;
}

std::string repeated(int lines, int from = 0) {
    std::string s;
    const char* kinds[] = {"G0 Z5.\n", "G1 X10. Y0\n", "G1 X0 Y10.\n"};  // no line occurs only once
    for (int i = from; i < from + lines; ++i) s += kinds[i % 3];
    return s;
}

}  // namespace

// Long pieces without lines that occur once (nothing anchors them) go to the linear-space diff;
// it finds the same small differences a shortest diff finds.
TEST(Compare, LongPiecesWithoutUniqueLines) {
    struct Case {
        const char* what;
        std::string a, b;
        long changed, removed, added;
        size_t blocks;
    };
    const std::string base = repeated(30000);
    std::string one = base;
    one.replace(one.find("G1 X10. Y0\n", 45000), 11, "M30\n");  // one line changed in the middle
    std::string inserted = base;
    inserted.insert(inserted.find("G0 Z5.\n", 30000), "M1\nM1\nM1\n");
    std::string removed = base;
    removed.erase(removed.find("G0 Z5.\n", 60000), 7 + 11 + 11);  // one whole period of three lines
    std::string two = base;
    two.replace(two.find("G0 Z5.\n", 1000), 7, "G0 Z6.\n");
    two.replace(two.find("G1 X0 Y10.\n", 200000), 11, "G1 X0 Y11.\n");
    const Case cases[] = {
        {"one line changed", base, one, 1, 0, 0, 1},
        {"three lines added", base, inserted, 0, 0, 3, 1},
        {"three lines removed", base, removed, 0, 3, 0, 1},
        {"two places far apart", base, two, 2, 0, 0, 2},
        {"equal", base, base, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TextComparison t = compare_texts(c.a, c.b);
        expect_valid(t, c.what);
        EXPECT_EQ(c.changed, t.changed) << c.what;
        EXPECT_EQ(c.removed, t.removed) << c.what;
        EXPECT_EQ(c.added, t.added) << c.what;
        EXPECT_EQ(c.blocks, t.blocks.size()) << c.what;
    }
    // The unified diff of the changed line: three lines of context, at the right line numbers.
    const std::string u = unified_diff(compare_texts(base, one), "a", "b");
    const long line = static_cast<long>(std::count(one.begin(), one.begin() + static_cast<long>(one.find("M30\n")), '\n')) + 1;
    EXPECT_EQ("--- a\n+++ b\n@@ -" + std::to_string(line - 3) + ",7 +" + std::to_string(line - 3) +
                  ",7 @@\n G1 X10. Y0\n G1 X0 Y10.\n G0 Z5.\n-G1 X10. Y0\n+M30\n G1 X0 Y10.\n G0 Z5.\n G1 X10. Y0\n",
              u.substr(0, u.find("G1 X10. Y0\n", u.find("+M30")) + 11));
}

// Two unrelated long texts that share only a few repeated lines (every tenth "G0 Z5."): the
// shared lines are kept as Same, the rest removed and added, and the result is a correct diff.
TEST(Compare, UnrelatedTextsSharingRepeatedLines) {
    std::string a, b;
    for (int i = 0; i < 50000; ++i) {
        a += i % 10 == 0 ? std::string("G0 Z5.\n") : "G1 X" + std::to_string(i * 7) + " Y1\n";
        b += i % 10 == 0 ? std::string("G0 Z5.\n") : "G1 X" + std::to_string(i * 7) + " Y2\n";
    }
    const TextComparison t = compare_texts(a, b);
    expect_valid(t, "unrelated");
    long same = 0;
    for (const DiffRow& r : t.rows) same += r.kind == RowKind::Same;
    EXPECT_EQ(5000, same);
    EXPECT_EQ(45000, t.changed);
    EXPECT_EQ(5000u, t.blocks.size());
    // The writer in pieces gives the same text as the whole diff.
    std::string pieces;
    size_t calls = 0;
    EXPECT_TRUE(write_unified_diff(t, "a", "b", [&](const char* p, size_t n) {
        pieces.append(p, n);
        ++calls;
        return true;
    }));
    EXPECT_EQ(unified_diff(t, "a", "b"), pieces);
    EXPECT_GT(calls, 1u);
    // A refusing receiver stops the writing.
    EXPECT_FALSE(write_unified_diff(t, "a", "b", [](const char*, size_t) { return false; }));
}
