/*
 * Reads an NC program text into a 3D path of points and segments with lengths, times, tools and
 * problems, then turns that into German texts, screen polylines and an SVG drawing. make_toolpath
 * hands the lines in order to one Interpreter, whose modal state (motion mode, plane, units,
 * offsets, position, feed, tool) carries over from block to block. A line is first cut into words
 * by scan and then run as a whole by execute. Segments name their points by index, and neighbours
 * share the point between them. project flattens the points without changing the indices, so the
 * drawing and hit functions must get a Projection made from the same Toolpath.
 */
#include "editor/toolpath.h"

#include "app/i18n_mark.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/strutil.h"
#include "editor/syntax.h"

namespace zov {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Also the slack at the travel limits in check_travel and the extent below which fit and the SVG
// count a side as zero, so a change here shifts those too.
constexpr double kSame = 1e-6;        // mm: two positions closer than this are the same point
constexpr double kRadiusTol = 0.01;   // mm: an arc's end may be this far off its circle
// Gives a full circle at least 2 pi / (pi / 4) = 8 pieces, however coarse the chord error asked
// for.
constexpr double kMaxStep = kPi / 4;  // largest angle between two samples of an arc

// An index other than 0 or 1 gives z; callers keep i in 0..2.
double& at(Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
double at(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// '\r' counts as a space: make_toolpath splits at '\n' alone, so a line that ended with CR LF
// still has its CR when it gets here.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return upper_ascii(c); }

// Program text is Latin-1; the texts of this module are UTF-8.
std::string utf8(const char* s, size_t n) { return latin1_to_utf8(s, n); }

// The text (a translated sentence) with each "%s" replaced by the next argument, in order; a
// "%s" without an argument stays as it is.
std::string format(const char* pattern, std::initializer_list<std::string> args) {
    std::string out = pattern;
    size_t at = 0;
    for (const std::string& a : args) {
        at = out.find("%s", at);
        if (at == std::string::npos) break;
        out.replace(at, 2, a);
        // The search goes on behind the inserted text, so a "%s" that comes from the program
        // itself, in a comment for example, is not taken for a placeholder.
        at += a.size();
    }
    return out;
}
// For patterns with one or two "%s". With one, the empty second argument finds no place and is
// dropped; with two and one argument, the second place becomes empty.
std::string format(const char* pattern, const std::string& a, const std::string& b = std::string()) {
    return format(pattern, {a, b});
}

// Fixed-point number, independent of the C locale; "-0.000" becomes "0.000".
std::string fixed(double v, int decimals) {
    // What would round to zero is made zero first, which removes the minus: with 3 decimals the
    // bound is 0.0005, so -0.0004 gives "0.000".
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0;
    // v != v holds for NaN alone, so NaN reads "?" and an infinity keeps its sign.
    if (!std::isfinite(v)) return v != v ? "?" : v < 0 ? "-\xE2\x88\x9E" : "\xE2\x88\x9E";
    // Room for the largest double in fixed notation, which has 309 digits before the point, plus
    // sign, point and a few decimals. If it did not fit, to_chars reports an error and writes
    // nothing beyond the buffer.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "?";
    return std::string(buf, r.ptr);
}

// Like fixed(), trailing zeros (and a trailing point) dropped.
std::string trimmed(double v, int decimals) {
    std::string s = fixed(v, decimals);
    // Zeros are dropped behind a point and nowhere else: "12.5000" becomes "12.5" and "12.0000"
    // becomes "12", but "100" must stay "100".
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A value of exactly half the last place gets through the zero test in fixed(): -0.5 with 0
    // decimals rounds to "-0".
    return s == "-0" ? "0" : s;
}

// The G words the interpreter acts on.
bool known_g(int g) {
    // word() counts a code that is refused here as not evaluated. A code added to this list needs
    // its own branch there too, because the last else there takes whatever is left as G90 or G91.
    switch (g) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 10:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 28:
        case 54:
        case 55:
        case 56:
        case 57:
        case 58:
        case 59:
        case 70:
        case 71:
        case 80:
        case 90:
        case 91:
        case 92:
            return true;
        default:
            return false;
    }
}

// One address word of a line. `text` points into the program text, letter and blanks as written,
// so a Word must not outlive that text. text, len and value have no initial value: test `set`
// before reading them.
struct Word {
    const char* text;
    size_t len;
    double value;
    bool set = false;
    bool point = false;  // written with a decimal point
};

// The evaluated words of one block.
struct Block {
    // -1 means the block does not name that group. When a group is named twice the later word
    // overwrites the earlier. Held are the G numbers themselves, except that G20 and G21 become 70
    // and 71 and wcs is 0..5 for G54..G59.
    int motion = -1, plane = -1, distance = -1, units = -1, nonmodal = -1, wcs = -1;
    Word axis[3];    // X Y Z
    Word offset[3];  // I J K
    Word radius;     // R
    Word feed;       // F
    Word l, p, u;    // L, P, U: only with G10 / G4
    Word tool;       // T
    bool m6 = false;
    std::string refused;  // a number beyond what a controller holds, as written
};

// A program that changes tools with M6 (M06, m6): the T word then only preselects.
bool has_m6(const char* s, size_t n) {
    // Run over the whole text before the first block, because what a T word does depends on
    // whether an M6 comes anywhere later. Zeros after the M are skipped and a further digit rules
    // the match out: M06 and m6 match, M60 and M16 do not.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (s[i] != 'M' && s[i] != 'm') continue;
        if (i > 0 && is_alpha(s[i - 1])) continue;
        size_t p = i + 1;
        while (p < n && s[p] == '0') ++p;
        if (p < n && s[p] == '6' && (p + 1 >= n || !is_digit(s[p + 1]))) return true;
    }
    return false;
}

// The text of a comment, trimmed: "( FRAESER D10 )" -> "FRAESER D10".
std::string trim_comment(const char* s, size_t n) {
    // [b, e) shrinks from both ends and stops when it is empty, so a comment of blanks gives "".
    size_t b = 0, e = n;
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s + b, e - b);
}

// Holds the modal state of the controller and writes what it finds into the Toolpath it was given,
// which must outlive it. Call line() for the lines in order until it returns false, then finish()
// once.
class Interpreter {
  public:
    Interpreter(Toolpath& tp, const ToolpathOptions& opt, bool m6) : tp_(tp), opt_(opt), m6_program_(m6) {}

    // False once the drawing's budget is spent: the caller stops.
    bool line(const char* s, size_t n, int lineno) {
        Block b;
        comment_.clear();
        scan(s, n, lineno, b);
        execute(b, lineno);
        // Set after execute(), which may still need the comment of the line before. A line without
        // a comment clears it, so a comment reaches a tool from the same line or the one directly
        // above, not from further up.
        prev_comment_ = comment_;
        if (tp_.points.size() + dropped_ >= opt_.max_points && tp_.truncated_line < 0)
            tp_.truncated_line = lineno;
        return tp_.truncated_line < 0;
    }

    // Copies the totals into the summary, so it has to run after the last line, also when reading
    // stopped early. Tools, times and travel violations are written to the summary as the blocks
    // are run.
    void finish() {
        ToolpathSummary& s = tp_.summary;
        s.min = tp_.min;
        s.max = tp_.max;
        s.has_motion = tp_.has_start();
        s.feed_length = tp_.feed_length;
        s.rapid_length = tp_.rapid_length;
        s.rapid_rate = opt_.rapid_rate;
        s.truncated_line = tp_.truncated_line;
    }

  private:
    Toolpath& tp_;
    ToolpathOptions opt_;
    bool m6_program_;
    // Changes with moves alone. G92 and the work offsets alter how later axis words are read and
    // leave this position where it is.
    Vec3 pos_;     // in the drawing's frame
    // Added to whichever work offset is active, so it stays in force when the program changes from
    // G54 to G55.
    Vec3 g92_;     // G92 offset
    Vec3 wcs_[6];  // G54..G59
    int active_wcs_ = 0;
    // A program that starts with axis words and no G word therefore moves in rapid.
    int motion_ = 0;  // 0..3, or 80: none
    int plane_ = 17;
    bool incremental_ = false;
    bool inch_ = false;
    // In mm/min, converted when the F word is read, so a later change of units does not alter it.
    // 0 until the first F.
    double feed_ = 0;
    std::string comment_, prev_comment_;
    long tool_ = -1;          // index into summary.tools of the tool cutting
    long pending_tool_ = -1;  // selected by T, waiting for M6
    size_t dropped_ = 0;      // points counted but not kept (without `keep_path`)

    // The drawing's frame coordinate of program coordinate v on axis i.
    double offset(int i) const { return at(g92_, i) + at(wcs_[active_wcs_], i); }

