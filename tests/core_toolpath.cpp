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
    // %, O1000, G54, T1, M6, S1000, M3, M8, G40, I5 (no arc), G1.5, R3 (no arc)
    EXPECT_EQ(12u, tp.ignored);
    EXPECT_EQ("nicht ausgewertet: 12 Wörter, z. B. %, O1000, G54", ignored_text(tp));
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
    EXPECT_NE(std::string::npos, svg.find("viewBox=\"0 -50 100 50\"")) << svg;
    EXPECT_NE(std::string::npos, svg.find("width=\"100mm\" height=\"50mm\""));
    EXPECT_NE(std::string::npos, svg.find("<path class=\"feed\" d=\"M0 0L100 0L100 -50L0 -50L0 0\"/>"))
        << svg;
    EXPECT_NE(std::string::npos, svg.find("<path class=\"rapid\""));
    EXPECT_NE(std::string::npos, svg.find("<circle class=\"start\" cx=\"0\" cy=\"0\""));
    // Side view: X across, Z up; the rectangle is a line at Z 0 and the rapid move rises to 10.
    const std::string xz = toolpath_svg(tp, View::XZ);
    EXPECT_NE(std::string::npos, xz.find("viewBox=\"0 -10 100 10\"")) << xz;
    // A view without extent in one direction still shows: 1 mm around the middle.
    const std::string flat = toolpath_svg(make_toolpath(std::string("G0 X0 Y0\nG1 X10\n")), View::XY);
    EXPECT_NE(std::string::npos, flat.find("viewBox=\"0 -0.5 10 1\"")) << flat;
    // Well-formed enough for any reader: every element closed, one root.
    EXPECT_EQ(0u, svg.find("<?xml"));
    EXPECT_NE(std::string::npos, svg.rfind("</svg>\n"));
}
