#pragma once
// The tool's path of a part program, for the preview and `zovdisk plot`.
//
// Rules the interpreter keeps:
// - Lines are cut at '\n'; a line is a block. Words are cut at spaces, tabs and '\r', and
//   inside a word at each address letter ("N10G1X5" is three words). Spaces and tabs between an
//   address letter, its sign and its digits do not change a word ("X 10", "G0Z  0.1", "I -20"
//   are X10, G0 Z0.1, I-20). The highlighter's word classes decide what a whole word is: 'N' and
//   digits is a block number, a word that begins with ';' starts a comment to the end of the
//   line. A ';' inside a word does the same, and "( ... )" is a comment that may span words (an
//   unclosed one runs to the end of the line). A UTF-8 byte-order mark at the start of the text
//   is no word. A '/' at the start of a block (block delete) is read as the controller does with
//   block delete off: the block is read whole.
// - Evaluated: G0 rapid, G1 line, G2/G3 arc clockwise/counter-clockwise (centre by I/J/K as
//   offsets from the start point, or by R: R > 0 the short way, R < 0 the long way; a start
//   equal to the end with I/J/K is a full circle), G80 cancels the motion mode (axis words then
//   move nothing), G17/G18/G19 arc plane XY/ZX/YZ, G90/G91 absolute/incremental, G70/G20 inch
//   and G71/G21 mm, X/Y/Z, F. All of them are modal; the G words of a block take effect for the
//   whole block, wherever they stand in it. Letters are read without regard to case.
//   Non-modal: G4 dwell (X, F or U in seconds; P in seconds when written with a decimal point,
//   else in milliseconds), G92 X/Y/Z names the current position (a coordinate offset, no
//   motion), G10 sets a work offset (no motion; L2 Pn the offset of G54..G59 as given, L20 Pn so
//   that the current position gets the named values), G54..G59 choose a work offset, G28 returns
//   by rapid moves through the named point to the reference point (0 of the machine) of the
//   named axes (all axes when none is named).
// - The drawing is in one fixed frame (that of the start of the program); offsets move what
//   later blocks mean, never what is already drawn.
// - Power-on state: G0, G17, G90, G71, F0, every axis at 0, every offset 0.
// - Every other word is ignored and counted, never an error: M6, T1, S1000, I/J/K/R in a
//   block that is no arc, "%". Lower-case letters are counted as the upper-case word.
// - The path starts at the first position the program names (axes it does not name are 0);
//   the move that gets there is not drawn. Each later move is one segment keeping its line.
// - Arcs are sampled so that no chord is further than `chord_error` from the arc (and no step
//   exceeds 45 degrees), with at most `kMaxArcPoints` points per arc; helical arcs move the third
//   axis linearly. Limits and lengths come from the exact geometry, not from the samples: an
//   arc's bounding box includes its quadrant points.
// - A block the machine would refuse (an axis word that cannot be read, an arc without a centre,
//   a radius too small for the chord, an end point off the circle, a full circle by R) is
//   recorded as a problem with its line; the path goes on from the programmed end point, the
//   refused arc drawn as a straight line. A number beyond what a controller can hold (more than
//   `kMaxValue` mm, or an arc radius beyond it) makes the whole block a problem that is not
//   executed: nothing drawn, nothing changed.
// - The drawing is bounded: after `max_points` points the rest of the program is not drawn,
//   and `truncated_line` names the line where it stopped ("Vorschau gekürzt").
// - Machining time: feed moves at the F in force (a move without F counts no time and is
//   counted), rapid moves at `rapid_rate`, dwells as programmed; acceleration is not modelled.
// - Tools: a T word selects a tool; in a program that has M6 the tool changes at the M6 after it.
//   Each tool is listed once, with the line of its first T word, the comment on that line (or,
//   when it has none, on the line before), and the feed length and time cut with it.
// - Travel limits (optional per axis): every move with a point outside is listed with its line.
// - All output is in millimetres; every number printed is finite and computed.
#include <cstddef>
#include <string>
#include <vector>