    // Counts each word but keeps at most three different examples, upper-cased and without blanks,
    // so that "m 8" and "M8" are one example.
    void ignore(const char* s, size_t n) {
        ++tp_.ignored;
        if (tp_.ignored_examples.size() >= 3) return;
        std::string w;
        for (size_t i = 0; i < n; ++i)
            if (s[i] != ' ' && s[i] != '\t') w.push_back(upper(s[i]));
        w = utf8(w.data(), w.size());
        if (std::find(tp_.ignored_examples.begin(), tp_.ignored_examples.end(), w) ==
            tp_.ignored_examples.end())
            tp_.ignored_examples.push_back(w);
    }
    // Words absent from the block are passed over, so callers can hand in a whole group of words
    // without testing them first.
    void ignore(const Word& w) {
        if (w.set) ignore(w.text, w.len);
    }
    // Lines are held 0-based here and in the segments; the text functions add 1 when they print
    // them.
    void problem(int line, const std::string& text) { tp_.problems.push_back(PathProblem{line, text}); }

    void note_comment(const char* s, size_t n) {
        // The first comment of a line wins. One of blanks trims to "" and leaves the place to the
        // next.
        if (comment_.empty()) comment_ = trim_comment(s, n);
    }

    // Cuts one line into words and fills the block.
    void scan(const char* s, size_t n, int lineno, Block& b) {
        // Local to the call: a '(' still open at the end of a line ends with that line.
        // Parentheses do not nest, the first ')' closes the comment.
        bool paren = false;
        size_t paren_at = 0;
        size_t i = 0;
        // Block delete: read the block whole.
        while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i < n && s[i] == '/') ++i;
        // A word may start here although the byte before it can be '/', which is no space. The
        // test against `first` below also keeps s[i - 1] from being read at i = 0.
        const size_t first = i;
        while (i < n) {
            const char c = s[i];
            if (paren) {
                if (c == ')') {
                    paren = false;
                    note_comment(s + paren_at, i - paren_at);
                }
                ++i;
                continue;
            }
            if (is_space(c)) {
                ++i;
                continue;
            }
            // For a whole word this is its end; for a word that cannot be read it is the limit up
            // to which it is skipped.
            size_t we = i;  // end of the word that is separated by spaces
            while (we < n && !is_space(s[we])) ++we;
            if (i == first || is_space(s[i - 1])) {
                // A whole word: the highlighter's classes.
                const int k = keyword(s + i, we - i);
                // keyword() is asked at the start of a spaced word and not for the later parts of
                // a run like "N10G1", which go through the address word branch and word().
                if (k == 1) {  // comment to the end of the line
                    note_comment(s + i + 1, n - i - 1);
                    return;
                }
                if (k == 2) {  // block number
                    i = we;
                    continue;
                }
            }
            if (c == ';') {
                note_comment(s + i + 1, n - i - 1);
                return;
            }
            if (c == '(') {
                paren = true;
                paren_at = i + 1;
                ++i;
                continue;
            }
            // An address word: letter, number (spaces and tabs between its parts allowed), then a
            // word boundary.
            size_t p = i + 1;
            // Accepted are for example "G1", "X - 1.5", "X.5" and "X5."; refused are "X", "X." and
            // "X1-2". In "X1Y2" the Y is the boundary that ends the first word, so words need no
            // space between them.
            bool readable = is_alpha(c);
            bool spaced = false, point = false;
            size_t numstart = p;
            if (readable) {
                auto blank = [&](size_t q) {
                    while (q < n && (s[q] == ' ' || s[q] == '\t')) ++q;
                    return q;
                };
                size_t q = blank(p);
                spaced = q != p;
                if (q < n && (s[q] == '+' || s[q] == '-')) {
                    const size_t r = blank(q + 1);
                    spaced = spaced || r != q + 1;
                    q = r;
                }
                // The number starts at its sign, which from_chars has to see; q already stands
                // behind the sign at this point.
                numstart = blank(p);
                bool digits = false;
                while (q < n && is_digit(s[q])) ++q, digits = true;
                if (q < n && s[q] == '.') {
                    ++q;
                    point = true;
                    while (q < n && is_digit(s[q])) ++q, digits = true;
                }
                readable =
                    digits && (q == n || is_space(s[q]) || is_alpha(s[q]) || s[q] == '(' || s[q] == ';');
                // p moves past the number only when the word is good, otherwise it is set afresh
                // below and the rest up to the space or comment is skipped in one go.
                if (readable) p = q;
            }
            if (!readable) {
                // Up to the end of the word (or a comment): one word that cannot be read.
                p = i + 1;
                while (p < we && s[p] != '(' && s[p] != ';') ++p;
                const char L = upper(c);
                // A bad word is a problem if its letter can change the path; with other letters it
                // is just counted as not evaluated. strchr also finds the string's terminator, so
                // is_alpha is needed to keep a zero byte from matching.
                if (std::strchr("GXYZIJKRF", L) && is_alpha(c))
                    problem(lineno,
                            format(_("\"%s\" nicht lesbar"), utf8(s + i, std::min<size_t>(p - i, 40))));
                ignore(s + i, p - i);
                i = p;
                continue;
            }
            double v = 0;
            std::string packed;
            const char* ns = s + numstart;
            const char* ne = s + p;
            // from_chars stops at a blank, so the blanks between sign and digits are taken out
            // first. `packed` is declared outside this block because ns and ne point into it
            // afterwards.
            if (spaced) {
                for (const char* q = ns; q < ne; ++q)
                    if (*q != ' ' && *q != '\t') packed.push_back(*q);
                ns = packed.data();
                ne = ns + packed.size();
            }
            // from_chars reads a minus but not a plus.
            if (*ns == '+') ++ns;
            const auto r = std::from_chars(ns, ne, v);
            // from_chars leaves v untouched when the number is out of range. An infinity in its
            // place makes check_value refuse the block, where a 0 would look like a valid
            // coordinate.
            if (r.ec == std::errc::result_out_of_range) v = (*ns == '-') ? -HUGE_VAL : HUGE_VAL;
            // The word points at the line as written, not at `packed`, so messages and tool names
            // can use it after this pass.
            Word w{s + i, p - i, v, true, point};
            word(b, upper(c), w);
            i = p;
        }
        // A comment that is never closed runs to the end of the line.
        if (paren) note_comment(s + paren_at, n - paren_at);
    }

    // A number an evaluated word may hold.
    void check_value(Block& b, const Word& w) {
        // Called before execute() switches the units, so the block's own G70 or G71 has to be
        // looked up here: "G70 X10" is checked as 254 mm.
        const bool inch = b.units >= 0 ? b.units == 70 : inch_;
        // Written as a negated <= so that a NaN would be refused as well as an infinity. The first
        // bad word of the block is the one named.
        if (b.refused.empty() && !(std::fabs(w.value) * (inch ? 25.4 : 1.0) <= kMaxValue))
            b.refused = utf8(w.text, std::min<size_t>(w.len, 24)) + (w.len > 24 ? "\xE2\x80\xA6" : "");
    }

    void word(Block& b, char letter, const Word& w) {
        switch (letter) {
            case 'G': {
                // G1.5 differs from its rounded value and is not evaluated. The range is tested
                // before the cast to int, which would be undefined for a huge value.
                const double g = std::round(w.value);
                if (g != w.value || g < 0 || g > 99 || !known_g(static_cast<int>(g))) {
                    ignore(w);
                    return;
                }
                const int code = static_cast<int>(g);
                // The branches work by elimination and their order counts: 4 and 10 are gone
                // before `code <= 19`, which leaves 17..19 for the plane, and the final else sees
                // nothing but 90 and 91.
                if (code <= 3 || code == 80)
                    b.motion = code;
                else if (code == 4 || code == 10 || code == 28 || code == 92)
                    b.nonmodal = code;
                else if (code <= 19)
                    b.plane = code;
                else if (code == 20 || code == 70)
                    b.units = 70;
                else if (code == 21 || code == 71)
                    b.units = 71;
                else if (code >= 54 && code <= 59)
                    b.wcs = code - 54;
                else
                    b.distance = code;
                return;
            }
            case 'X':
            case 'Y':
            case 'Z':
                b.axis[letter - 'X'] = w;
                return;
            case 'I':
            case 'J':
            case 'K':
                b.offset[letter - 'I'] = w;
                return;
            case 'R':
                b.radius = w;
                return;
            case 'F':
                b.feed = w;
                return;
            case 'L':
                b.l = w;
                return;
            case 'P':
                b.p = w;
                return;
            case 'U':
                b.u = w;
                return;
            case 'T':
                b.tool = w;
                ignore(w);  // it does not change the path
                return;
            case 'M':
                if (w.value == 6) b.m6 = true;
                ignore(w);
                return;
            case 'N': {
                // A block number inside a word ("N10G1"): the highlighter's rule on the word alone.
                std::string t(1, 'N');
                for (size_t k = 1; k < w.len; ++k)
                    if (w.text[k] != ' ' && w.text[k] != '\t') t.push_back(w.text[k]);
                if (keyword(t.c_str(), t.size()) == 2) return;
                ignore(w);
                return;
            }
            default:
                ignore(w);
        }
    }

    // Uses the current inch_, so it gives the right factor only after execute() has applied the
    // block's units.
    double unit() const { return inch_ ? 25.4 : 1.0; }

    // Finds the tool by its name as written, upper-cased and without blanks: "t 5" and "T5" are
    // one tool, "T05" is another. A tool called again adds to its first entry, which keeps the
    // line and comment of the first call.
    void select_tool(const Word& w, int lineno) {
        std::string name = "T";
        for (size_t k = 1; k < w.len; ++k)
            if (w.text[k] != ' ' && w.text[k] != '\t') name.push_back(upper(w.text[k]));
        name = utf8(name.data(), std::min<size_t>(name.size(), 24));
        std::vector<ToolUse>& tools = tp_.summary.tools;
        long idx = -1;
        for (size_t k = 0; k < tools.size(); ++k)
            if (tools[k].tool == name) idx = static_cast<long>(k);
        if (idx < 0) {
            ToolUse t;
            t.tool = name;
            t.line = lineno;
            // The comment on the T line itself goes first, the one on the line before is the
            // fallback.
            const std::string& c = comment_.empty() ? prev_comment_ : comment_;
            t.comment = utf8(c.data(), std::min<size_t>(c.size(), 200));
            tools.push_back(std::move(t));
            idx = static_cast<long>(tools.size()) - 1;
        }
        // With M6 in the program the choice waits for the M6 word; without one the T word changes
        // the tool at once.
        pending_tool_ = idx;
        if (!m6_program_) tool_ = idx;
    }

    // Runs a block in a fixed order whatever the order of its words: range check, tool, modal
    // codes, one-shot command, feed, move. So "X10 F500 G1" already moves with G1 and F500.
    void execute(Block& b, int lineno) {
        // Numbers a controller cannot hold: the block is refused whole.
        for (const Word& w : b.axis)
            if (w.set) check_value(b, w);
        for (const Word& w : b.offset)
            if (w.set) check_value(b, w);
        for (const Word* w : {&b.radius, &b.feed, &b.p, &b.u, &b.l})
            if (w->set) check_value(b, *w);
        // Leaves before any state is touched, so a refused block changes neither tool, units, mode
        // nor feed.
        if (!b.refused.empty()) {
            // TRANSLATORS: the refused words, then the largest number the controller takes.
            problem(lineno, format(_("Zahl außerhalb des Bereichs der Steuerung: %s (höchstens ±%s)"),
                                   b.refused, trimmed(kMaxValue, 0)));
            return;
        }
        if (b.tool.set) select_tool(b.tool, lineno);
        // Comes after select_tool(), so that "T5 M6" and "M6 T5" in one block both change to T5.
        if (b.m6 && pending_tool_ >= 0) tool_ = pending_tool_;
        // Has to come before the first use of unit(): F, axis words and offsets of this same block
        // are read in the new units.
        if (b.units >= 0) inch_ = b.units == 70;
        if (b.distance >= 0) incremental_ = b.distance == 91;
        if (b.plane >= 0) plane_ = b.plane;
        if (b.motion >= 0) motion_ = b.motion;
        if (b.wcs >= 0) active_wcs_ = b.wcs;

        // A one-shot command takes the axis words for itself (X is a time in G4 and a new reading
        // in G92), so no ordinary move follows. Modal codes in the same block have already taken
        // effect above.
        switch (b.nonmodal) {
            case 4:
                dwell(b);
                return;
            case 10:
                set_work_offset(b, lineno);
                return;
            case 92:
                set_g92(b);
                return;
            case 28:
                if (b.feed.set) feed_ = b.feed.value * unit();
                home(b, lineno);
                return;
            default:
                break;
        }
        for (const Word* w : {&b.l, &b.p, &b.u}) ignore(*w);
        if (b.feed.set) feed_ = b.feed.value * unit();

        const bool arc = motion_ == 2 || motion_ == 3;
        // The pairs are cyclic, XY for G17, ZX for G18 and YZ for G19, so that turning from the
        // first axis to the second is counter-clockwise in each plane. Swapping Z and X for G18
        // would reverse its arcs.
        const int pa = plane_ == 17 ? 0 : plane_ == 18 ? 2 : 1;  // first axis of the arc plane
        const int pb = plane_ == 17 ? 1 : plane_ == 18 ? 0 : 2;  // second axis
        const bool axes = b.axis[0].set || b.axis[1].set || b.axis[2].set;
        const bool centre = b.offset[pa].set || b.offset[pb].set || b.radius.set;
        // A block with just an F or a modal code moves nothing. An arc with a centre but no axis
        // words does move: its target is the position it starts from, which makes a full circle.
        if (motion_ == 80 || (!axes && !(arc && centre))) {
            // No motion mode (G80): axis words move nothing.
            for (const Word& w : b.offset) ignore(w);
            ignore(b.radius);
            return;
        }
        const Vec3 target = target_of(b);
        // Needed although the words were checked one by one: offsets are added to them, and under
        // G91 they add up from block to block.
        if (!in_range(target, lineno)) return;
        // Words that only an arc uses, or that do not belong to this plane, are not evaluated.
        if (!arc) {
            for (const Word& w : b.offset) ignore(w);
            ignore(b.radius);
        } else {
            for (int i = 0; i < 3; ++i)
                if (i != pa && i != pb) ignore(b.offset[i]);
            if (b.radius.set) {  // R wins over I/J/K
                ignore(b.offset[pa]);
                ignore(b.offset[pb]);
            }
        }
        // Where the tool stood before the first move is unknown, so that move only sets the start
        // point and adds no segment, length or time, whatever its motion mode.
        if (!tp_.has_start()) {
            start_at(target, lineno);
            return;
        }
        const Motion m = motion_ == 0   ? Motion::Rapid
                         : motion_ == 1 ? Motion::Line
                         : motion_ == 2 ? Motion::ArcCW
                                        : Motion::ArcCCW;
        // `first` is the point the tool stands on, shared with the segment before. `last` is
        // filled in by finish_segment and the length by the function that draws the move.
        PathSegment seg{m, lineno, tp_.points.size() - 1, 0, feed_, 0};
        if (!arc) {
            straight(target, seg);
        } else if (b.radius.set) {
            arc_by_radius(target, b.radius.value * unit(), pa, pb, seg);
        } else if (b.offset[pa].set || b.offset[pb].set) {
            // I, J and K count from the start point, under G90 as well; one that is missing counts
            // as 0.
            const double ca = at(pos_, pa) + (b.offset[pa].set ? b.offset[pa].value * unit() : 0);
            const double cb = at(pos_, pb) + (b.offset[pb].set ? b.offset[pb].value * unit() : 0);
            arc_by_centre(target, ca, cb, pa, pb, true, seg);
        } else {
            // Also reached when the sole offset given belongs to the axis outside the plane. The
            // straight line keeps the path connected to the next move.
            problem(lineno, _("Bogen ohne Mittelpunkt (I, J, K oder R fehlt)"));
            straight(target, seg);
        }
        // A negative length is arc_by_centre's sign for a refused arc. pos_ is left alone, so the
        // next block starts from the old point.
        if (seg.length < 0) {  // refused and not drawn: the tool stays
            tp_.points.resize(seg.first + 1);
            return;
        }
        finish_segment(seg, target);
    }

    // Where the axis words of the block send the tool, in the drawing's frame.
    Vec3 target_of(const Block& b) const {
        Vec3 target = pos_;
        for (int i = 0; i < 3; ++i) {
            if (!b.axis[i].set) continue;
            const double v = b.axis[i].value * unit();
            // With an active offset of 100, G90 X10 goes to 110; G91 X10 from there goes to 120.
            // The offsets stay out of the incremental case because pos_ already contains them.
            at(target, i) = incremental_ ? at(pos_, i) + v : v + offset(i);
        }
        return target;
    }

    // A position a controller can reach; otherwise the block is a problem and moves nothing.
    bool in_range(const Vec3& p, int lineno) {
        // In this form the test also fails for a NaN.
        if (std::fabs(p.x) <= kMaxValue && std::fabs(p.y) <= kMaxValue && std::fabs(p.z) <= kMaxValue)
            return true;
        problem(lineno, format(_("Position außerhalb des Bereichs der Steuerung (höchstens ±%s mm)"),
                               trimmed(kMaxValue, 0)));
        return false;
    }

    // Sets both limits to the first point, on which grow() then builds.
    void start_at(const Vec3& p, int lineno) {
        tp_.points.push_back(p);
        tp_.min = tp_.max = p;
        pos_ = p;
        // The start point is reached by a move that is not drawn: it is checked all the same.
        PathSegment none{Motion::Rapid, lineno, 0, 0, 0, 0};
        // With last = 0, check_travel looks at point 0 itself instead of the points after `first`.
        check_travel(none);
    }

    // Books a move whose points are already pushed and whose length is set. pos_ is advanced here,
    // so everything measured from the start of the move has to be computed before the call.
    void finish_segment(PathSegment& seg, const Vec3& target) {
        seg.last = tp_.points.size() - 1;
        ToolpathSummary& sum = tp_.summary;
        const bool rapid = seg.motion == Motion::Rapid;
        double t = 0;
        if (rapid) {
            tp_.rapid_length += seg.length;
            if (opt_.rapid_rate > 0) t = seg.length / opt_.rapid_rate * 60;
            sum.rapid_time += t;
        } else {
            tp_.feed_length += seg.length;
            // mm over mm/min gives minutes: 100 mm at F500 take 100 / 500 * 60 = 12 s. Before the
            // first F a move has a length but no time; it is counted so that time_text can say so.
            if (seg.feed > 0)
                t = seg.length / seg.feed * 60;
            else if (seg.length > 0)
                ++sum.feed_moves_without_f;
            sum.feed_time += t;
        }
        // Moves before the first tool go into the totals alone.
        if (tool_ >= 0) {
            ToolUse& u = sum.tools[static_cast<size_t>(tool_)];
            (rapid ? u.rapid_length : u.feed_length) += seg.length;
            (rapid ? u.rapid_time : u.feed_time) += t;
        }
        // Has to come before the branch below, which stores a copy of seg with its `outside` mark
        // or throws the segment's points away.
        check_travel(seg);
        ++tp_.moves;
        if (opt_.keep_path) {
            tp_.segments.push_back(seg);
        } else {
            // Only the facts are wanted: the segment's points are counted, not kept.
            dropped_ += tp_.points.size() - 1;
            // The end point becomes point 0, where the next segment begins; has_start() and the
            // indices work as they do with a kept path.
            tp_.points.front() = tp_.points.back();
            tp_.points.resize(1);
        }
        pos_ = target;
    }

    // Reports a segment once, for the first axis found beyond its travel, then returns. An axis
    // without a range is not checked.
    void check_travel(PathSegment& seg) {
        static const char* const names[3] = {"X", "Y", "Z"};
        for (int i = 0; i < 3; ++i) {
            const TravelRange& r = opt_.travel[i];
            if (!r.set) continue;
            // The first point was checked as the end of the segment before, so the loop starts
            // behind it. last == 0 occurs for the start point alone, which has no segment before
            // it.
            for (size_t k = seg.last == 0 ? 0 : seg.first + 1; k <= seg.last; ++k) {
                const double v = at(tp_.points[k], i);
                // A position on the limit, give or take rounding noise, counts as inside.
                if (v >= r.lo - kSame && v <= r.hi + kSame) continue;
                seg.outside = true;
                const bool low = v < r.lo;
                // TRANSLATORS: axis, position, "<" or ">", the end of the axis' travel.
                tp_.summary.outside.push_back(PathProblem{
                    seg.line, format(_("außerhalb des Verfahrwegs (%s %s %s %s)"),
                                     {names[i], fixed(v, 3), low ? "<" : ">", fixed(low ? r.lo : r.hi, 3)})});
                return;
            }
        }
    }

    // G4: dwell. X, F, U in seconds; P in milliseconds unless written with a decimal point.
    void dwell(const Block& b) {
        // The first of P, X, F and U that is present gives the time: P1500 and P1.5 are both 1.5
        // s, X2 is 2 s. F is a time here; execute() returns before it could become the feed.
        double s = 0;
        if (b.p.set)
            s = b.p.point ? b.p.value : b.p.value / 1000;
        else if (b.axis[0].set)
            s = b.axis[0].value;
        else if (b.feed.set)
            s = b.feed.value;
        else if (b.u.set)
            s = b.u.value;
        if (s > 0) tp_.summary.dwell_time += s;
        for (const Word& w : b.offset) ignore(w);
        ignore(b.radius);
        ignore(b.l);
    }

    // G92: the current position gets the named values.
    void set_g92(const Block& b) {
        for (int i = 0; i < 3; ++i) {
            if (!b.axis[i].set) continue;
            // Solves position = value + G92 offset + work offset for the G92 offset. At position
            // 30 with a work offset of 10, G92 X5 gives 30 - 10 - 5 = 15, and a following X5 leads
            // back to 5 + 15 + 10 = 30.
            at(g92_, i) = at(pos_, i) - at(wcs_[active_wcs_], i) - b.axis[i].value * unit();
        }
        for (const Word* w : {&b.offset[0], &b.offset[1], &b.offset[2], &b.radius, &b.l, &b.p, &b.u})
            ignore(*w);
    }

    // G10 L2 Pn / L20 Pn: work offsets of G54..G59 (P0 the active one). Other G10 forms (tool
    // data) set nothing the drawing uses.
    void set_work_offset(const Block& b, int lineno) {
        (void)lineno;
        const int l = b.l.set ? static_cast<int>(b.l.value) : -1;
        int n = b.p.set ? static_cast<int>(b.p.value) : -1;
        // P counts systems from 1 while active_wcs_ counts from 0, hence the + 1 here and the n -
        // 1 below.
        if (n == 0) n = active_wcs_ + 1;
        if ((l == 2 || l == 20) && n >= 1 && n <= 6) {
            Vec3& o = wcs_[n - 1];
            // Axes not named keep their offset. With L2 the value is the offset; with L20 at
            // position 30 and no G92 offset, X5 gives 30 - 5 = 25, so that the position then reads
            // 5.
            for (int i = 0; i < 3; ++i) {
                if (!b.axis[i].set) continue;
                const double v = b.axis[i].value * unit();
                // L20: the current position is to read v in that system.
                at(o, i) = l == 2 ? v : at(pos_, i) - at(g92_, i) - v;
            }
        }
        for (const Word* w : {&b.offset[0], &b.offset[1], &b.offset[2], &b.radius, &b.u}) ignore(*w);
    }

    // G28: rapid to the named point, then to the reference point of the named axes.
    void home(const Block& b, int lineno) {
        const bool axes = b.axis[0].set || b.axis[1].set || b.axis[2].set;
        for (const Word* w : {&b.offset[0], &b.offset[1], &b.offset[2], &b.radius, &b.l, &b.p, &b.u})
            ignore(*w);
        const Vec3 via = target_of(b);
        if (!in_range(via, lineno)) return;
        // The reference point is drawn at 0 of the drawing's frame, free of any offset. Named axes
        // go there and the others stay at the intermediate point; with no axis named all three go.
        Vec3 ref = via;
        for (int i = 0; i < 3; ++i)
            if (!axes || b.axis[i].set) at(ref, i) = 0;
        // finish_segment() moves pos_ between the two passes, so the second leg is measured from
        // the intermediate point. If the path has no start yet, that point becomes the start and
        // one segment remains.
        for (const Vec3& t : {via, ref}) {
            if (!tp_.has_start()) {
                start_at(t, lineno);
                continue;
            }
            PathSegment seg{Motion::Rapid, lineno, tp_.points.size() - 1, 0, feed_, 0};
            straight(t, seg);
            finish_segment(seg, t);
        }
    }

    void grow(const Vec3& p) {
        tp_.min.x = std::min(tp_.min.x, p.x);
        tp_.min.y = std::min(tp_.min.y, p.y);
        tp_.min.z = std::min(tp_.min.z, p.z);
        tp_.max.x = std::max(tp_.max.x, p.x);
        tp_.max.y = std::max(tp_.max.y, p.y);
        tp_.max.z = std::max(tp_.max.z, p.z);
    }

    // Measures from pos_, which the caller advances afterwards. A move of zero length still gets
    // its point, so a segment has at least two, its first and its last.
    void straight(const Vec3& target, PathSegment& seg) {
        seg.length =
            std::sqrt((target.x - pos_.x) * (target.x - pos_.x) + (target.y - pos_.y) * (target.y - pos_.y) +
                      (target.z - pos_.z) * (target.z - pos_.z));
        tp_.points.push_back(target);
        grow(target);
    }

    // The centre lies on the perpendicular through the middle of the chord, at distance h =
    // sqrt(r^2 - half^2). For a chord of 10 and R13 that is sqrt(169 - 25) = 12.
    void arc_by_radius(const Vec3& target, double r, int pa, int pb, PathSegment& seg) {
        const double da = at(target, pa) - at(pos_, pa);
        const double db = at(target, pb) - at(pos_, pb);
        const double d = std::hypot(da, db);
        // With start and end in one place, R fits endlessly many circles. Leaving here also keeps
        // the divisions by d below from dividing by zero.
        if (d < kSame) {
            problem(seg.line, _("Vollkreis mit R nicht möglich (I, J, K verwenden)"));
            straight(target, seg);
            return;
        }
        const double half = d / 2;
        double h = 0;
        if (std::fabs(r) < half) {
            // A radius up to 0.001 mm short of half the chord is taken as rounding in the program:
            // h stays 0 and the arc becomes a half circle about the middle of the chord.
            if (half - std::fabs(r) > 0.001) {
                problem(seg.line, format(_("Radius zu klein für den Bogen (R %s mm, halbe Sehne %s mm)"),
                                         trimmed(std::fabs(r), 4), trimmed(half, 4)));
                straight(target, seg);
                return;
            }
        } else {
            h = std::sqrt(r * r - half * half);
        }
        // The short arc has its centre left of the chord when counter-clockwise; R < 0 asks for
        // the long arc, whose centre lies on the other side.
        const bool cw = seg.motion == Motion::ArcCW;
        // From (0, 0) to (10, 0) with R13, G3 gets its centre at (5, 12) and G2 at (5, -12); R-13
        // exchanges the two.
        const double side = (cw != (r < 0)) ? -1.0 : 1.0;
        const double ca = at(pos_, pa) + da / 2 - side * h * db / d;
        const double cb = at(pos_, pb) + db / 2 + side * h * da / d;
        // No radius check: this centre is equally far from both ends by construction.
        arc_by_centre(target, ca, cb, pa, pb, false, seg);
    }

    // Samples the arc with angle, radius and third axis all running evenly from start to end. An
    // end off the circle thus gives a slight spiral that still meets the target, and a move of the
    // third axis gives a helix.
    void arc_by_centre(const Vec3& target, double ca, double cb, int pa, int pb, bool check_radius,
                       PathSegment& seg) {
        // The three axis indices add up to 3, so this is the one left over: for G18 it is 3 - 2 -
        // 0 = 1, the Y axis.
        const int pn = 3 - pa - pb;
        const double sa = at(pos_, pa) - ca, sb = at(pos_, pb) - cb;
        const double ea = at(target, pa) - ca, eb = at(target, pb) - cb;
        const double r0 = std::hypot(sa, sb), r1 = std::hypot(ea, eb);
        if (!(std::max(r0, r1) <= kMaxValue)) {
            problem(seg.line, format(_("Radius außerhalb des Bereichs der Steuerung (%s mm)"),
                                     trimmed(std::max(r0, r1), 0)));
            seg.length = -1;  // not drawn
            return;
        }
        // The direction from the centre to the start is undefined here, so there is no angle to
        // begin with.
        if (r0 < kSame) {
            problem(seg.line, _("Mittelpunkt liegt auf dem Startpunkt"));
            straight(target, seg);
            return;
        }
        // Only reported; the arc is drawn all the same.
        if (check_radius && std::fabs(r1 - r0) > kRadiusTol)
            problem(seg.line, format(_("Endpunkt liegt nicht auf dem Kreis (Radius %s / %s mm)"),
                                     trimmed(r0, 4), trimmed(r1, 4)));
        const double t0 = std::atan2(sb, sa);
        // An end point on the centre has no angle of its own and takes the start's, which makes
        // the sweep a full turn.
        const double t1 = r1 < kSame ? t0 : std::atan2(eb, ea);
        const bool cw = seg.motion == Motion::ArcCW;
        // Compares the two plane axes alone, so a full turn with a move of the third axis is a
        // helix and not a zero move.
        const bool full = std::hypot(at(target, pa) - at(pos_, pa), at(target, pb) - at(pos_, pb)) < kSame;
        double sweep = 2 * kPi;
        if (!full) {
            // Brings the angle into (0, 2 pi]. From 90 to 0 degrees, clockwise gives 90, while
            // counter-clockwise gives -90 and so 270.
            double d = cw ? t0 - t1 : t1 - t0;
            while (d <= 0) d += 2 * kPi;
            while (d > 2 * kPi) d -= 2 * kPi;
            sweep = d;
        }
        if (cw) sweep = -sweep;
        const double rmax = std::max(r0, r1);
        double step = kMaxStep;
        // A chord over the angle s leaves its arc by r * (1 - cos(s / 2)); solved for s. With r =
        // 10 and an error of 0.01 the step is about 0.0894 rad, which makes 71 pieces of a full
        // circle. The test keeps the argument of acos above 0.
        if (rmax > opt_.chord_error && opt_.chord_error > 0)
            step = std::min(step, 2 * std::acos(1 - opt_.chord_error / rmax));
        // The small deduction keeps rounding noise from adding a piece: a quotient of 8.0000000001
        // stays 8.
        const double wanted = std::ceil(std::fabs(sweep) / step - 1e-9);
        // Clamped while still a double, since casting a value too large for size_t would be
        // undefined.
        const size_t count = static_cast<size_t>(std::clamp(wanted, 1.0, static_cast<double>(kMaxArcPoints)));
        const double n0 = at(pos_, pn), dn = at(target, pn) - n0;
        Vec3 p;
        // Starts at 1 because the start point is already there. The target is pushed as given
        // below, not computed from the angle, so errors do not add up from arc to arc.
        for (size_t k = 1; k < count; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(count);
            const double th = t0 + sweep * t, r = r0 + (r1 - r0) * t;
            at(p, pa) = ca + r * std::cos(th);
            at(p, pb) = cb + r * std::sin(th);
            at(p, pn) = n0 + dn * t;
            tp_.points.push_back(p);
            grow(p);
        }
        tp_.points.push_back(target);
        grow(target);
        // Quadrant points the arc passes: they bound it, whatever the samples are.
        const double lo = std::min(t0, t0 + sweep), hi = std::max(t0, t0 + sweep);
        // Walks the multiples of 90 degrees within the sweep. An arc from 45 to 135 degrees has
        // its highest point at 90, which the samples may miss. These points widen the limits and
        // are not added to the path.
        for (double q = std::ceil(lo / (kPi / 2)) * (kPi / 2); q <= hi; q += kPi / 2) {
            const double t = (q - t0) / sweep, r = r0 + (r1 - r0) * t;
            at(p, pa) = ca + r * std::cos(q);
            at(p, pb) = cb + r * std::sin(q);
            at(p, pn) = n0 + dn * t;
            grow(p);
        }
        // Mean radius times angle, joined with the third axis as on an unrolled cylinder: a full
        // turn of radius 10 that rises 5 gives sqrt(62.83^2 + 5^2) = 63.03.
        const double planar = 0.5 * (r0 + r1) * std::fabs(sweep);
        seg.length = std::sqrt(planar * planar + dn * dn);
    }
};

}  // namespace

