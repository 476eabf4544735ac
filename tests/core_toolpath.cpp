// The toolpath of part programs: words, modal state, arcs, limits, lengths, views and SVG.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "editor/toolpath.h"
#include "tests/support/deckel_part.h"

using namespace zov;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Expect {
    const char* name;
    const char* program;
    Vec3 start;
    Vec3 end;
    Vec3 min, max;
    double feed, rapid;
    std::vector<int> lines;  // line of each segment
};

Vec3 V(double x, double y, double z = 0) {
    Vec3 v;
    v.x = x, v.y = y, v.z = z;
    return v;
}

void near3(const Vec3& want, const Vec3& got, const char* what, const char* name) {
    EXPECT_NEAR(want.x, got.x, 1e-3) << name << " " << what << " x";
    EXPECT_NEAR(want.y, got.y, 1e-3) << name << " " << what << " y";
    EXPECT_NEAR(want.z, got.z, 1e-3) << name << " " << what << " z";
}

// Largest distance of the sampled polyline of an arc segment from its circle (centre, radius),
// measured at the middle of each chord; and the largest distance of a sample from the circle.
void chord_errors(const Toolpath& tp, size_t seg, Vec3 c, double r, double& chord, double& sample) {
    chord = sample = 0;
    const PathSegment& s = tp.segments[seg];
    for (size_t k = s.first; k <= s.last; ++k) {
        const Vec3& p = tp.points[k];
        sample = std::max(sample, std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r));
        if (k == s.first) continue;
        const Vec3& q = tp.points[k - 1];
        chord = std::max(chord, r - std::hypot((p.x + q.x) / 2 - c.x, (p.y + q.y) / 2 - c.y));
    }
}

}  // namespace

TEST(Toolpath, SmallProgramsGiveTheirPathLimitsAndLengths) {
    const double c10 = 2 * kPi * 10;
    // clang-format off
    const Expect cases[] = {
        // name, program, start, end, min, max, feed length, rapid length, line of each segment
        {"rectangle G90", "G90 G0 X0 Y0\nG1 X100 F200\nY50\nX0\nY0\n",
         V(0, 0), V(0, 0), V(0, 0), V(100, 50), 300, 0, {1, 2, 3, 4}},
        {"rectangle G91", "G0 X0 Y0\nG91 G1 X100 F200\nY50\nX-100\nY-50\n",
         V(0, 0), V(0, 0), V(0, 0), V(100, 50), 300, 0, {1, 2, 3, 4}},
        {"full circle I/J", "G0 X10 Y0\nG2 I-10 J0\n",
         V(10, 0), V(10, 0), V(-10, -10), V(10, 10), c10, 0, {1}},
        {"full circle, end named", "G0 X10 Y0\nG3 X10 Y0 I-10\n",
         V(10, 0), V(10, 0), V(-10, -10), V(10, 10), c10, 0, {1}},
        // Clockwise from the left end passes over the top; counter-clockwise below.
        {"half circle R, G2", "G0 X0 Y0\nG2 X20 Y0 R10\n",
         V(0, 0), V(20, 0), V(0, 0), V(20, 10), 10 * kPi, 0, {1}},
        {"half circle R, G3", "G0 X0 Y0\nG3 X20 Y0 R10\n",
         V(0, 0), V(20, 0), V(0, -10), V(20, 0), 10 * kPi, 0, {1}},
        {"quarter by R > 0, short way", "G0 X0 Y0\nG3 X10 Y10 R10\n",
         V(0, 0), V(10, 10), V(0, 0), V(10, 10), 10 * kPi / 2, 0, {1}},
        {"three quarters by R < 0, long way", "G0 X0 Y0\nG3 X10 Y10 R-10\n",
         V(0, 0), V(10, 10), V(0, -10), V(20, 10), 10 * 3 * kPi / 2, 0, {1}},
        {"modal G1 and G0 carried over", "G1 X0 Y0 F100\nX10\nY10\nG0 X0\nY0\n",
         V(0, 0), V(0, 0), V(0, 0), V(10, 10), 20, 20, {1, 2, 3, 4}},
        // G18: the arc plane is ZX, clockwise seen from +Y.
        {"G18 arc in XZ", "G0 X0 Y0 Z0\nG18 G2 X10 Z0 I5 K0\n",
         V(0, 0, 0), V(10, 0, 0), V(0, 0, -5), V(10, 0, 0), 5 * kPi, 0, {1}},
        {"G19 arc in YZ", "G0 X0 Y0 Z0\nG19 G3 Y10 Z0 J5 K0\n",
         V(0, 0, 0), V(0, 10, 0), V(0, 0, -5), V(0, 10, 0), 5 * kPi, 0, {1}},
        {"inch, then mm", "G70 G0 X0 Y0\nG1 X1 Y2\nG71 X10\n",
         V(0, 0), V(10, 50.8), V(0, 0), V(25.4, 50.8), std::hypot(25.4, 50.8) + 15.4, 0, {1, 2}},
        {"helix", "G0 X10 Y0 Z0\nG3 I-10 Z-5\n",
         V(10, 0, 0), V(10, 0, -5), V(-10, -10, -5), V(10, 10, 0), std::hypot(c10, 5), 0, {1}},
        {"words without spaces, lower case", "N10G0X0Y0\nn20g1x10.5y-2\n",
         V(0, 0), V(10.5, -2), V(0, -2), V(10.5, 0), std::hypot(10.5, 2), 0, {1}},
        // Nothing is drawn before the first position; axes it does not name start at 0.
        {"first position names only Z", "G1 Z5 F100\nX10\n",
         V(0, 0, 5), V(10, 0, 5), V(0, 0, 5), V(10, 0, 5), 10, 0, {1}},
        {"first move incremental", "G91 G0 X5 Y5\nG1 X5\n",
         V(5, 5), V(10, 5), V(5, 5), V(10, 5), 5, 0, {1}},
        {"first move an arc: not drawn", "G2 X10 Y0 I5\nG1 Y3\n",
         V(10, 0), V(10, 3), V(10, 0), V(10, 3), 3, 0, {1}},
        {"comments, block numbers, empty lines",
         "; Kommentar X99\n\nN10 G0 X0 Y0\n(Schruppen X50)\nN20 G1 X5 ; fahren Y9\nN30 G1 Y5 (quer) X2\n"
         "N40 X3;Y8\nN50 (offen X9\n",
         V(0, 0), V(3, 5), V(0, 0), V(5, 5), 5 + std::hypot(3, 5) + 1, 0, {4, 5, 6}},
        {"no move at all", "M3 S1000\nG1\n",
         V(0, 0), V(0, 0), V(0, 0), V(0, 0), 0, 0, {}},
    };
    // clang-format on
    for (const Expect& c : cases) {
        const Toolpath tp = make_toolpath(std::string(c.program));
        ASSERT_EQ(c.lines.size(), tp.segments.size()) << c.name;
        if (!c.lines.empty() || tp.has_start()) {
            ASSERT_TRUE(tp.has_start()) << c.name;
            near3(c.start, tp.points.front(), "start", c.name);
            near3(c.end, tp.points.back(), "end", c.name);
        }
        near3(c.min, tp.min, "min", c.name);
        near3(c.max, tp.max, "max", c.name);
        EXPECT_NEAR(c.feed, tp.feed_length, 1e-3) << c.name;
        EXPECT_NEAR(c.rapid, tp.rapid_length, 1e-3) << c.name;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(c.lines[i], tp.segments[i].line) << c.name << " segment " << i;
            // Segments follow each other without gaps.
            if (i) {
                EXPECT_EQ(tp.segments[i - 1].last, tp.segments[i].first) << c.name;
            }
        }
        EXPECT_TRUE(tp.problems.empty())
            << c.name << ": " << (tp.problems.empty() ? "" : problem_text(tp.problems[0]));
    }
}