namespace zov {

constexpr double kMaxValue = 1e6;          // mm: larger numbers are refused
constexpr size_t kMaxArcPoints = 20000;    // points of one arc at most
constexpr size_t kMaxPathPoints = 4000000; // points of the whole drawing at most (about 160 MB drawn)

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

enum class Motion { Rapid, Line, ArcCW, ArcCCW };

struct PathSegment {
    Motion motion;
    int line;            // line of the text the block stands on, counting from 0
    size_t first, last;  // its points: points[first] (the end of the segment before) .. points[last]
    double feed;         // F in force, mm/min (0 when none was given)
    double length;       // exact length in mm
    bool outside = false;  // a point of it lies outside the travel limits
};

struct PathProblem {
    int line;  // counting from 0
    std::string text;
};

// One tool of the program, in the order of first use.
struct ToolUse {
    std::string tool;     // "T1", as written without spaces, upper case
    std::string comment;  // the comment on the line of its first T word (or the line before), UTF-8
    int line = 0;         // line of its first T word, counting from 0
    double feed_length = 0, feed_time = 0;    // mm, seconds
    double rapid_length = 0, rapid_time = 0;  // mm, seconds
};

// Travel range of one axis; `set` false: no limit.
struct TravelRange {
    bool set = false;
    double lo = 0, hi = 0;
};

// Parses a travel range as the settings hold it: "" (none), "MIN..MAX", "MIN MAX", or one number
// N (0..N, or N..0 when negative). False for anything else (`out` then unchanged).
bool parse_travel(const std::string& text, TravelRange& out);
// The rapid rate setting: a number of mm/min above 0 and at most `kMaxValue`.
bool parse_rapid_rate(const std::string& text, double& out);

// What a setup sheet and `plot --info` report of a program: one struct, filled by the interpreter.
struct ToolpathSummary {
    Vec3 min, max;             // limits (as Toolpath::min/max)
    bool has_motion = false;
    double feed_length = 0, rapid_length = 0;       // mm
    double feed_time = 0, rapid_time = 0, dwell_time = 0;  // seconds
    double time() const { return feed_time + rapid_time + dwell_time; }
    size_t feed_moves_without_f = 0;  // feed moves with F0: no time counted for them
    double rapid_rate = 0;            // mm/min the rapid time was computed with
    std::vector<ToolUse> tools;
    std::vector<PathProblem> outside;  // moves outside the travel limits, with their line
    int truncated_line = -1;           // the drawing stopped here (-1: whole)
};

struct Toolpath {
    std::vector<Vec3> points;  // empty, or points[0] the start point
    std::vector<PathSegment> segments;  // empty without `keep_path`
    size_t moves = 0;                    // segments made (also without `keep_path`)
    Vec3 min, max;            // bounding box of the start point and every move; all 0 without a start point
    double feed_length = 0;   // G1, G2, G3
    double rapid_length = 0;  // G0
    size_t ignored = 0;       // words not evaluated
    std::vector<std::string> ignored_examples;  // the first three different ones, as written
    std::vector<PathProblem> problems;
    ToolpathSummary summary;  // time, tools, limits check
    int truncated_line = -1;  // counting from 0; the drawing stopped at this line (-1: whole)

