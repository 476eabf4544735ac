// The editor's edit history, the byte copy of its text and the replace-all run, each checked
// against the plain way of doing the same on a whole string.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/edithistory.h"
#include "editor/gaptext.h"
#include "editor/textsearch.h"

namespace {

// Applies an edit to a plain string (one byte per character here).
void apply(std::string& text, const zov::TextEdit& e, bool forward) {
    const std::string& gone = forward ? e.removed : e.inserted;
    const std::string& put = forward ? e.inserted : e.removed;
    ASSERT_EQ(text.substr(static_cast<size_t>(e.pos), gone.size()), gone);
    text.replace(static_cast<size_t>(e.pos), gone.size(), put);
}

TEST(EditHistory, UndoAndRedoGiveBackEveryStepInOrder) {
    zov::EditHistory h;
    std::string text = "N10\n";
    std::vector<std::string> states = {text};
    // Steps of one and of several edits (a replacement: delete, then insert).
    const std::vector<std::vector<zov::TextEdit>> steps = {
        {{4, "", "G01"}}, {{7, "", " X5"}}, {{0, "N10", ""}, {0, "", "N20"}}, {{3, "\n", ""}}};
    for (const auto& step : steps) {
        for (const auto& e : step) {
            h.record(e.pos, e.removed, e.inserted);
            apply(text, e, true);
        }
        EXPECT_TRUE(h.close_step());
        states.push_back(text);
    }
    EXPECT_FALSE(h.close_step());  // nothing open: no empty step
    for (size_t i = states.size() - 1; i > 0; --i) {
        const auto* step = h.undo();
        ASSERT_NE(step, nullptr);
        for (auto it = step->rbegin(); it != step->rend(); ++it) apply(text, *it, false);
        EXPECT_EQ(states[i - 1], text);
    }
    EXPECT_EQ(h.undo(), nullptr);
    const auto* step = h.redo();
    ASSERT_NE(step, nullptr);
    for (const auto& e : *step) apply(text, e, true);
    EXPECT_EQ(states[1], text);
    // A new step ends the redo history.
    h.record(0, "", "x");
    h.close_step();
    EXPECT_FALSE(h.can_redo());
    EXPECT_EQ(h.redo(), nullptr);
}

TEST(EditHistory, BoundedInStepsAndBytesKeepingTheNewest) {
    zov::EditHistory h;
    for (int i = 0; i < 600; ++i) {
        h.record(i, "", "a");
        h.close_step();
    }
    EXPECT_EQ(zov::EditHistory::kMaxSteps, h.steps());
    // A step larger than the whole budget is still kept, alone.
    h.record(0, std::string(zov::EditHistory::kMaxBytes, 'x'), "");
    h.close_step();
    EXPECT_EQ(1u, h.steps());
    ASSERT_NE(h.undo(), nullptr);
    // Undo costs what was changed: 100 one-letter steps hold a few kilobytes.
    h.reset();
    for (int i = 0; i < 100; ++i) {
        h.record(500000 + i, "", "a");
        h.close_step();
    }
    EXPECT_LT(h.bytes(), 10000u);
}

TEST(EditHistory, Utf8LengthCountsCharacters) {
    EXPECT_EQ(0, zov::utf8_length(""));
    EXPECT_EQ(3, zov::utf8_length("N\xc3\xa4\n"));
    EXPECT_EQ(2, zov::utf8_length("\xe2\x82\xac"
                                  "a"));
}

TEST(GapText, FollowsRandomEditsLikeAString) {
    std::mt19937 rng(7);
    zov::GapText g;
    std::string ref = "N10 G01\nN20\n";
    g.assign(ref);
    for (int i = 0; i < 3000; ++i) {
        const size_t pos = rng() % (ref.size() + 1);
        if (rng() % 2) {
            const std::string s(rng() % 5 + 1, static_cast<char>('a' + rng() % 26));
            g.insert(pos, s.data(), s.size());
            ref.insert(pos, s);
        } else {
            const size_t n = rng() % 4;
            g.erase(pos, n);
            if (pos < ref.size()) ref.erase(pos, n);
        }
        if (i % 97 == 0) {
            ASSERT_EQ(ref, g.str()) << i;
        }
        ASSERT_EQ(ref.size(), g.size());
    }
    EXPECT_EQ(ref, g.str());
}

// The replace-all loop as the window ran it before: replace the selection when it is the find
// string, search on from behind it (or before it), select the match, until nothing is found.
zov::ReplaceRun naive_run(std::string text, const std::string& s, const std::string& repl, long from, long to,
                          long searchstart, bool cs, bool down, std::string& result) {
    zov::ReplaceRun run;
    run.searchstart = searchstart;
    auto same = [&](long a, long b) {
        if (b - a != static_cast<long>(s.size()) || s.empty()) return false;
        for (size_t i = 0; i < s.size(); ++i) {
            unsigned char x = text[a + i], y = s[i];
            if (!cs) {
                if (x >= 'a' && x <= 'z') x -= 32;
                if (y >= 'a' && y <= 'z') y -= 32;
            }
            if (x != y) return false;
        }
        return true;
    };
    for (;;) {
        if (from != to && same(from, to)) {
            text.replace(static_cast<size_t>(from), s.size(), repl);
            run.at.push_back(from);
            run.searchstart = down ? from + static_cast<long>(repl.size()) - 1 : from;
        }
        run.starts.push_back(run.searchstart);
        const long m = zov::s_search(text, s, run.searchstart, cs, down);
        if (m < 0) break;
        from = m;
        to = m + static_cast<long>(s.size());
    }
    result = text;
    return run;
}

std::string apply_run(std::string text, const zov::ReplaceRun& run, size_t slen, const std::string& repl) {
    for (long at : run.at) text.replace(static_cast<size_t>(at), slen, repl);
    return text;
}

TEST(ReplaceAllRun, SameAsReplacingOneMatchAfterAnother) {
    struct Case {
        std::string text, s, repl;
        long from, to, start;
        bool cs, down;
    };
    std::vector<Case> cases = {
        {"a a\nxa\n", "a", "ba", 0, 1, 0, false, true},  // the replacement holds the find string
        {"ab ab\nab", "ab", "", 6, 8, 6, false, false},  // upwards, replaced by nothing
        {"a a a", "a", "ba", 2, 3, -1, false, false},    // upwards from a selection made by hand
        {"aaa", "aa", "b", 0, 2, 0, true, true},         // overlapping occurrences
        {"aaaa", "aa", "a", 2, 4, 2, true, false},       // upwards, a match reaching into the replacement
        {"G01 g01 G01", "g01", "G02", 0, 3, 0, false, true},  // case folded
        {"G01 g01 G01", "g01", "G02", 4, 7, 4, true, true},   // case kept
        {"xyz", "a", "b", 0, 1, -1, false, true},    // selection is not the find string, nothing found
        {"x a a", "a", "b", 0, 1, -1, false, true},  // selection is not the find string, matches after
    };
    std::mt19937 rng(3);
    // Short find strings over a small alphabet, so matches overlap, reach into the replacement
    // just made (also into several earlier ones) and replacements make new matches.
    for (int i = 0; i < 3000; ++i) {
        std::string t, s, repl;
        const int n = rng() % 40;
        for (int k = 0; k < n; ++k) t += "abA \n"[rng() % 5];
        const int slen = 1 + rng() % 3, rlen = rng() % 5;
        for (int k = 0; k < slen; ++k) s += "aAb"[rng() % (i % 2 ? 2 : 3)];
        for (int k = 0; k < rlen; ++k) repl += "abA"[rng() % 3];
        const long from = t.empty() ? 0 : static_cast<long>(rng() % t.size());
        const long to = std::min<long>(static_cast<long>(t.size()), from + static_cast<long>(s.size()));
        cases.push_back({t, s, repl, from, to, static_cast<long>(rng() % (t.size() + 2)) - 1, rng() % 2 == 0,
                         rng() % 2 == 0});
    }
    for (const Case& c : cases) {
        std::string expect;
        const zov::ReplaceRun want =
            naive_run(c.text, c.s, c.repl, c.from, c.to, c.start, c.cs, c.down, expect);
        const zov::ReplaceRun got = zov::replace_all_run(c.text.data(), c.text.size(), c.s, c.repl, c.from,
                                                         c.to, c.start, c.cs, c.down);
        const std::string what = "'" + c.text + "' '" + c.s + "'->'" + c.repl + "' sel " +
                                 std::to_string(c.from) + "-" + std::to_string(c.to) + " start " +
                                 std::to_string(c.start) + (c.cs ? " cs" : "") + (c.down ? " down" : " up");
        EXPECT_EQ(want.at, got.at) << what;
        EXPECT_EQ(want.starts, got.starts) << what;
        EXPECT_EQ(want.searchstart, got.searchstart) << what;
        EXPECT_EQ(expect, apply_run(c.text, got, c.s.size(), c.repl)) << what;
    }
}

}  // namespace