// Lines are numbered from 0 and split at '\n'. A text that ends with a line feed gets no extra
// empty line at its end.
Toolpath make_toolpath(const char* text, size_t len, const ToolpathOptions& opt) {
    Toolpath tp;
    // Most lines make at most one segment and one point: room for them up front, so the vectors
    // are not copied as they grow (within the drawing's budget; pages not used are not touched).
    size_t lines = 1;
    // Just the reservation depends on this count, so it may be too high: "a\nb" counts 3. The test
    // of p ends the loop after the last line feed and also covers a null text.
    for (const char *p = text, *end = text + len; p && p < end; ++lines) {
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (p) ++p;
    }
    if (opt.keep_path) {
        tp.segments.reserve(std::min(lines, opt.max_points));
        // One more than the segments, for the start point, which belongs to no move of its own.
        tp.points.reserve(std::min(lines, opt.max_points) + 1);
    }
    Interpreter in(tp, opt, has_m6(text, len));
    size_t start = 0;
    // A UTF-8 byte-order mark is no word.
    if (len >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) start = 3;
    int line = 0;
    while (start < len) {
        const char* nl = static_cast<const char*>(std::memchr(text + start, '\n', len - start));
        const size_t end = nl ? static_cast<size_t>(nl - text) : len;
        // The budget is spent and the rest of the text stays unread; finish() below still fills
        // the summary with what was found so far.
        if (!in.line(text + start, end - start, line)) break;
        start = end + 1;
        ++line;
    }
    in.finish();
    return tp;
}