TEST(Toolpath, MotionKindsAndFeedAreModal) {
    const Toolpath tp =
        make_toolpath(std::string("G0 X0 Y0\nG1 X10 F250\nY10\nG0 X0\nG2 X0 Y-10 R10 F80\nX0 Y10 R-10\n"));
    ASSERT_EQ(5u, tp.segments.size());
    const Motion want[] = {Motion::Line, Motion::Line, Motion::Rapid, Motion::ArcCW, Motion::ArcCW};
    const double feed[] = {250, 250, 250, 80, 80};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(want[i], tp.segments[i].motion) << i;
        EXPECT_DOUBLE_EQ(feed[i], tp.segments[i].feed) << i;
    }
    // Inch feed is converted as well.
    EXPECT_DOUBLE_EQ(254, make_toolpath(std::string("G70 G1 X0 F10\nX1\n")).segments.at(0).feed);
}

TEST(Toolpath, OtherWordsAreCountedNotFatal) {
    const Toolpath tp = make_toolpath(std::string(
        "%\nO1000\nN10 G54 G0 X0 Y0 T1 M6\nS1000 M3\nG1 X10 F100 M8\nG40 Y10 I5\nG1.5 X5\nG0 X0 R3\n"));
    EXPECT_EQ(4u, tp.segments.size());
    // %, O1000, T1, M6, S1000, M3, M8, G40, I5 (no arc), G1.5, R3 (no arc); G54 is read
    EXPECT_EQ(11u, tp.ignored);
    EXPECT_EQ("nicht ausgewertet: 11 Wörter, z. B. %, O1000, T1", ignored_text(tp));
    EXPECT_TRUE(tp.problems.empty());
    EXPECT_EQ("nicht ausgewertet: 1 Wort, z. B. M6", ignored_text(make_toolpath(std::string("G0 X0 M6\n"))));
    // The same word twice is counted twice and named once.
    EXPECT_EQ("nicht ausgewertet: 2 Wörter, z. B. M6", ignored_text(make_toolpath(std::string("M6\nm6\n"))));
    EXPECT_EQ("", ignored_text(make_toolpath(std::string("G0 X0\n"))));
    // A word that is no Latin-1 ASCII is shown as the character it is.
    EXPECT_EQ(
        "nicht ausgewertet: 1 Wort, z. B. \xC3\x84"
        "1",
        ignored_text(make_toolpath(std::string("\xC4"
                                               "1\n"))));
}