    bool has_start() const { return !points.empty(); }
    // Index range [first, last) of the segments of one line (segments are in line order).
    void segments_of_line(int line, size_t& first, size_t& last) const;
    // The segment the tool is on, or has just finished, at the end of `line`: the last one
    // whose line is at most `line`; -1 when there is none.
    long segment_at_line(int line) const;
};

struct ToolpathOptions {
    double chord_error = 0.01;  // mm
    double rapid_rate = 5000;   // mm/min, for the machining time
    TravelRange travel[3];      // X Y Z
    size_t max_points = kMaxPathPoints;
    // false: only the facts (limits, lengths, time, tools, problems) are wanted; the path's
    // segments are counted, not kept, and only the last point stays in `points`.
    bool keep_path = true;
};

Toolpath make_toolpath(const char* text, size_t len, const ToolpathOptions& opt = ToolpathOptions());
Toolpath make_toolpath(const std::string& text, const ToolpathOptions& opt = ToolpathOptions());

// ---- texts shown by the preview and printed by `zovdisk plot --info` ----

// "X -10.000…110.000  Y 0.000…50.000  Z -5.000…2.000 mm", or "keine Bewegung".
std::string limits_text(const Toolpath& tp);
// "Vorschubweg 420.000 mm, Eilgangweg 35.355 mm"
std::string lengths_text(const Toolpath& tp);
// "nicht ausgewertet: 12 Wörter, z. B. M6, T1, G54"; "" when every word was evaluated.
std::string ignored_text(const Toolpath& tp);
// "Zeile 14: Radius zu klein für den Bogen" (lines counted from 1).
std::string problem_text(const PathProblem& p);
// "1:02:03" (hours, minutes, seconds, rounded to the second).
std::string duration_text(double seconds);
// "Bearbeitungszeit 0:12:30 (Eilgang 5000 mm/min, ohne Beschleunigung)"
std::string time_text(const Toolpath& tp);
// "T1 Zeile 4 (FRAESER D10): Vorschubweg 120.000 mm, 0:00:36"
std::string tool_text(const ToolUse& t);
// "Vorschau gekürzt bei Zeile 123456"; "" when the drawing is whole.
std::string truncated_text(const Toolpath& tp);

// ---- views: the path drawn in one plane ----

enum class View { XY, XZ, YZ };  // horizontal and vertical axis of the drawing

struct Point2 {
    double x, y;
};
struct Box2 {
    double x0, y0, x1, y1;
};

// The path's points seen in one view, with each segment's bounding box there.
struct Projection {
    View view = View::XY;
    std::vector<Point2> pts;
    std::vector<Box2> boxes;  // per segment
    Box2 limits{0, 0, 0, 0};  // the toolpath's exact limits in this view
};
Projection project(const Toolpath& tp, View view);
const char* view_axis(View v, int which);  // "X", "Y" or "Z" for 0 horizontal, 1 vertical

// Model millimetres to screen pixels: sx = ox + x * scale, sy = oy - y * scale (y up).
struct ViewTransform {
    double scale = 1, ox = 0, oy = 0;
    Point2 to_screen(Point2 p) const { return {ox + p.x * scale, oy - p.y * scale}; }
    Point2 to_model(double sx, double sy) const { return {(sx - ox) / scale, (oy - sy) / scale}; }
    // Shows `box` centred in a w x h area with `margin` pixels around it; a box without extent
    // gets a scale of 10 px/mm (or what fits).
    void fit(const Box2& box, double w, double h, double margin);
    // Zooms by `factor` keeping the model point under (sx, sy) where it is; the scale stays
    // within 1e-4 .. 1e5 px/mm.
    void zoom_at(double sx, double sy, double factor);
    void pan(double dx, double dy) {
        ox += dx;
        oy += dy;
    }
};

// What one repaint strokes: screen polylines of one kind each. Segments outside the w x h
// area are left out; points closer than `min_step` pixels to the last one kept are dropped
// (a segment's end point always stays).
struct ScreenRuns {
    std::vector<float> xy;  // x, y pairs
    struct Run {
        bool rapid;
        size_t begin, end;  // point indices into xy / 2
    };
    std::vector<Run> runs;
    size_t segments_drawn = 0;
    void clear() {
        xy.clear();
        runs.clear();
        segments_drawn = 0;
    }
};
void screen_runs(const Toolpath& tp, const Projection& pr, const ViewTransform& t, double w, double h,
                 ScreenRuns& out, double min_step = 0.5);
// The same for one segment alone (for drawing it highlighted), without thinning out.
void segment_runs(const Toolpath& tp, const Projection& pr, const ViewTransform& t, double w, double h,
                  size_t seg, ScreenRuns& out);

// The segment nearest to screen point (sx, sy) within `tolerance` pixels, or -1.
long hit_segment(const Toolpath& tp, const Projection& pr, const ViewTransform& t, double sx, double sy,
                 double tolerance);

// A round length for a scale bar: 1, 2 or 5 times a power of ten, in mm, drawn between
// about `min_px` and 2.5 * `min_px` pixels at `scale` px/mm.
double scale_bar_length(double scale, double min_px);
// "10 mm", "0.5 mm", "2000 mm"
std::string length_label(double mm);

// ---- SVG ----

// The drawing in one view: viewBox = the limits in mm with a margin (y flipped so that up is up;
// an extent of zero becomes 1 mm around the middle), width and height in mm; feed moves as <path class="feed">,
// rapid moves as <path class="rapid">, the start point as <circle class="start">.
// A margin of 5 % of the larger extent (at least 1 mm) goes around the limits so that edge lines
// and the start point are whole. Moves outside the travel limits are drawn over the path as
// <path class="outside"> (red). With `axes`: the axes through the origin (<path class="axis">,
// named with <text>) and a scale bar with its length (<g class="scale">).
struct SvgOptions {
    bool axes = false;
};
std::string toolpath_svg(const Toolpath& tp, View view, const SvgOptions& opt = SvgOptions());

}  // namespace zov