Toolpath make_toolpath(const std::string& text, const ToolpathOptions& opt) {
    return make_toolpath(text.data(), text.size(), opt);
}

// Gives the half-open index range [first, last) of the line's segments, empty when the line drew
// nothing. The binary search relies on segments being in line order, which holds because the lines
// are run in order.
void Toolpath::segments_of_line(int line, size_t& first, size_t& last) const {
    auto lo = std::lower_bound(segments.begin(), segments.end(), line,
                               [](const PathSegment& s, int l) { return s.line < l; });
    auto hi =
        std::upper_bound(lo, segments.end(), line, [](int l, const PathSegment& s) { return l < s.line; });
    first = static_cast<size_t>(lo - segments.begin());
    last = static_cast<size_t>(hi - segments.begin());
}

long Toolpath::segment_at_line(int line) const {
    auto hi = std::upper_bound(segments.begin(), segments.end(), line,
                               [](int l, const PathSegment& s) { return l < s.line; });
    return static_cast<long>(hi - segments.begin()) - 1;
}

// ---- texts ----

std::string limits_text(const Toolpath& tp) {
    // Without a start point the limits hold no position of the program.
    if (!tp.has_start()) return _("keine Bewegung");
    const char* names[3] = {"X ", "  Y ", "  Z "};
    std::string out;
    for (int i = 0; i < 3; ++i)
        out += names[i] + fixed(at(tp.min, i), 3) + "\xE2\x80\xA6" + fixed(at(tp.max, i), 3);
    return out + " mm";
}