TEST(Toolpath, BlocksTheMachineWouldRefuseAreProblemsWithTheirLine) {
    struct Case {
        const char* program;
        const char* problem;
    } cases[] = {
        {"G0 X0 Y0\nG1 X10,5\n", "Zeile 2: \"X10,5\" nicht lesbar"},
        {"G0 X0 Y0\nG1 X=R1\n", "Zeile 2: \"X=R1\" nicht lesbar"},
        {"G0 X0 Y0\nG2 X30 Y0 R10\n", "Zeile 2: Radius zu klein für den Bogen (R 10 mm, halbe Sehne 15 mm)"},
        {"G0 X0 Y0\nG2 X0 Y0 R10\n", "Zeile 2: Vollkreis mit R nicht möglich (I, J, K verwenden)"},
        {"G0 X0 Y0\n\nG2 X10 Y0\n", "Zeile 3: Bogen ohne Mittelpunkt (I, J, K oder R fehlt)"},
        {"G0 X0 Y0\nG2 X10 Y0 I6\n", "Zeile 2: Endpunkt liegt nicht auf dem Kreis (Radius 6 / 4 mm)"},
    };
    for (const Case& c : cases) {
        const Toolpath tp = make_toolpath(std::string(c.program));
        ASSERT_EQ(1u, tp.problems.size()) << c.program;
        EXPECT_EQ(c.problem, problem_text(tp.problems[0]));
        // The path goes on from the programmed end point.
        ASSERT_TRUE(tp.has_start());
    }
    // A refused arc is drawn as a straight line to its end point.
    const Toolpath tp = make_toolpath(std::string("G0 X0 Y0\nG2 X30 Y0 R10\n"));
    ASSERT_EQ(1u, tp.segments.size());
    EXPECT_EQ(1u, tp.segments[0].last - tp.segments[0].first);
    EXPECT_NEAR(30, tp.feed_length, 1e-9);
    // An end point off by rounding is no problem.
    EXPECT_TRUE(make_toolpath(std::string("G0 X0 Y0\nG2 X10.001 Y0 I5\n")).problems.empty());
}

TEST(Toolpath, ArcsAreSampledToTheChordError) {
    for (double r : {0.5, 10.0, 500.0})
        for (double e : {0.01, 0.001}) {
            ToolpathOptions opt;
            opt.chord_error = e;
            const std::string rs = std::to_string(r);
            const Toolpath tp = make_toolpath("G0 X" + rs + " Y0\nG3 I-" + rs + "\n", opt);
            ASSERT_EQ(1u, tp.segments.size());
            double chord = 0, sample = 0;
            chord_errors(tp, 0, V(0, 0), r, chord, sample);
            EXPECT_LE(chord, e + 1e-9) << r << " " << e;
            EXPECT_LT(sample, 1e-9) << r << " " << e;
            // Not many more samples than the error needs: a fixed count would fail one of these.
            const size_t n = tp.segments[0].last - tp.segments[0].first;
            const double needed = std::max(8.0, 2 * kPi / (2 * std::acos(1 - e / r)));
            EXPECT_LE(static_cast<double>(n), needed + 1) << r << " " << e;
        }
}

TEST(Toolpath, LimitsOfAKnownPart) {
    const Toolpath tp = make_toolpath(std::string(testparts::kDeckel));
    EXPECT_TRUE(tp.problems.empty());
    EXPECT_EQ(16u, tp.segments.size());  // N40 to N190
    near3(V(-10, 0, -10), tp.min, "min", "part");
    near3(V(80, 70, 50), tp.max, "max", "part");
    EXPECT_NEAR(258 + 20 * kPi, tp.feed_length, 1e-3);
    EXPECT_NEAR(68 + std::sqrt(2225.0), tp.rapid_length, 1e-3);
    EXPECT_EQ("X -10.000…80.000  Y 0.000…70.000  Z -10.000…50.000 mm", limits_text(tp));
    EXPECT_EQ("Vorschubweg 320.832 mm, Eilgangweg 115.170 mm", lengths_text(tp));
    EXPECT_EQ("nicht ausgewertet: 8 Wörter, z. B. %, O0815, T1", ignored_text(tp));
    // The line of each segment, and the segment at a line.
    size_t first = 0, last = 0;
    tp.segments_of_line(10, first, last);  // N90
    ASSERT_EQ(1u, last - first);
    EXPECT_EQ(Motion::ArcCW, tp.segments[first].motion);
    EXPECT_EQ(first, static_cast<size_t>(tp.segment_at_line(10)));
    EXPECT_EQ(-1, tp.segment_at_line(4));                                          // N30, the start point
    EXPECT_EQ(static_cast<long>(tp.segments.size()) - 1, tp.segment_at_line(21));  // after the last move
}

TEST(ToolpathView, FitZoomPanAndHit) {
    const Toolpath tp = make_toolpath(std::string("G0 X0 Y0\nG1 X100 F200\nY50\nX0\nY0\nG0 X50 Y25\n"));
    const Projection pr = project(tp, View::XY);
    ViewTransform t;
    t.fit(pr.limits, 520, 320, 10);
    EXPECT_DOUBLE_EQ(5, t.scale);  // 500 / 100 and 300 / 50: the width decides
    const Point2 lo = t.to_screen({0, 0}), hi = t.to_screen({100, 50});
    EXPECT_DOUBLE_EQ(10, lo.x);
    EXPECT_DOUBLE_EQ(285, lo.y);  // y points up: the bottom edge is lower on the screen
    EXPECT_DOUBLE_EQ(510, hi.x);
    EXPECT_DOUBLE_EQ(35, hi.y);
    // Zooming keeps the model point under the mouse.
    t.zoom_at(200, 100, 2.5);
    const Point2 back = t.to_screen(t.to_model(200, 100));
    EXPECT_NEAR(200, back.x, 1e-9);
    EXPECT_NEAR(100, back.y, 1e-9);
    t.fit(pr.limits, 520, 320, 10);
    // A click on the right edge (line 2 of the text) finds its segment; beside it nothing.
    const Point2 right = t.to_screen({100, 20});
    EXPECT_EQ(1, hit_segment(tp, pr, t, right.x + 3, right.y, 4));
    EXPECT_EQ(2, tp.segments[1].line);
    EXPECT_EQ(-1, hit_segment(tp, pr, t, right.x + 8, right.y, 4));
    // The diagonal rapid move through the middle.
    const Point2 mid = t.to_screen({25, 12.5});
    EXPECT_EQ(4, hit_segment(tp, pr, t, mid.x, mid.y, 4));
    // After panning the same model point is found at its new place.
    t.pan(30, -20);
    EXPECT_EQ(1, hit_segment(tp, pr, t, right.x + 30, right.y - 20, 4));
    // The other views.
    const Toolpath z = make_toolpath(std::string("G0 X0 Y0 Z10\nG1 Z-5\nX20 Y30\n"));
    const Projection xz = project(z, View::XZ), yz = project(z, View::YZ);
    EXPECT_DOUBLE_EQ(20, xz.limits.x1);
    EXPECT_DOUBLE_EQ(-5, xz.limits.y0);
    EXPECT_DOUBLE_EQ(30, yz.limits.x1);
    EXPECT_DOUBLE_EQ(10, yz.limits.y1);
    EXPECT_STREQ("Y", view_axis(View::YZ, 0));
}

