// Renumbering block numbers: tables of lines in and out.
#include <gtest/gtest.h>

#include <string>

#include "editor/renumber.h"

using namespace zov;

namespace {

// One row drives one call of renumber(): `in` goes through with the options of the row, and both
// the resulting text and the count must match exactly. `what` is only printed when a check fails.
// `changed` counts lines whose text differs afterwards, so a line that keeps its number does not
// count.
struct Case {
    const char* what;
    RenumberMode mode;
    long long start, step;
    bool targets;
    const char* in;
    const char* out;
    int changed;
};

// Copies the four options a row sets; any other field of RenumberOptions stays at its default.
RenumberOptions opts(const Case& c) {
    RenumberOptions o;
    o.mode = c.mode;
    o.start = c.start;
    o.step = c.step;
    o.targets = c.targets;
    return o;
}

const RenumberMode E = RenumberMode::Existing, A = RenumberMode::All, R = RenumberMode::Remove;

// Numbers in use as jump targets are skipped, not shared. In the row where N30 is a target, N1
// becomes 10 and N3 becomes 20; the next step, 30, is taken, so N4 becomes 40. That makes three
// changed lines out of four. A reference to a number that no line carries reserves it in the same
// way.
const Case kCases[] = {
    {"existing numbers only", E, 10, 10, false, "N5 G01 X5\nG00 Z2\nN7 M30\n",
     "N10 G01 X5\nG00 Z2\nN20 M30\n", 2},
    {"start and step", E, 100, 5, false, "N1 A\nN2 B\nN3 C\n", "N100 A\nN105 B\nN110 C\n", 3},
    {"the rest of a line stays byte for byte", E, 10, 10, false, "  N1\tG01  X5 ;N1 kommentar  \n",
     "  N10\tG01  X5 ;N1 kommentar  \n", 1},
    {"number glued to the next word", E, 10, 10, false, "N1G01X5\n", "N10G01X5\n", 1},
    {"comments and N in a comment stay", A, 10, 10, false, "; N5 Kopf\n;\nN3 G01\n  ; N9\n",
     "; N5 Kopf\n;\nN10 G01\n  ; N9\n", 1},
    {"every line gets a number, empty and % lines none", A, 10, 10, false, "%\nG90\n\n   \nN7 G01\n%\n",
     "%\nN10 G90\n\n   \nN20 G01\n%\n", 2},
    {"lines of comments in parentheses get none, a block with one does", A, 10, 10, false,
     "(N20)\n  (KOPF) (2) ; mehr\r\n(offen\n(A) G1\n", "(N20)\n  (KOPF) (2) ; mehr\r\n(offen\nN10 (A) G1\n", 1},
    {"added numbers take no padding beyond 18 digits", A, 10, 10, false,
     "N00000000000000000000000001 A\nB\n", "N00000000000000000000000010 A\nN20 B\n", 2},
    {"added numbers go after the indent", A, 10, 10, false, "  G01 X1\n", "  N10 G01 X1\n", 1},
    {"not a block number: lower case, N alone, later in line", E, 10, 10, false,
     "n5 G01\nN G01\nG01 N5\nNX\n", "n5 G01\nN G01\nG01 N5\nNX\n", 0},
    {"lower-case and bare N lines are numbered in all mode", A, 10, 10, false, "n5 G01\n", "N10 n5 G01\n", 1},
    {"CR LF line ends are kept", A, 10, 10, false, "N1 G01\r\nG02\r\n\r\n", "N10 G01\r\nN20 G02\r\n\r\n", 2},
    {"leading zeros keep their width, added numbers take it", A, 10, 10, false, "N0001 A\nB\nN7 C\n",
     "N0010 A\nN0020 B\nN30 C\n", 3},
    {"last line without line feed", E, 10, 10, false, "N1 A\nN2 B", "N10 A\nN20 B", 2},
    {"already numbered: nothing changes", E, 10, 10, false, "N10 A\nN20 B\n", "N10 A\nN20 B\n", 0},
    {"remove", R, 0, 0, false, "N10 G01\n  N20\tX5\nN30\nG00\n; N40\n", "G01\n  X5\n\nG00\n; N40\n", 3},
    {"empty text", A, 10, 10, false, "", "", 0},

    // Jump targets.
    {"a target keeps its number and no other line takes it", E, 10, 10, false,
     "N1 G01\nN30 X5\nN3 GOTOB N30\nN4 M30\n", "N10 G01\nN30 X5\nN20 GOTOB N30\nN40 M30\n", 3},
    {"target named without N and with M99 P", E, 10, 10, false, "N1 A\nN2 B\nN3 GOTO 2\nN4 M99 P1\n",
     "N1 A\nN2 B\nN10 GOTO 2\nN20 M99 P1\n", 2},
    {"a dangling reference blocks its number", E, 10, 10, false, "N1 A\nN2 GOTOF N20\nN3 B\n",
     "N10 A\nN30 GOTOF N20\nN40 B\n", 3},
    {"GOTO in a comment is no reference", E, 10, 10, false, "N1 A\nN2 B ;GOTO 1\n", "N10 A\nN20 B ;GOTO 1\n",
     2},
    {"targets on request: renumbered and references rewritten", E, 10, 10, true,
     "N1 G01\nN5 X5\nN6 gotob n5\nN7 IF R1>0 GOTOF N1\n",
     "N10 G01\nN20 X5\nN30 gotob n20\nN40 IF R1>0 GOTOF N10\n", 4},
    {"targets on request: a number two lines carry stays", E, 10, 10, true, "N5 A\nN5 B\nN6 GOTO 5\n",
     "N5 A\nN5 B\nN10 GOTO 5\n", 1},
    {"remove keeps targets", R, 0, 0, true, "N10 A\nN20 GOTOB N10\n", "N10 A\nGOTOB N10\n", 1},
};

// The checks are EXPECT, not ASSERT, so one failing row does not hide the rows after it.
TEST(Renumber, Table) {
    for (const Case& c : kCases) {
        RenumberResult r = renumber(c.in, opts(c));
        EXPECT_TRUE(r.error.empty()) << c.what << ": " << r.error;
        EXPECT_EQ(c.out, r.text) << c.what;
        EXPECT_EQ(c.changed, r.changed) << c.what;
    }
}

TEST(Renumber, KeptWordsAreNamed) {
    RenumberOptions o;
    // References match by value, not by spelling: GOTOB N30 protects the line written N0030, and
    // M99 P1 protects N1. Kept words are listed in line order, spelled as in the text, with line
    // numbers counted from 1.
    RenumberResult r = renumber("N1 A\nN0030 B\nN3 GOTOB N30\nN4 M99 P1\n", o);
    ASSERT_EQ(2u, r.kept.size());
    EXPECT_EQ(1, r.kept[0].line);
    EXPECT_EQ("N1", r.kept[0].word);
    EXPECT_EQ("N0030", r.kept[1].word);
    EXPECT_EQ(2, r.kept[1].line);
    EXPECT_EQ("Nicht geändert (Sprungziele): N1 in Zeile 1, N0030 in Zeile 2.", describe_kept(r.kept));

    // Even with targets renumbered, GOTO 5 cannot be tied to one line when two carry N5. Both
    // lines are therefore kept and marked ambiguous, which changes the wording of the message.
    o.targets = true;
    r = renumber("N5 A\nN5 B\nN6 GOTO 5\n", o);
    ASSERT_EQ(2u, r.kept.size());
    EXPECT_TRUE(r.kept[0].ambiguous);
    EXPECT_NE(std::string::npos, describe_kept(r.kept).find("mehrfach"));

    std::vector<KeptWord> many;
    for (int i = 1; i <= 25; ++i) many.push_back({i, "N" + std::to_string(i), false});
    // With a limit of 20, the first 20 of the 25 words are named and the remaining 5 are only
    // counted.
    EXPECT_NE(std::string::npos, describe_kept(many, 20).find("N20 in Zeile 20 und 5 weitere."));
    EXPECT_EQ("", describe_kept({}));
}

TEST(Renumber, ReferencesCountedAndWidthKept) {
    RenumberOptions o;
    o.targets = true;
    // The bare reference 0001 finds N0001 and is rewritten to 0010, four digits wide like the old
    // one. `references` counts this one rewritten reference, not the lines.
    RenumberResult r = renumber("N0001 A\nN0002 GOTO 0001\n", o);
    EXPECT_EQ("N0010 A\nN0020 GOTO 0010\n", r.text);
    EXPECT_EQ(1, r.references);
    EXPECT_TRUE(r.kept.empty());
}

TEST(Renumber, NumbersThatWouldNotFitChangeNothing) {
    RenumberOptions o;
    // The first two lines would get ...990 and ...995, still 18 digits. The third would get
    // 1000000000000000000, which has 19. One number that does not fit must leave the whole text as
    // it was, including the lines before it.
    o.start = 999999999999999990LL;
    o.step = 5;
    const std::string in = "N1 A\nN2 B\nN3 C\n";
    RenumberResult r = renumber(in, o);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(in, r.text);

    o.start = -1;
    r = renumber(in, o);
    EXPECT_FALSE(r.error.empty());
    // The start is valid again here, so the error can only come from the step of 0.
    o.start = 10;
    o.step = 0;
    r = renumber(in, o);
    EXPECT_FALSE(r.error.empty());
}

TEST(Renumber, LongTextIsLinearAndExact) {
    std::string in, want;
    // The old numbers run 1, 4, 7 and the new ones 10, 20, 30. They never coincide on a line, so
    // all 40,000 lines must count as changed.
    for (int i = 0; i < 40000; ++i) {
        in += "N" + std::to_string(i * 3 + 1) + " G01 X" + std::to_string(i) + "\n";
        want += "N" + std::to_string(10 + i * 10) + " G01 X" + std::to_string(i) + "\n";
    }
    RenumberOptions o;
    RenumberResult r = renumber(in, o);
    EXPECT_EQ(want, r.text);
    EXPECT_EQ(40000, r.changed);
}

}  // namespace