std::string lengths_text(const Toolpath& tp) {
    // TRANSLATORS: %s are lengths in mm, written with 3 decimals.
    return format(_("Vorschubweg %s mm, Eilgangweg %s mm"), fixed(tp.feed_length, 3),
                  fixed(tp.rapid_length, 3));
}

std::string ignored_text(const Toolpath& tp) {
    // An empty string tells the caller that there is nothing to report, as in truncated_text.
    if (tp.ignored == 0) return "";
    // TRANSLATORS: %s is the count of words of the program the preview did not read.
    std::string out = format(trn("nicht ausgewertet: %s Wort", "nicht ausgewertet: %s Wörter", tp.ignored),
                             std::to_string(tp.ignored));
    for (size_t i = 0; i < tp.ignored_examples.size(); ++i)
        out += (i == 0 ? std::string(_(", z. B. ")) : std::string(", ")) + tp.ignored_examples[i];
    return out;
}

std::string problem_text(const PathProblem& p) {
    // TRANSLATORS: a line number and what is wrong in that line.
    return format(_("Zeile %s: %s"), std::to_string(p.line + 1), p.text);
}

std::string duration_text(double seconds) {
    // This form also turns a NaN into 0.
    if (!(seconds >= 0)) seconds = 0;
    // Beyond a million hours a time says nothing more.
    if (seconds > 3.6e9) return _("mehr als 1000000:00:00");
    // The bound above keeps the value well within a long long. 3725.4 s rounds to 3725 and gives
    // 1:02:05.
    const long long t = std::llround(seconds);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", t / 3600, (t / 60) % 60, t % 60);
    return buf;
}