TEST(ToolpathView, ScreenRunsCullDecimateAndClip) {
    // 2000 tiny zigzag moves (0.01 mm) then one long rapid move.
    std::string prog = "G0 X0 Y0\nG1 F100\n";
    for (int i = 1; i <= 2000; ++i)
        prog += "X" + std::to_string(i * 0.01) + " Y" + (i % 2 ? "0.01" : "0") + "\n";
    prog += "G0 X100 Y0\n";
    const Toolpath tp = make_toolpath(prog);
    const Projection pr = project(tp, View::XY);
    ViewTransform t;
    t.fit(pr.limits, 800, 600, 10);
    ScreenRuns runs;
    screen_runs(tp, pr, t, 800, 600, runs);
    ASSERT_EQ(2u, runs.runs.size());
    EXPECT_FALSE(runs.runs[0].rapid);
    EXPECT_TRUE(runs.runs[1].rapid);
    // The zigzag is 20 mm at 7.8 px/mm: about 160 px, far fewer points than its 2001.
    EXPECT_LT(runs.runs[0].end - runs.runs[0].begin, 400u);
    // The last point of each run is where the path ends.
    const size_t e = runs.runs[0].end - 1;
    const Point2 zig = t.to_screen({20, 0});
    EXPECT_NEAR(zig.x, runs.xy[2 * e], 1e-3);
    const size_t r = runs.runs[1].end - 1;
    EXPECT_NEAR(t.to_screen({100, 0}).x, runs.xy[2 * r], 1e-3);

    // Zoomed far into the middle of the long rapid move: only it shows, clipped to sane coordinates.
    ViewTransform z;
    z.scale = 1e5;
    z.ox = 400 - 60 * z.scale;
    z.oy = 300;
    screen_runs(tp, pr, z, 800, 600, runs);
    ASSERT_EQ(1u, runs.runs.size());
    EXPECT_EQ(1u, runs.segments_drawn);
    for (float v : runs.xy) {
        EXPECT_GE(v, -800.5f);
        EXPECT_LE(v, 1600.5f);
    }
    // Panned away from everything: nothing to draw.
    z.pan(0, 5000);
    screen_runs(tp, pr, z, 800, 600, runs);
    EXPECT_TRUE(runs.runs.empty());
}

TEST(ToolpathView, ScaleBarLengthsAreRound) {
    EXPECT_DOUBLE_EQ(20, scale_bar_length(5, 80));     // 20 mm = 100 px
    EXPECT_DOUBLE_EQ(0.5, scale_bar_length(200, 80));  // 0.5 mm = 100 px
    EXPECT_DOUBLE_EQ(1000, scale_bar_length(0.1, 80));
    EXPECT_EQ("0.5 mm", length_label(0.5));
    EXPECT_EQ("1000 mm", length_label(1000));
}

TEST(ToolpathSvg, RectangleHasItsLimitsAsViewBox) {
    const Toolpath tp = make_toolpath(std::string("G0 X0 Y0\nG1 X100 F200\nY50\nX0\nY0\nG0 Z10\n"));
    const std::string svg = toolpath_svg(tp, View::XY);
    // The limits with a margin of 5 % around them.
    EXPECT_NE(std::string::npos, svg.find("viewBox=\"-5 -55 110 60\"")) << svg;
    EXPECT_NE(std::string::npos, svg.find("width=\"110mm\" height=\"60mm\""));
    EXPECT_NE(std::string::npos, svg.find("<path class=\"feed\" d=\"M0 0L100 0L100 -50L0 -50L0 0\"/>"))
        << svg;
    EXPECT_NE(std::string::npos, svg.find("<path class=\"rapid\""));
    EXPECT_NE(std::string::npos, svg.find("<circle class=\"start\" cx=\"0\" cy=\"0\""));
    // Side view: X across, Z up; the rectangle is a line at Z 0 and the rapid move rises to 10.
    const std::string xz = toolpath_svg(tp, View::XZ);
    EXPECT_NE(std::string::npos, xz.find("viewBox=\"-5 -15 110 20\"")) << xz;
    // A view without extent in one direction still shows: 1 mm around the middle (and at least
    // 1 mm of margin).
    const std::string flat = toolpath_svg(make_toolpath(std::string("G0 X0 Y0\nG1 X10\n")), View::XY);
    EXPECT_NE(std::string::npos, flat.find("viewBox=\"-1 -1.5 12 3\"")) << flat;
    // Well-formed enough for any reader: every element closed, one root.
    EXPECT_EQ(0u, svg.find("<?xml"));
    EXPECT_NE(std::string::npos, svg.rfind("</svg>\n"));
}