std::string time_text(const Toolpath& tp) {
    const ToolpathSummary& s = tp.summary;
    // The parenthesis opened here is closed in the return below, so that the note on moves without
    // F stands inside it.
    std::string out = format(_("Bearbeitungszeit %s (Eilgang %s mm/min, ohne Beschleunigung"),
                             duration_text(s.time()), trimmed(s.rapid_rate, 0));
    if (s.feed_moves_without_f)
        out += format(trn("; %s Vorschubsatz ohne F", "; %s Vorschubsätze ohne F", s.feed_moves_without_f),
                      std::to_string(s.feed_moves_without_f));
    return out + ")";
}

std::string tool_text(const ToolUse& t) {
    const std::string line = std::to_string(t.line + 1), feed = fixed(t.feed_length, 3);
    // TRANSLATORS: tool, line, (comment,) feed path, feed time.
    if (t.comment.empty())
        return format(_("%s Zeile %s: Vorschubweg %s mm, %s"),
                      {t.tool, line, feed, duration_text(t.feed_time)});
    return format(_("%s Zeile %s (%s): Vorschubweg %s mm, %s"),
                  {t.tool, line, t.comment, feed, duration_text(t.feed_time)});
}

std::string truncated_text(const Toolpath& tp) {
    if (tp.truncated_line < 0) return "";
    return format(_("Vorschau gekürzt bei Zeile %s"), std::to_string(tp.truncated_line + 1));
}

bool parse_rapid_rate(const std::string& text, double& out) {
    // Blank text leaves the range unset and is refused, as is a negative number, which gives a
    // lower end below 0. `out` is written on success alone.
    TravelRange r;
    // One positive number, as a travel range of one number reads it.
    if (!parse_travel(text, r) || !r.set || r.lo != 0 || !(r.hi > 0)) return false;
    out = r.hi;
    return true;
}

// Reads "400" as 0..400, "-400" as -400..0, and "-10..400", "-10 400" or "-10;400" as both ends.
// Blank text is valid and means no limit. On false `out` stays as it was.
bool parse_travel(const std::string& text, TravelRange& out) {
    std::string t;
    // A comma is a decimal point and so cannot part two numbers: "1,5" is 1.5.
    for (char c : text) t.push_back(c == ',' ? '.' : c);
    size_t b = t.find_first_not_of(" \t"), e = t.find_last_not_of(" \t");
    if (b == std::string::npos) {
        out = TravelRange();
        return true;
    }
    t = t.substr(b, e - b + 1);
    // The number has to fill the whole string, so "400mm" is refused. An empty string fails too,
    // which catches "10.." with its second end left out.
    auto number = [](const std::string& s, double& v) {
        const char* p = s.c_str();
        if (*p == '+') ++p;
        const auto r = std::from_chars(p, s.c_str() + s.size(), v);
        return r.ec == std::errc() && r.ptr == s.c_str() + s.size() && std::fabs(v) <= kMaxValue;
    };
    std::string a = t, z;
    // Looked for before the blanks, because "-10 .. 400" has both and has to split at the dots.
    size_t sep = t.find("..");
    if (sep != std::string::npos) {
        a = t.substr(0, sep), z = t.substr(sep + 2);
    } else if ((sep = t.find_first_of(" \t;")) != std::string::npos) {
        a = t.substr(0, sep), z = t.substr(sep + 1);
    }
    // Clears what is left around the parts, such as the second blank in "10  400" or the blank in
    // "10; 400".
    auto strip = [](std::string& s) {
        const size_t f = s.find_first_not_of(" \t;"), l = s.find_last_not_of(" \t;");
        s = f == std::string::npos ? std::string() : s.substr(f, l - f + 1);
    };
    strip(a);
    strip(z);
    double lo = 0, hi = 0;
    if (sep == std::string::npos) {
        if (!number(a, hi)) return false;
        // The other end is 0, and the exchange keeps lo <= hi for a negative number.
        if (hi < 0) std::swap(lo, hi);
    } else {
        if (!number(a, lo) || !number(z, hi) || lo > hi) return false;
    }
    out.set = true;
    out.lo = lo;
    out.hi = hi;
    return true;
}

// ---- views ----

const char* view_axis(View v, int which) {
    // `which` is 0 for the axis to the right and anything else for the one pointing up; the pairs
    // have to match those in flat().
    switch (v) {
        case View::XY:
            return which == 0 ? "X" : "Y";
        case View::XZ:
            return which == 0 ? "X" : "Z";
        default:
            return which == 0 ? "Y" : "Z";
    }
}

// Drops the axis the view looks along, keeping the two that view_axis names in the same order.
static Point2 flat(const Vec3& p, View v) {
    switch (v) {
        case View::XY:
            return {p.x, p.y};
        case View::XZ:
            return {p.x, p.z};
        default:
            return {p.y, p.z};
    }
}

// pts runs parallel to the path's points and boxes to its segments, so the same indices serve
// both. The limits come from the path and not from pts, because they include the quadrant points
// of arcs, which are not samples.
Projection project(const Toolpath& tp, View view) {
    Projection pr;
    pr.view = view;
    pr.pts.reserve(tp.points.size());
    for (const Vec3& p : tp.points) pr.pts.push_back(flat(p, view));
    pr.boxes.reserve(tp.segments.size());
    for (const PathSegment& s : tp.segments) {
        Box2 b{pr.pts[s.first].x, pr.pts[s.first].y, pr.pts[s.first].x, pr.pts[s.first].y};
        for (size_t k = s.first + 1; k <= s.last; ++k) {
            b.x0 = std::min(b.x0, pr.pts[k].x);
            b.y0 = std::min(b.y0, pr.pts[k].y);
            b.x1 = std::max(b.x1, pr.pts[k].x);
            b.y1 = std::max(b.y1, pr.pts[k].y);
        }
        pr.boxes.push_back(b);
    }
    const Point2 lo = flat(tp.min, view), hi = flat(tp.max, view);
    pr.limits = Box2{lo.x, lo.y, hi.x, hi.y};
    return pr;
}

// Box 0..100 by 0..50 in a window of 420 by 220 with margin 10: the scale is min(400 / 100, 200 /
// 50) = 4, ox = 210 - 50 * 4 = 10 and oy = 110 + 25 * 4 = 210. oy adds where ox subtracts because
// screen y runs downwards.
void ViewTransform::fit(const Box2& box, double w, double h, double margin) {
    const double bw = box.x1 - box.x0, bh = box.y1 - box.y0;
    // At least one pixel, so that a window smaller than its margins does not give a scale of zero
    // or below.
    const double aw = std::max(1.0, w - 2 * margin), ah = std::max(1.0, h - 2 * margin);
    double s = 10;
    // A side without extent cannot set the scale and would mean a division by zero. For a single
    // point the preset value remains.
    if (bw > kSame && bh > kSame)
        s = std::min(aw / bw, ah / bh);
    else if (bw > kSame)
        s = aw / bw;
    else if (bh > kSame)
        s = ah / bh;
    scale = std::clamp(s, 1e-4, 1e5);
    ox = w / 2 - (box.x0 + bw / 2) * scale;
    oy = h / 2 + (box.y0 + bh / 2) * scale;
}

void ViewTransform::zoom_at(double sx, double sy, double factor) {
    // Taken with the old scale, before it changes. The new offsets are then solved so that this
    // model point stays under (sx, sy), also when the scale hits its bound.
    const Point2 m = to_model(sx, sy);
    scale = std::clamp(scale * factor, 1e-4, 1e5);
    ox = sx - m.x * scale;
    oy = sy + m.y * scale;
}

namespace {

// Collects screen polylines: drops points closer than min_step to the last one kept, keeps the
// last point of every run.
class RunBuilder {
  public:
    // Used as begin, add, close; begin closes a run that is still open. A run is recorded by
    // close() alone, so the caller has to close the last one. With min_step 0 no point is dropped.
    RunBuilder(ScreenRuns& out, double min_step) : out_(out), step2_(min_step * min_step) {}
    bool open() const { return open_; }
    bool rapid() const { return rapid_; }
    void begin(bool rapid, Point2 p) {
        close();
        open_ = true;
        rapid_ = rapid;
        // Counted in points, while xy holds two floats for each.
        start_ = out_.xy.size() / 2;
        push(p);
    }
    void add(Point2 p) {
        const double dx = p.x - last_.x, dy = p.y - last_.y;
        if (dx * dx + dy * dy < step2_) {
            // Remembered, not lost: if the run ends here, close() still adds this point, so the
            // line reaches its true end. A later point far enough away takes its place.
            pending_ = p;
            has_pending_ = true;
        } else {
            push(p);
        }
    }
    void close() {
        if (!open_) return;
        if (has_pending_) push(pending_);
        const size_t end = out_.xy.size() / 2;
        // One point makes no line. Its coordinates are taken out again so that xy holds nothing
        // that belongs to no run.
        if (end - start_ >= 2)
            out_.runs.push_back(ScreenRuns::Run{rapid_, start_, end});
        else
            out_.xy.resize(start_ * 2);
        open_ = false;
    }