// What CAM systems and controllers write every day, each read as the controller reads it.
TEST(Toolpath, ConstructsOfCamOutputAreReadAsTheControllerReadsThem) {
    struct Case {
        const char* name;
        const char* program;
        Vec3 end;
        double feed, rapid;
        std::vector<Motion> motions;
    };
    const Motion R = Motion::Rapid, L = Motion::Line, CCW = Motion::ArcCCW;
    // clang-format off
    const Case cases[] = {
        {"space between letter and number", "G0 X0 Y0\nG1 X 10 F100\n", V(10, 0), 10, 0, {L}},
        {"spaces and a tab inside words", "G0X0Y0Z5\nG0Z  0.1000\nG1\tX\t-5 F 100\n", V(-5, 0, 0.1), 5, 4.9, {R, L}},
        {"sign apart from the digits", "G0 X20 Y0\nG3 I -20\n", V(20, 0), 2 * kPi * 20, 0, {CCW}},
        {"G92 sets an offset, no motion", "G0 X10 Y10\nG92 X42.2 Y49.95\nG1 X52.2 F100\n", V(20, 10), 10, 0, {L}},
        {"G10 L2 sets a work offset, no motion", "G0 X0 Y0\nG10 L2 P2 X0 Y-101.6\nG1 X10 F100\n", V(10, 0), 10, 0, {L}},
        {"G55 then uses it", "G0 X0 Y0\nG10 L2 P2 X5 Y-100\nG55 G0 X0 Y0\n", V(5, -100), 0, std::hypot(5, 100), {R}},
        {"G28 returns by rapid through the named point", "G0 X0 Y0 Z0\nG1 X50 Y20 F100\nG28 Z10\nX60\n",
         V(60, 20, 0), std::hypot(50, 20) + 10, 20, {L, R, R, L}},
        {"G91 G28 Z0 at the end", "G0 X0 Y0 Z5\nG1 Z-1 F100\nG91 G28 Z0\n", V(0, 0, 0), 6, 1, {L, R, R}},
        {"G80 cancels the motion mode", "G0 X0 Y0\nG3 X10 Y0 I5\nG80 X20\nY5\n", V(10, 0), 5 * kPi, 0, {CCW}},
        {"block delete: the block read whole", "G0 X0 Y0\n/G1 X5 F100\nX10\n", V(10, 0), 10, 0, {L, L}},
        {"G20 inch, G21 mm", "G20 G0 X0 Y0\nG1 X1 F10\nG21 X10\n", V(10, 0), 25.4 + 15.4, 0, {L, L}},
        {"byte-order mark", "\xEF\xBB\xBFG0 X0 Y0\nG1 X5 F100\n", V(5, 0), 5, 0, {L}},
        {"dwell moves nothing", "G0 X0 Y0\nG4 X2\nG4 P500\nG1 X5 F100\n", V(5, 0), 5, 0, {L}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Toolpath tp = make_toolpath(std::string(c.program));
        EXPECT_TRUE(tp.problems.empty()) << c.name << ": " << (tp.problems.empty() ? "" : problem_text(tp.problems[0]));
        EXPECT_EQ(0u, tp.ignored) << c.name << ": " << ignored_text(tp);
        ASSERT_EQ(c.motions.size(), tp.segments.size()) << c.name;
        for (size_t i = 0; i < c.motions.size(); ++i) EXPECT_EQ(c.motions[i], tp.segments[i].motion) << c.name << " " << i;
        ASSERT_TRUE(tp.has_start()) << c.name;
        near3(c.end, tp.points.back(), "end", c.name);
        EXPECT_NEAR(c.feed, tp.feed_length, 1e-3) << c.name;
        EXPECT_NEAR(c.rapid, tp.rapid_length, 1e-3) << c.name;
    }
}

// Numbers a controller cannot hold are refused blocks, named and not drawn; nothing unbounded.
TEST(Toolpath, NumbersBeyondTheControllerAreRefusedAndTheDrawingIsBounded) {
    // A long number is named by its first 24 characters.
    const std::string kLongR =
        "Zeile 2: Zahl außerhalb des Bereichs der Steuerung: R1" + std::string(22, '0') + "… (höchstens ±1000000)";
    const std::string kLongX =
        "Zeile 2: Zahl außerhalb des Bereichs der Steuerung: X1" + std::string(22, '0') + "… (höchstens ±1000000)";
    struct Case {
        std::string program;
        const char* problem;
    };
    const Case cases[] = {
        {"G0 X0 Y0\nG2 X1 Y0 R1" + std::string(308, '0') + "\n", kLongR.c_str()},
        {"G0 X0 Y0\nG2 X1 Y0 R1" + std::string(400, '0') + "\n", kLongR.c_str()},
        {"G0 X0 Y0\nG2 X0 Y0 I10000000000000 J0\n", "Zeile 2: Zahl außerhalb des Bereichs der Steuerung: I10000000000000 (höchstens ±1000000)"},
        {"G0 X0 Y0\nG2 X0.001 Y0 R100000000000000000000\n",
         "Zeile 2: Zahl außerhalb des Bereichs der Steuerung: R100000000000000000000 (höchstens ±1000000)"},
        {"G0 X0 Y0\nG2 X1 Y0 R140000000000\n", "Zeile 2: Zahl außerhalb des Bereichs der Steuerung: R140000000000 (höchstens ±1000000)"},
        {"G0 X0 Y0\nG1 X1" + std::string(60, '0') + " F100\n", kLongX.c_str()},
        {"G0 X0 Y0\nG20 G1 X50000 F100\n", "Zeile 2: Zahl außerhalb des Bereichs der Steuerung: X50000 (höchstens ±1000000)"},
        {"G0 X0 Y0\nG91 G1 X900000 F100\nX900000\n", "Zeile 3: Position außerhalb des Bereichs der Steuerung (höchstens ±1000000 mm)"},
        {"G0 X0 Y0\nG2 X0 Y0 I900000 J900000\n", "Zeile 2: Radius außerhalb des Bereichs der Steuerung (1272792 mm)"},
    };
    for (const Case& c : cases) {
        const Toolpath tp = make_toolpath(c.program);
        ASSERT_EQ(1u, tp.problems.size()) << c.program.substr(0, 40);
        EXPECT_EQ(c.problem, problem_text(tp.problems[0]));
        // The refused block draws nothing and moves nothing.
        EXPECT_LE(tp.points.size(), 2u) << c.problem;
        const std::string svg = toolpath_svg(tp, View::XY);
        EXPECT_LT(svg.size(), 2000u) << c.problem;
        for (const std::string& text : {svg, limits_text(tp), lengths_text(tp), time_text(tp)}) {
            EXPECT_EQ(std::string::npos, text.find('\0')) << c.problem;
            EXPECT_EQ(std::string::npos, text.find("inf")) << c.problem;
            EXPECT_EQ(std::string::npos, text.find("nan")) << c.problem;
        }
    }
    // The segments of one arc are bounded by the chord rule and a cap.
    ToolpathOptions fine;
    fine.chord_error = 1e-9;
    const Toolpath big = make_toolpath(std::string("G0 X900000 Y0\nG2 I-900000\n"), fine);
    ASSERT_EQ(1u, big.segments.size());
    EXPECT_LE(big.segments[0].last - big.segments[0].first, kMaxArcPoints);
    // The whole drawing is bounded: then it says where it stopped.
    std::string circles = "G0 X10 Y0\n";
    for (int i = 0; i < 2000; ++i) circles += "G2 I-10\n";
    ToolpathOptions small;
    small.max_points = 10000;
    const Toolpath cut = make_toolpath(circles, small);
    EXPECT_LE(cut.points.size(), small.max_points + kMaxArcPoints);
    ASSERT_GE(cut.truncated_line, 1);
    EXPECT_LT(cut.truncated_line, 2000);
    EXPECT_EQ("Vorschau gekürzt bei Zeile " + std::to_string(cut.truncated_line + 1), truncated_text(cut));
    EXPECT_EQ(static_cast<size_t>(cut.truncated_line), cut.segments.size());
    EXPECT_EQ("", truncated_text(make_toolpath(std::string("G0 X1\n"))));
}

// Machining time and tools of programs whose times were worked out by hand.
TEST(Toolpath, MachiningTimeAndToolsAgreeWithTheHandCalculation) {
    // T1: rapid 100 mm (1.2 s at 5000), feed 200 mm at F100 (120 s), dwell 2 s + 0.5 s;
    // T2: feed 60 mm at F600 (6 s), a full circle of r 10 at F 62.83185 (60 s), rapid 50 mm (0.6 s).
    const std::string prog =
        "%\n"
        "(SCHAFTFRAESER D10)\n"
        "N10 T1 M6\n"
        "N20 G0 X0 Y0 Z0\n"
        "N30 G0 X100\n"
        "N40 G1 Y200 F100\n"
        "N50 G4 X2\n"
        "N60 G4 P500\n"
        "N70 T2 M6 (BOHRER D5)\n"
        "N80 G1 Y140 F600\n"
        "N90 G2 I-10 F62.831853\n"
        "N100 G0 Y190\n"
        "N110 M30\n";
    const Toolpath tp = make_toolpath(prog);
    EXPECT_TRUE(tp.problems.empty());
    const ToolpathSummary& s = tp.summary;
    EXPECT_NEAR(1.2 + 0.6, s.rapid_time, 1e-6);
    EXPECT_NEAR(120 + 6 + 60, s.feed_time, 1e-4);
    EXPECT_NEAR(2.5, s.dwell_time, 1e-9);
    EXPECT_EQ("0:03:10", duration_text(s.time()));  // 190.3 s
    EXPECT_EQ("Bearbeitungszeit 0:03:10 (Eilgang 5000 mm/min, ohne Beschleunigung)", time_text(tp));
    ASSERT_EQ(2u, s.tools.size());
    EXPECT_EQ("T1", s.tools[0].tool);
    EXPECT_EQ("SCHAFTFRAESER D10", s.tools[0].comment);  // from the line before
    EXPECT_EQ(2, s.tools[0].line);
    EXPECT_NEAR(200, s.tools[0].feed_length, 1e-9);
    EXPECT_NEAR(120, s.tools[0].feed_time, 1e-9);
    EXPECT_EQ("BOHRER D5", s.tools[1].comment);  // on its own line
    EXPECT_NEAR(60 + 2 * kPi * 10, s.tools[1].feed_length, 1e-3);
    EXPECT_NEAR(66, s.tools[1].feed_time, 1e-4);
    EXPECT_EQ("T2 Zeile 9 (BOHRER D5): Vorschubweg 122.832 mm, 0:01:06", tool_text(s.tools[1]));
    EXPECT_NEAR(tp.feed_length, s.feed_length, 1e-12);
    EXPECT_EQ(tp.max.y, s.max.y);

    // Another rapid rate; a preselected tool changes at M6; a feed move without F counts no time.
    ToolpathOptions opt;
    opt.rapid_rate = 10000;
    const Toolpath pre = make_toolpath(std::string("T1 M6\nG0 X0 Y0\nT2\nG0 X100\nG1 X150\nM6\nG1 X200 F100\n"), opt);
    ASSERT_EQ(2u, pre.summary.tools.size());
    EXPECT_NEAR(100, pre.summary.tools[0].rapid_length, 1e-9);
    EXPECT_NEAR(50, pre.summary.tools[0].feed_length, 1e-9);  // still T1 until M6
    EXPECT_NEAR(50, pre.summary.tools[1].feed_length, 1e-9);
    EXPECT_NEAR(0.6, pre.summary.rapid_time, 1e-9);
    EXPECT_EQ(1u, pre.summary.feed_moves_without_f);
    EXPECT_EQ("Bearbeitungszeit 0:00:31 (Eilgang 10000 mm/min, ohne Beschleunigung; 1 Vorschubsatz ohne F)",
              time_text(pre));
    EXPECT_EQ("12345:00:00", duration_text(12345 * 3600.0));
}

TEST(Toolpath, TravelLimitsNameTheMovesOutside) {
    TravelRange r;
    struct Parse {
        const char* text;
        bool ok, set;
        double lo, hi;
    } parses[] = {{"", true, false, 0, 0},        {"500", true, true, 0, 500},       {"-400", true, true, -400, 0},
                  {"-250..250", true, true, -250, 250}, {"-250 250", true, true, -250, 250}, {"0,5..10", true, true, 0.5, 10},
                  {"10..0", false, false, 0, 0},  {"abc", false, false, 0, 0},       {"1e400", false, false, 0, 0},
                  {"5 6 7", false, false, 0, 0}};
    for (const Parse& p : parses) {
        TravelRange t;
        EXPECT_EQ(p.ok, parse_travel(p.text, t)) << p.text;
        if (!p.ok) continue;
        EXPECT_EQ(p.set, t.set) << p.text;
        EXPECT_EQ(p.lo, t.lo) << p.text;
        EXPECT_EQ(p.hi, t.hi) << p.text;
    }
    double rate = 0;
    EXPECT_TRUE(parse_rapid_rate("12000", rate));
    EXPECT_EQ(12000, rate);
    for (const char* bad : {"", "0", "-5", "fast", "1e9"}) EXPECT_FALSE(parse_rapid_rate(bad, rate)) << bad;

    ToolpathOptions opt;
    ASSERT_TRUE(parse_travel("0..100", opt.travel[0]));
    ASSERT_TRUE(parse_travel("-50", opt.travel[2]));
    const Toolpath tp = make_toolpath(std::string("G0 X0 Y0 Z5\nG1 Z-1 F100\nX120\nX50\nG0 Z10\n"), opt);
    ASSERT_EQ(3u, tp.summary.outside.size());
    EXPECT_EQ("Zeile 1: außerhalb des Verfahrwegs (Z 5.000 > 0.000)", problem_text(tp.summary.outside[0]));
    // (the start point is no move; the first move from it is)
    EXPECT_EQ("Zeile 3: außerhalb des Verfahrwegs (X 120.000 > 100.000)", problem_text(tp.summary.outside[1]));
    EXPECT_EQ("Zeile 5: außerhalb des Verfahrwegs (Z 10.000 > 0.000)", problem_text(tp.summary.outside[2]));
    EXPECT_FALSE(tp.segments[0].outside);
    EXPECT_TRUE(tp.segments[1].outside);
    EXPECT_TRUE(tp.segments[3].outside);
    EXPECT_NE(std::string::npos, toolpath_svg(tp, View::XZ).find("<path class=\"outside\" d=\"M50 1L50 -10\"/>"));
}

// Whole programs in the styles CAM post-processors write.
TEST(Toolpath, WholeProgramsOfCamPostProcessors) {
    struct Case {
        const char* name;
        const char* program;
        Vec3 min, max;
        double feed, rapid;
        size_t segments;
    };
    // clang-format off
    const Case cases[] = {
        // Spaces inside words, a BOM and a comment before the tool.
        {"spaces in words",
         "\xEF\xBB\xBF%\r\n(KONTUR)\r\nN1 G90 G21 G17\r\n( SCHLICHTER D6 )\r\nN2 T 3 M 6\r\nN3 G0 X 0 Y 0 Z 5.\r\n"
         "N4 G1 Z -2. F 200.\r\nN5 X 40.\r\nN6 G3 X 60. Y 20. I 0. J 20.\r\nN7 G1 Y 40.\r\nN8 G0 Z  5.\r\nN9 M30\r\n%\r\n",
         V(0, 0, -2), V(60, 40, 5), 7 + 40 + 10 * kPi + 20, 7, 5},
        // G92 at the start: the program's zero is where the tool stands.
        {"G92 at the start",
         "%\nG0 X50 Y50 Z10\nG92 X0 Y0 Z0\nG1 Z-3 F150\nG1 X30\nY20\nG2 X10 Y0 R-20\nG0 Z0\nM30\n",
         V(50, 30, 7), V(100, 70, 10), 3 + 30 + 20 + 30 * kPi, 3, 5},
        // Inch, with R arcs and a dwell.
        {"inch",
         "%\nG20 G90 G17\nT1 M6\nG0 X0. Y0. Z.1\nG1 Z-.05 F10.\nX2.\nG3 X3. Y1. R1.\nG4 P1000\nG0 Z.1\nM30\n",
         V(0, 0, -1.27), V(76.2, 25.4, 2.54), (0.15 + 2 + kPi / 2) * 25.4, 0.15 * 25.4, 4},
        // G28 at the end: home by rapid moves, never a feed.
        {"G28 at the end",
         "%\nG21 G90\nT2 M6\nG0 X10 Y10 Z5\nG1 Z-1 F100\nX90\nG80\nG91 G28 Z0\nG28 X0 Y0\nM30\n",
         V(0, 0, -1), V(90, 10, 5), 6 + 80, 1 + std::hypot(90, 10), 6},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Toolpath tp = make_toolpath(std::string(c.program));
        EXPECT_TRUE(tp.problems.empty()) << c.name << ": " << (tp.problems.empty() ? "" : problem_text(tp.problems[0]));
        EXPECT_EQ(c.segments, tp.segments.size()) << c.name;
        near3(c.min, tp.min, "min", c.name);
        near3(c.max, tp.max, "max", c.name);
        EXPECT_NEAR(c.feed, tp.feed_length, 1e-3) << c.name;
        EXPECT_NEAR(c.rapid, tp.rapid_length, 1e-3) << c.name;
        for (const PathSegment& s : tp.segments)
            if (s.line >= 7 && std::string(c.name) == "G28 at the end") EXPECT_EQ(Motion::Rapid, s.motion) << c.name;
    }
    const Toolpath spaced = make_toolpath(std::string(cases[0].program));
    ASSERT_EQ(1u, spaced.summary.tools.size());
    EXPECT_EQ("T3", spaced.summary.tools[0].tool);
    EXPECT_EQ("SCHLICHTER D6", spaced.summary.tools[0].comment);
    EXPECT_NEAR(1.0, make_toolpath(std::string(cases[2].program)).summary.dwell_time, 1e-12);
}

TEST(ToolpathSvg, MarginAxesAndScaleBar) {
    const Toolpath tp = make_toolpath(std::string("G0 X0 Y0\nG1 X100 F100\nY50\n"));
    const std::string plain = toolpath_svg(tp, View::XY);
    // 5 mm (5 % of 100) around the limits.
    EXPECT_NE(std::string::npos, plain.find("viewBox=\"-5 -55 110 60\"")) << plain;
    EXPECT_EQ(std::string::npos, plain.find("class=\"axis\""));
    SvgOptions opt;
    opt.axes = true;
    const std::string axes = toolpath_svg(tp, View::XY, opt);
    EXPECT_NE(std::string::npos, axes.find("<path class=\"axis\" d=\"M-5 0L105 0\"/>")) << axes;
    EXPECT_NE(std::string::npos, axes.find(">X</text>"));
    EXPECT_NE(std::string::npos, axes.find(">Y</text>"));
    EXPECT_NE(std::string::npos, axes.find("<g class=\"scale\">"));
    EXPECT_NE(std::string::npos, axes.find(">50 mm</text>")) << axes;
}

// Without `keep_path` (what `plot --info` asks for) the facts are those of the whole drawing:
// limits, lengths, time, tools, problems, moves outside the travel limits, where it stopped.
TEST(Toolpath, FactsWithoutThePathAreTheSame) {
    const char* programs[] = {
        "G0 X0 Y0\nG1 X10 F100\nG2 X20 Y0 I5 J0\nG3 X0 Y0 R10\n",
        "T1 M6 (FRAESER)\nG0 X5 Y5 Z2\nG1 Z-1 F50\nG2 X5 Y5 I10 J0\nG0 Z50\nT2 M6\nG1 X100 F200\nG28 X0\n",
        "G0 X0\nG2 X1 Y0 R0.1\nG1 X1e9\nG1 Y-300 F10\nG4 P500\nG91 G1 X5 Y5\n",
        "G0 X0 Y0\nG2 X0 Y0 I50 J0\nG2 X0 Y0 I50 J0\nG1 X10\n",
    };
    for (const char* text : programs) {
        for (size_t budget : {size_t(4000000), size_t(40)}) {
            ToolpathOptions full;
            full.max_points = budget;
            full.travel[1] = TravelRange{true, -100, 100};
            ToolpathOptions facts = full;
            facts.keep_path = false;
            const Toolpath a = make_toolpath(text, full), b = make_toolpath(text, facts);
            EXPECT_EQ(a.segments.size(), b.moves) << text;
            EXPECT_EQ(a.moves, b.moves) << text;
            EXPECT_TRUE(b.segments.empty()) << text;
            EXPECT_LE(b.points.size(), 1u) << text;
            EXPECT_EQ(limits_text(a), limits_text(b)) << text;
            EXPECT_EQ(lengths_text(a), lengths_text(b)) << text;
            EXPECT_EQ(time_text(a), time_text(b)) << text;
            EXPECT_EQ(ignored_text(a), ignored_text(b)) << text;
            EXPECT_EQ(a.truncated_line, b.truncated_line) << text;
            ASSERT_EQ(a.problems.size(), b.problems.size()) << text;
            ASSERT_EQ(a.summary.outside.size(), b.summary.outside.size()) << text;
            ASSERT_EQ(a.summary.tools.size(), b.summary.tools.size()) << text;
            for (size_t i = 0; i < a.summary.tools.size(); ++i)
                EXPECT_EQ(tool_text(a.summary.tools[i]), tool_text(b.summary.tools[i])) << text;
        }
    }
}