  private:
    void push(Point2 p) {
        out_.xy.push_back(static_cast<float>(p.x));
        out_.xy.push_back(static_cast<float>(p.y));
        last_ = p;
        has_pending_ = false;
    }
    ScreenRuns& out_;
    double step2_;
    bool open_ = false, rapid_ = false, has_pending_ = false;
    size_t start_ = 0;
    Point2 last_{0, 0}, pending_{0, 0};
};

// Liang-Barsky: clips a..b to the rectangle; false when nothing is left.
bool clip(Point2& a, Point2& b, const Box2& r) {
    // t runs from 0 at a to 1 at b; t0 is where the line enters the rectangle and t1 where it
    // leaves. From x = -10 to 10 against 0..5, t0 = 10 / 20 = 0.5 and t1 = 15 / 20 = 0.75, which
    // leaves 0..5.
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - r.x0, r.x1 - a.x, a.y - r.y0, r.y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        // The line runs parallel to this edge: it lies wholly on one side, and there is nothing to
        // divide by.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the line crosses this edge inwards and so moves the entry, a positive
        // one moves the exit.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // a is overwritten first, but b is computed from the old start.
    const Point2 a0 = a;
    a = {a0.x + t0 * dx, a0.y + t0 * dy};
    b = {a0.x + t1 * dx, a0.y + t1 * dy};
    return true;
}

bool inside(const Point2& p, const Box2& r) {
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

// Touching counts as overlapping. Boxes of zero width or height need this, as a move along one
// axis has such a box.
bool overlaps(const Box2& a, const Box2& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// The screen box of a model box.
Box2 on_screen(const Box2& m, const ViewTransform& t) {
    // The screen's y axis points the other way, so the lower model corner becomes the higher
    // screen value; min and max put the corners in order again.
    const Point2 a = t.to_screen({m.x0, m.y0}), b = t.to_screen({m.x1, m.y1});
    return Box2{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Adds one segment piece by piece and leaves the run open, so that a following segment of the same
// kind continues the same polyline. The caller has to pass the segments in path order and close
// the run where it skips one.
void add_segment(const Toolpath& tp, const Projection& pr, const ViewTransform& t, const Box2& view,
                 const Box2& safe, size_t i, RunBuilder& rb) {
    const PathSegment& s = tp.segments[i];
    const bool rapid = s.motion == Motion::Rapid;
    Point2 a = t.to_screen(pr.pts[s.first]);
    for (size_t k = s.first + 1; k <= s.last; ++k) {
        const Point2 b = t.to_screen(pr.pts[k]);
        // Both ends beyond the same edge of the view: nothing of this piece shows.
        if ((a.x < view.x0 && b.x < view.x0) || (a.x > view.x1 && b.x > view.x1) ||
            (a.y < view.y0 && b.y < view.y0) || (a.y > view.y1 && b.y > view.y1)) {
            // Without the close, the next visible piece would be joined to the last one by a line
            // across the gap.
            rb.close();
            a = b;
            continue;
        }
        if (inside(a, safe) && inside(b, safe)) {
            if (!rb.open() || rb.rapid() != rapid) rb.begin(rapid, a);
            rb.add(b);
        } else {
            // Far outside: clip, so that no coordinate the renderer cannot hold reaches it.
            Point2 ca = a, cb = b;
            if (clip(ca, cb, safe)) {
                // A clipped start is not the point last added, so a new run is needed even when
                // the kind is the same.
                if (!rb.open() || rb.rapid() != rapid || !inside(a, safe)) rb.begin(rapid, ca);
                rb.add(cb);
                // The line was cut before b, so the next piece cannot go on from here.
                if (!inside(b, safe)) rb.close();
            } else {
                rb.close();
            }
        }
        a = b;
    }
}

}  // namespace

void screen_runs(const Toolpath& tp, const Projection& pr, const ViewTransform& t, double w, double h,
                 ScreenRuns& out, double min_step) {
    out.clear();
    RunBuilder rb(out, min_step);
    const double pad = 4;
    const Box2 view{-pad, -pad, w + pad, h + pad};
    const double far = std::max(w, h);
    // Larger than the window by its longer side all round: 800 by 600 gives x from -800 to 1600
    // and y from -800 to 1400. Lines cut at this border have their cut ends well out of sight.
    const Box2 safe{-far, -far, w + far, h + far};
    for (size_t i = 0; i < tp.segments.size(); ++i) {
        // Skips the segment by its box without touching its points. The next one drawn does not
        // begin where the last one ended, hence the close.
        if (!overlaps(on_screen(pr.boxes[i], t), view)) {
            rb.close();
            continue;
        }
        ++out.segments_drawn;
        add_segment(tp, pr, t, view, safe, i, rb);
    }
    rb.close();
}

void segment_runs(const Toolpath& tp, const Projection& pr, const ViewTransform& t, double w, double h,
                  size_t seg, ScreenRuns& out) {
    out.clear();
    // An index beyond the path gives an empty result, so a stale or missing selection draws
    // nothing.
    if (seg >= tp.segments.size()) return;
    RunBuilder rb(out, 0);
    const double pad = 4, far = std::max(w, h);
    add_segment(tp, pr, t, Box2{-pad, -pad, w + pad, h + pad}, Box2{-far, -far, w + far, h + far}, seg, rb);
    rb.close();
    // Taken from the result and not from the call: a segment outside the window counts 0.
    out.segments_drawn = out.runs.empty() ? 0 : 1;
}

long hit_segment(const Toolpath& tp, const Projection& pr, const ViewTransform& t, double sx, double sy,
                 double tolerance) {
    const Point2 m = t.to_model(sx, sy);
    // The comparison is made in model units: 5 pixels at 10 pixels per mm are 0.5 mm. -1 is
    // returned when nothing lies within that distance.
    const double tol = tolerance / t.scale;
    long best = -1;
    double bestd = tol * tol;
    for (size_t i = 0; i < tp.segments.size(); ++i) {
        const Box2& b = pr.boxes[i];
        // The box widened by the tolerance rules out most far segments before their points are
        // looked at.
        if (m.x < b.x0 - tol || m.x > b.x1 + tol || m.y < b.y0 - tol || m.y > b.y1 + tol) continue;
        const PathSegment& s = tp.segments[i];
        for (size_t k = s.first; k < s.last; ++k) {
            const Point2 a = pr.pts[k], c = pr.pts[k + 1];
            const double dx = c.x - a.x, dy = c.y - a.y, l2 = dx * dx + dy * dy;
            // The foot of the perpendicular from m, held between the ends of the piece. A move
            // along the view's depth has zero length here and is treated as a point.
            const double u = l2 > 0 ? std::clamp(((m.x - a.x) * dx + (m.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
            const double px = a.x + u * dx - m.x, py = a.y + u * dy - m.y;
            const double d = px * px + py * py;
            // On a tie the later segment wins: it is drawn on top.
            if (d <= bestd) {
                bestd = d;
                best = static_cast<long>(i);
            }
        }
    }
    return best;
}

// Finds the shortest length of the form 1, 2 or 5 times a power of ten that is at least min_px
// wide. At scale 4 and 100 pixels 25 mm are needed: p starts at 10, 10 and 20 are too short, so 50
// is returned. Both arguments must be above 0.
double scale_bar_length(double scale, double min_px) {
    double p = std::pow(10.0, std::floor(std::log10(min_px / scale)));
    for (;;) {
        for (double f : {1.0, 2.0, 5.0})
            if (f * p * scale >= min_px) return f * p;
        // Reached when even 5 * p is too short: for 70 mm the series goes on from 50 to 100.
        p *= 10;
    }
}

std::string length_label(double mm) { return trimmed(mm, 4) + " mm"; }

// ---- SVG ----

std::string toolpath_svg(const Toolpath& tp, View view, const SvgOptions& opt) {
    // One SVG unit is 1 mm, since the size in mm and the viewBox use the same numbers. SVG's y
    // axis points down, so y is negated wherever it is written. The moves come from tp.segments,
    // so the path has to be made with keep_path.
    const Projection pr = project(tp, view);
    Box2 box = pr.limits;
    // An extent of zero cannot be shown: 1 mm around the middle.
    if (box.x1 - box.x0 < kSame) box.x0 -= 0.5, box.x1 += 0.5;
    if (box.y1 - box.y0 < kSame) box.y0 -= 0.5, box.y1 += 0.5;
    // 0.5 mm for a drawing 250 mm across. Dashes, marks and text are sized as multiples of it, so
    // drawings look alike at any size.
    const double pen = std::max(box.x1 - box.x0, box.y1 - box.y0) / 500;
    // A margin, so that edge lines and the start point's mark are whole.
    const double margin = std::max(1.0, 0.05 * std::max(box.x1 - box.x0, box.y1 - box.y0));
    // Done before w and h are taken, so the size and the viewBox include the margin.
    box.x0 -= margin, box.y0 -= margin, box.x1 += margin, box.y1 += margin;
    const double w = box.x1 - box.x0, h = box.y1 - box.y0;
    auto num = [](double v) { return trimmed(v, 4); };
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The top of the viewBox is -y1, because the highest model y has the smallest SVG y.
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(w) + "mm\" height=\"" + num(h) +
           "mm\" viewBox=\"" + num(box.x0) + " " + num(-box.y1) + " " + num(w) + " " + num(h) + "\">\n";
    out += "<title>Werkzeugweg " + std::string(view_axis(view, 0)) + view_axis(view, 1) + "</title>\n";
    out += "<style>path{fill:none;stroke-linecap:round;stroke-linejoin:round;stroke-width:" + num(pen) +
           "} .feed{stroke:#0000a0} .rapid{stroke:#d05000;stroke-dasharray:" + num(4 * pen) + " " +
           num(3 * pen) + "} .outside{stroke:#dc0000;stroke-width:" + num(2 * pen) +
           "} .start{fill:#00a000} .axis{stroke:#b0b0b0} .scale path{stroke:#505050} "
           "text{font-family:sans-serif;"
           "font-size:" +
           num(8 * pen) + "px;fill:#505050}</style>\n";
    if (opt.axes) {
        // Axes through the origin where it lies in the drawing, named at their positive ends.
        if (0 >= box.y0 && 0 <= box.y1)
            out += "<path class=\"axis\" d=\"M" + num(box.x0) + " 0L" + num(box.x1) + " 0\"/>\n<text x=\"" +
                   num(box.x1 - 8 * pen) + "\" y=\"" + num(-2 * pen) + "\">" + view_axis(view, 0) +
                   "</text>\n";
        if (0 >= box.x0 && 0 <= box.x1)
            out += "<path class=\"axis\" d=\"M0 " + num(-box.y1) + "L0 " + num(-box.y0) + "\"/>\n<text x=\"" +
                   num(2 * pen) + "\" y=\"" + num(-box.y1 + 8 * pen) + "\">" + view_axis(view, 1) +
                   "</text>\n";
    }
    // One <path> per run of moves of the same kind.
    size_t i = 0;
    // The inner loop advances i over the run. It takes at least the segment that set `rapid`, so
    // the outer loop always moves on.
    while (i < tp.segments.size()) {
        const bool rapid = tp.segments[i].motion == Motion::Rapid;
        out += std::string("<path class=\"") + (rapid ? "rapid" : "feed") + "\" d=\"";
        const Point2 s = pr.pts[tp.segments[i].first];
        // Compared as printed: points that agree to 4 decimals count as one.
        std::string last = num(s.x) + " " + num(-s.y);
        out += "M" + last;
        for (; i < tp.segments.size() && (tp.segments[i].motion == Motion::Rapid) == rapid; ++i)
            for (size_t k = tp.segments[i].first + 1; k <= tp.segments[i].last; ++k) {
                // A move along the view's depth adds no point to the drawing.
                std::string p = num(pr.pts[k].x) + " " + num(-pr.pts[k].y);
                if (p == last) continue;
                out += "L" + p;
                last = std::move(p);
            }
        out += "\"/>\n";
    }
    // Moves outside the travel limits, over the path.
    for (const PathSegment& sg : tp.segments) {
        if (!sg.outside) continue;
        // A path of its own for each segment, because marked segments need not follow one another.
        out += "<path class=\"outside\" d=\"M" + num(pr.pts[sg.first].x) + " " + num(-pr.pts[sg.first].y);
        for (size_t k = sg.first + 1; k <= sg.last; ++k)
            out += "L" + num(pr.pts[k].x) + " " + num(-pr.pts[k].y);
        out += "\"/>\n";
    }
    // Without a start point there is no pts[0] to read.
    if (tp.has_start())
        out += "<circle class=\"start\" cx=\"" + num(pr.pts[0].x) + "\" cy=\"" + num(-pr.pts[0].y) +
               "\" r=\"" + num(3 * pen) + "\"/>\n";
    if (opt.axes) {
        // A scale bar of a round length, about a fifth of the width, in the bottom left margin.
        const double len = scale_bar_length(1, w / 5);
        // The bottom edge of the drawing is at -box.y0 in SVG terms; subtracting a third of the
        // margin moves the bar up from it.
        const double x0 = box.x0 + margin / 4, y = -box.y0 - margin / 3;
        out += "<g class=\"scale\"><path d=\"M" + num(x0) + " " + num(y) + "L" + num(x0 + len) + " " +
               num(y) + "M" + num(x0) + " " + num(y - 2 * pen) + "L" + num(x0) + " " + num(y + 2 * pen) +
               "M" + num(x0 + len) + " " + num(y - 2 * pen) + "L" + num(x0 + len) + " " + num(y + 2 * pen) +
               "\"/><text x=\"" + num(x0) + "\" y=\"" + num(y - 3 * pen) + "\">" + length_label(len) +
               "</text></g>\n";
    }
    out += "</svg>\n";
    return out;
}

}  // namespace zov
