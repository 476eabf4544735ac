/*
 * Shows a program's tool path in a separate window and keeps it in step with the editor's text and
 * cursor. An edit restarts a timer; when it fires, the whole text becomes a new Toolpath, which
 * the canvas projects onto the chosen plane and the frame sums up in notes, tool list and status
 * bar. The canvas paints from a finished bitmap while the next one is drawn in short slices on
 * idle events, with highlight, legend and scale bar laid over it. Clicks go the other way, from a
 * segment or tool row to an editor line. A picture in progress points into the path and its
 * projection, so it must be abandoned before either is replaced.
 */
#include "editor/preview.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "app/Project2Frm.h"
#include "app/latin1.h"

using namespace zov;

namespace {

const wxColour kFeed(0, 0, 160);
const wxColour kRapid(215, 90, 0);
const wxColour kHighlight(255, 0, 200);
const wxColour kProblem(220, 0, 0);
const wxColour kStart(0, 150, 0);
const wxColour kAxis(200, 200, 200);
const wxColour kText(90, 90, 90);
constexpr double kMargin = 24;     // pixels around the fitted path
constexpr double kScaleRoom = 30;  // pixels at the bottom left to the scale bar when fitting
constexpr double kHitTolerance = 5;
// Line pieces in one stroke, hence up to 201 points. The deadline is checked between strokes, so
// this also bounds how far a slice can overrun.
constexpr size_t kStrokePoints = 200;
// Points closer than this (pixels) to the last one drawn are left out: invisible at this size.
constexpr double kMinStep = 1.5;

}  // namespace

// ---- the drawing --------------------------------------------------------------------------------

namespace {

// Exact comparison works because a picture stores a plain copy of the transform it was drawn with:
// an untouched view matches to the last bit, and a zoom or pan makes the picture stale.
bool same_view(const ViewTransform& a, const ViewTransform& b) {
    return a.scale == b.scale && a.ox == b.ox && a.oy == b.oy;
}

// Built on first use rather than at program start, because wxWidgets fonts need the library to be
// initialised.
const wxFont& small_font() {
    static const wxFont f(wxFontInfo(8).Family(wxFONTFAMILY_SWISS));
    return f;
}

// Axes through the origin, named at their positive ends.
void draw_axes(wxGraphicsContext& gc, const ViewTransform& tf, View view, int w, int h) {
    const Point2 o = tf.to_screen({0, 0});
    gc.SetFont(small_font(), kText);
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(kAxis, 1)));
    // An axis is drawn only while it crosses the window. With h = 400 the name moves left once the
    // axis lies below y = 352: it then starts at w - 186 instead of w - 14.
    if (o.y >= 0 && o.y <= h) {
        gc.StrokeLine(0, o.y, w, o.y);
        // Near the bottom the scale bar and its label (at most 150 pixels wide) stand at the
        // right end: the axis' name goes left of them.
        gc.DrawText(view_axis(view, 0), o.y > h - 48 ? w - 12 - 150 - 24 : w - 14, o.y - 14);
    }
    if (o.x >= 0 && o.x <= w) {
        gc.StrokeLine(o.x, 0, o.x, h);
        gc.DrawText(view_axis(view, 1), o.x + 4, 2);
    }
}

// Strokes one segment with the pen the caller has set. Clipping can leave several runs of it or
// none, and the size passed on is at least 1 by 1.
void stroke_segment(wxGraphicsContext& gc, const Toolpath& tp, const Projection& pr, const ViewTransform& tf,
                    int w, int h, size_t seg) {
    ScreenRuns one;
    segment_runs(tp, pr, tf, std::max(w, 1), std::max(h, 1), seg, one);
    wxGraphicsPath p = gc.CreatePath();
    for (const ScreenRuns::Run& r : one.runs) {
        // xy holds x and y in turn, so point k is at 2k and 2k + 1; a run's end is exclusive.
        p.MoveToPoint(one.xy[2 * r.begin], one.xy[2 * r.begin + 1]);
        for (size_t k = r.begin + 1; k < r.end; ++k) p.AddLineToPoint(one.xy[2 * k], one.xy[2 * k + 1]);
    }
    gc.StrokePath(p);
}

}  // namespace

// Prepares a drawing from the beginning, dropping whatever was under way. Path, projection and
// problem list are kept as pointers and must stay alive and unchanged until draw_some() returns
// true; the transform is copied, so the view may move meanwhile.
void PathPainter::start(const Toolpath& tp, const Projection& pr, const std::vector<size_t>& problems,
                        const ViewTransform& tf, View view, int w, int h) {
    tp_ = &tp;
    pr_ = &pr;
    problems_ = &problems;
    tf_ = tf;
    view_ = view;
    w_ = w;
    h_ = h;
    // The projection to pixels happens once, here; the rapid and feed stages then just stroke the
    // stored points.
    screen_runs(tp, pr, tf, w, h, runs_, kMinStep);
    stage_ = Base;
    run_ = at_ = 0;
}

// Draws until finished (true) or until the deadline has passed (false); the next call goes on from
// stage_, run_ and at_. The clock is read after a stroke, so a call made past its deadline still
// gets something done. Pens are set on entry to a stage and again when it is resumed.
bool PathPainter::draw_some(wxGraphicsContext& gc, Clock::time_point deadline) {
    gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
    while (stage_ != Done) {
        if (stage_ == Base) {
            gc.SetPen(*wxTRANSPARENT_PEN);
            gc.SetBrush(*wxWHITE_BRUSH);
            gc.DrawRectangle(0, 0, w_, h_);
            draw_axes(gc, tf_, view_, w_, h_);
            stage_ = Rapid;
            run_ = at_ = 0;
        } else if (stage_ == Rapid || stage_ == Feed) {
            // Rapid moves first, feed moves over them. The path goes in strokes of a few hundred
            // points: one stroke of a long path that crosses itself many times costs the renderer
            // far more than many short ones. Bevelled joins cost less than round ones and look
            // the same at this width.
            const bool rapid = stage_ == Rapid;
            gc.SetPen(gc.CreatePen(rapid ? wxGraphicsPenInfo(kRapid, 1, wxPENSTYLE_SHORT_DASH)
                                         : wxGraphicsPenInfo(kFeed, 1.5).Join(wxJOIN_BEVEL)));
            // at_ is reset only when the loop moves to another run, so a resumed call continues in
            // the middle of the run it left.
            for (; run_ < runs_.runs.size(); ++run_, at_ = 0) {
                const ScreenRuns::Run& r = runs_.runs[run_];
                if (r.rapid != rapid) continue;
                while (r.begin + at_ + 1 < r.end) {
                    // Neighbouring strokes share a point, so no gap shows. A run of 450 points
                    // goes as 0 to 200, 200 to 400 and 400 to 449. A run with a single point draws
                    // nothing.
                    const size_t b = r.begin + at_, e = std::min(r.end, b + kStrokePoints + 1);
                    wxGraphicsPath p = gc.CreatePath();
                    p.MoveToPoint(runs_.xy[2 * b], runs_.xy[2 * b + 1]);
                    for (size_t k = b + 1; k < e; ++k) p.AddLineToPoint(runs_.xy[2 * k], runs_.xy[2 * k + 1]);
                    gc.StrokePath(p);
                    at_ += kStrokePoints;
                    if (Clock::now() >= deadline) return false;
                }
            }
            stage_ = rapid ? Feed : Problems;
            run_ = at_ = 0;
        } else {
            gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(kProblem, 2)));
            for (; run_ < problems_->size(); ++run_) {
                stroke_segment(gc, *tp_, *pr_, tf_, w_, h_, (*problems_)[run_]);
                // With nothing left after this segment the loop ends normally and the stage
                // becomes Done, sparing an extra call. Otherwise run_ is advanced by hand, since
                // the return skips the loop's own step and the segment would be drawn twice.
                if (Clock::now() >= deadline && run_ + 1 < problems_->size()) {
                    ++run_;
                    return false;
                }
            }
            stage_ = Done;
        }
    }
    return true;
}

ToolpathCanvas::ToolpathCanvas(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(300, 200), wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS) {
    // wxAutoBufferedPaintDC in on_paint() requires this style; it also keeps the background from
    // being erased before a paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ToolpathCanvas::on_paint, this);
    Bind(wxEVT_IDLE, &ToolpathCanvas::on_idle, this);
    Bind(wxEVT_SIZE, &ToolpathCanvas::on_size, this);
    Bind(wxEVT_LEFT_DOWN, &ToolpathCanvas::on_left_down, this);
    Bind(wxEVT_LEFT_UP, &ToolpathCanvas::on_left_up, this);
    Bind(wxEVT_MOTION, &ToolpathCanvas::on_motion, this);
    Bind(wxEVT_MOUSEWHEEL, &ToolpathCanvas::on_wheel, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ToolpathCanvas::on_capture_lost, this);
    Bind(wxEVT_CHAR_HOOK, &ToolpathCanvas::on_key, this);
}

// Takes over a new path, which may be null. With refit the old picture is dropped at once; without
// it the old one stands in until the new one is finished, so typing does not blank the window.
void ToolpathCanvas::set_path(std::shared_ptr<const Toolpath> path, bool refit) {
    // The picture being drawn reads the old path: it goes first.
    content_changed(!refit);
    path_ = std::move(path);
    // Both are segment indices of the old path and mean nothing in the new one; the owner has to
    // set them again afterwards.
    highlight_ = position_ = -1;
    reproject();
    // A view the user has zoomed or panned stays while the same document is edited.
    if (refit || !fitted_ || !moved_) fit();
    Refresh();
}

// Call this before changing the path, the projection or the problem list. The new content_ number
// makes earlier pictures count as out of date in sharp(), even where the view is the same.
void ToolpathCanvas::content_changed(bool keep_old) {
    abandon_picture();
    ++content_;
    if (!keep_old) shown_.ok = false;
}

// Rebuilds what depends on path and plane. It overwrites the projection and the list that the
// painter points to, so no picture may be in progress.
void ToolpathCanvas::reproject() {
    problem_segments_.clear();
    if (!path_) {
        proj_ = Projection();
        return;
    }
    proj_ = project(*path_, view_);
    for (const PathProblem& p : path_->problems) {
        // The range is half open: a problem on a line without moves has first equal to last and
        // adds nothing. A segment that is also outside the limits is listed twice and merely
        // stroked twice.
        size_t first = 0, last = 0;
        path_->segments_of_line(p.line, first, last);
        for (size_t i = first; i < last; ++i) problem_segments_.push_back(i);
    }
    // Moves outside the travel limits are red as well.
    for (size_t i = 0; i < path_->segments.size(); ++i)
        if (path_->segments[i].outside) problem_segments_.push_back(i);
}

void ToolpathCanvas::set_view(View v) {
    if (v == view_) return;
    // A picture of another plane cannot stand in for this one, so it is not kept.
    content_changed(false);
    view_ = v;
    reproject();
    fit();
    Refresh();
}

// Fits the path and forgets the user's zoom. Without a start point or a usable size it just clears
// fitted_, and the fit is made up for at a later paint or size event.
void ToolpathCanvas::fit() {
    const wxSize s = GetClientSize();
    if (!path_ || !path_->has_start() || s.x <= 0 || s.y <= 0) {
        fitted_ = false;
        return;
    }
    // The scale bar's strip comes off the height: a window 400 high is fitted as 370. The lower
    // bound of 1 covers windows lower than the strip.
    tf_.fit(proj_.limits, s.x, std::max(1.0, s.y - kScaleRoom), kMargin);
    fitted_ = true;
    moved_ = false;
    Refresh();
}

// The fit for a paint that comes before a successful fit(). It works with the size being painted
// and requests no repaint, since it runs within one.
void ToolpathCanvas::fit_if_new(int w, int h) {
    if (fitted_) return;
    tf_.fit(proj_.limits, w, std::max(1.0, h - kScaleRoom), kMargin);
    fitted_ = true;
}

void ToolpathCanvas::zoom_at(double sx, double sy, double factor) {
    tf_.zoom_at(sx, sy, factor);
    // From here on edits of the same document and size changes keep this view, until fit() clears
    // the flag. No picture is started here: the changed tf_ no longer matches shown_, and the next
    // paint reacts to that.
    moved_ = true;
    Refresh();
}

void ToolpathCanvas::pan(double dx, double dy) {
    tf_.pan(dx, dy);
    moved_ = true;
    Refresh();
}

// Either value may be -1 for none. Both belong to the overlay, so content_ stays as it is and the
// path is not drawn again.
void ToolpathCanvas::set_highlight(long segment, long position) {
    if (segment == highlight_ && position == position_) return;
    highlight_ = segment;
    position_ = position;
    Refresh();
}

void ToolpathCanvas::set_empty_text(const wxString& text) {
    empty_text_ = text;
    Refresh();
}

// Whether the finished picture is exactly what the window should show now: same content, view and
// size, and none in progress. Without a path there is nothing to wait for, so that counts as
// sharp.
bool ToolpathCanvas::sharp() const {
    if (!path_ || !path_->has_start()) return true;
    return !drawing_ && shown_.ok && shown_.content == content_ && same_view(shown_.tf, tf_) &&
           shown_.size == GetClientSize();
}

// ---- the path's picture, drawn in slices ----

void ToolpathCanvas::start_picture() {
    // Starts a picture of the current view in work_ and leaves shown_ alone, so the window has
    // something to paint meanwhile. If no graphics context can be made, drawing_ stays false.
    abandon_picture();
    const wxSize s = GetClientSize();
    if (!path_ || !path_->has_start() || s.x <= 0 || s.y <= 0) return;
    // As many pixels as the screen has there, so that the picture is as sharp as direct drawing.
    const double px = GetContentScaleFactor();
    // The bitmap is reused while size and pixel scale are unchanged, as in panning and zooming.
    if (!work_.bmp.IsOk() || work_.bmp.GetLogicalSize() != s || work_.bmp.GetScaleFactor() != px)
        work_.bmp.CreateWithDIPSize(s, px, 24);
    work_.gbmp = wxGraphicsBitmap();
    work_.tf = tf_;
    work_.size = s;
    // The content number is recorded at the start, so a finished picture can be told from one
    // drawn for newer content.
    work_.content = content_;
    work_.ok = false;
    work_dc_ = std::make_unique<wxMemoryDC>(work_.bmp);
    work_gc_.reset(wxGraphicsContext::Create(*work_dc_));
    if (!work_gc_) {
        work_dc_.reset();
        return;
    }
    painter_.start(*path_, proj_, problem_segments_, tf_, view_, s.x, s.y);
    last_runs_ = &painter_.runs();
    drawing_ = true;
    // Idle events come after other events have been handled; this makes sure one comes even if the
    // user does nothing more.
    wxWakeUpIdle();
}

// Goes on with the picture for about ms milliseconds. Returns true only from the call that
// completes it; false means unfinished, or that none is in progress.
bool ToolpathCanvas::draw_slice(int ms, bool refresh) {
    if (!drawing_) return false;
    if (!painter_.draw_some(*work_gc_, PathPainter::Clock::now() + std::chrono::milliseconds(ms)))
        return false;
    // The order matters: destroying the context flushes its drawing into the bitmap, and the
    // bitmap must be out of the device context before it is converted.
    work_gc_.reset();
    work_dc_->SelectObject(wxNullBitmap);
    work_dc_.reset();
    drawing_ = false;
    work_.gbmp = wxGraphicsRenderer::GetDefaultRenderer()->CreateBitmap(work_.bmp);
    work_.ok = !work_.gbmp.IsNull();
    // The finished picture becomes the shown one, and the old one's bitmap becomes the ground for
    // the next drawing. Two bitmaps thus take turns.
    std::swap(shown_, work_);
    if (refresh) Refresh();
    return true;
}

// Drops a picture in progress, taking context and bitmap apart in the same order as draw_slice().
// The finished picture stays.
void ToolpathCanvas::abandon_picture() {
    if (!drawing_) return;
    work_gc_.reset();
    work_dc_->SelectObject(wxNullBitmap);
    work_dc_.reset();
    drawing_ = false;
}

void ToolpathCanvas::on_idle(wxIdleEvent& e) {
    e.Skip();
    // More idle time is requested only while a picture is unfinished, so an idle window uses no
    // processor time. The last slice asks for the repaint itself.
    if (drawing_ && !draw_slice(kSliceMs)) e.RequestMore();
}

// The last finished picture moved and scaled from the view it was drawn for to the current one;
// what it does not cover stays white until the picture of this view is done.
void ToolpathCanvas::paint_picture(wxGraphicsContext& gc, int w, int h) {
    if (shown_.ok && same_view(shown_.tf, tf_) && shown_.size == wxSize(w, h)) {
        gc.DrawBitmap(shown_.gbmp, 0, 0, w, h);
        return;
    }
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(*wxWHITE_BRUSH);
    gc.DrawRectangle(0, 0, w, h);
    if (!shown_.ok) {
        draw_axes(gc, tf_, view_, w, h);
        return;
    }
    // Example: drawn at scale 2 with ox 100, now scale 4 with ox 50. Then k = 2 and the bitmap's
    // left edge goes to 50 - 200 = -150, so the origin at its pixel 100 lands on -150 + 200 = 50,
    // the new ox.
    const double k = tf_.scale / shown_.tf.scale;
    gc.SetInterpolationQuality(wxINTERPOLATION_FAST);
    gc.DrawBitmap(shown_.gbmp, tf_.ox - shown_.tf.ox * k, tf_.oy - shown_.tf.oy * k, shown_.size.x * k,
                  shown_.size.y * k);
    gc.SetInterpolationQuality(wxINTERPOLATION_DEFAULT);
}

// What changes without the path being drawn again: the highlighted segment, the start point and
// the tool's position, the legend, the axis arrows and the scale bar.
void ToolpathCanvas::draw_overlay(wxGraphicsContext& gc, int w, int h) {
    // Needs a path with a start point, since pts[0] is read unchecked; the callers deal with the
    // other case first.
    gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc.SetFont(small_font(), kText);
    if (highlight_ >= 0 && static_cast<size_t>(highlight_) < path_->segments.size()) {
        gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(kHighlight, 3.5).Cap(wxCAP_ROUND)));
        stroke_segment(gc, *path_, proj_, tf_, w, h, static_cast<size_t>(highlight_));
    }

    // Start point, and where the tool stands at the editor's line.
    const Point2 s = tf_.to_screen(proj_.pts[0]);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(kStart));
    gc.DrawEllipse(s.x - 4.5, s.y - 4.5, 9, 9);
    if (position_ >= 0 && static_cast<size_t>(position_) < path_->segments.size()) {
        // position_ names a segment, and the cross marks the point where that segment ends.
        const Point2 p = tf_.to_screen(proj_.pts[path_->segments[position_].last]);
        gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(kHighlight, 2)));
        gc.SetBrush(*wxTRANSPARENT_BRUSH);
        gc.DrawEllipse(p.x - 6, p.y - 6, 12, 12);
        gc.StrokeLine(p.x - 9, p.y, p.x + 9, p.y);
        gc.StrokeLine(p.x, p.y - 9, p.x, p.y + 9);
    }

    // Legend (top left), axis arrows (bottom left), scale bar (bottom right), each on a pale
    // ground so that it stays legible over a dense path.
    const wxBrush ground(wxColour(255, 255, 255, 210));
    double lw = 0, lh = 0;
    gc.GetTextExtent(UT("Vorschub"), &lw, &lh);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(ground);
    // The ground follows the measured label, whose width varies with language and font. It ends at
    // 40 + lw, 6 pixels past the text that starts at 34.
    gc.DrawRectangle(2, 2, 38 + lw, 48);
    gc.DrawRectangle(4, h - 58, 50, 54);
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(kFeed, 1.5)));
    gc.StrokeLine(8, 12, 30, 12);
    gc.DrawText(UT("Vorschub"), 34, 5);
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(kRapid, 1, wxPENSTYLE_SHORT_DASH)));
    gc.StrokeLine(8, 27, 30, 27);
    gc.DrawText(UT("Eilgang"), 34, 20);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(kStart));
    gc.DrawEllipse(15, 37, 8, 8);
    gc.DrawText(UT("Start"), 34, 34);

    const wxString ax = view_axis(view_, 0), ay = view_axis(view_, 1);
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(kText, 1)));
    const double bx = 12, by = h - 12;
    gc.StrokeLine(bx, by, bx + 30, by);
    gc.StrokeLine(bx + 30, by, bx + 25, by - 3);
    gc.StrokeLine(bx + 30, by, bx + 25, by + 3);
    gc.StrokeLine(bx, by, bx, by - 30);
    gc.StrokeLine(bx, by - 30, bx - 3, by - 25);
    gc.StrokeLine(bx, by - 30, bx + 3, by - 25);
    gc.DrawText(ax, bx + 33, by - 7);
    gc.DrawText(ay, bx + 4, by - 42);

    const double len = scale_bar_length(tf_.scale, 60);
    // Path units times scale gives pixels: a length of 10 at scale 4 makes a bar of 40.
    const double px = len * tf_.scale;
    const wxString label = U(length_label(len));
    double tw = 0, th = 0;
    gc.GetTextExtent(label, &tw, &th);
    const double x1 = w - 12, x0 = x1 - px, y = h - 12;
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(ground);
    // The label is centred on the bar and may be wider than it. With a bar of 40 and a label of 60
    // the text starts 10 pixels left of the bar, so the ground starts 14 left of it and is 68
    // wide.
    gc.DrawRectangle(std::min(x0, x0 + (px - tw) / 2) - 4, y - th - 6, std::max(px, tw) + 8, th + 14);
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(kText, 1)));
    gc.StrokeLine(x0, y, x1, y);
    gc.StrokeLine(x0, y - 4, x0, y + 2);
    gc.StrokeLine(x1, y - 4, x1, y + 2);
    gc.DrawText(label, x0 + (px - tw) / 2, y - th - 3);
}

// Draws everything in one go at the given size, without slices or deadline. on_paint() uses it
// just for the empty text.
void ToolpathCanvas::draw(wxGraphicsContext& gc, int w, int h) {
    if (!path_ || !path_->has_start()) {
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.SetBrush(*wxWHITE_BRUSH);
        gc.DrawRectangle(0, 0, w, h);
        gc.SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS)), kText);
        double tw = 0, th = 0;
        gc.GetTextExtent(empty_text_, &tw, &th);
        gc.DrawText(empty_text_, (w - tw) / 2, (h - th) / 2);
        return;
    }
    fit_if_new(w, h);
    // A painter of its own, so that a sliced picture in progress keeps its place.
    sync_painter_.start(*path_, proj_, problem_segments_, tf_, view_, w, h);
    sync_painter_.draw_some(gc);
    last_runs_ = &sync_painter_.runs();
    draw_overlay(gc, w, h);
}

void ToolpathCanvas::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc) return;
    const wxSize s = GetClientSize();
    painted_sharp_ = false;
    if (!path_ || !path_->has_start()) {
        draw(*gc, s.x, s.y);
        return;
    }
    fit_if_new(s.x, s.y);
    // A picture in progress is finished even if the view has moved on since. Its final Refresh()
    // leads back here, where the mismatch starts one for the current view; restarting at each
    // mouse move would keep a long path from ever being completed during a drag.
    if (!drawing_ && !sharp()) {
        start_picture();
        // Nothing to stand in (another program or plane): the first slice at once, so that a
        // small program is whole in this very paint.
        if (!shown_.ok) draw_slice(kSliceMs, false);
    }
    paint_picture(*gc, s.x, s.y);
    draw_overlay(*gc, s.x, s.y);
    painted_sharp_ = sharp();
}

void ToolpathCanvas::on_size(wxSizeEvent& e) {
    // Until the user zooms or pans, the whole path follows the window's size.
    if (!fitted_ || !moved_) fit();
    Refresh();
    e.Skip();
}

void ToolpathCanvas::on_left_down(wxMouseEvent& e) {
    SetFocus();
    // With the mouse captured, motion and release still arrive when the pointer leaves the window.
    // Capturing twice is an error in wxWidgets, hence the test.
    if (!HasCapture()) CaptureMouse();
    down_ = true;
    dragging_ = false;
    down_at_ = last_at_ = e.GetPosition();
}

void ToolpathCanvas::on_motion(wxMouseEvent& e) {
    if (!down_ || !e.LeftIsDown()) return;
    const wxPoint p = e.GetPosition();
    if (!dragging_) {
        // A few pixels of jitter are still a click.
        if (std::abs(p.x - down_at_.x) + std::abs(p.y - down_at_.y) < 4) return;
        dragging_ = true;
        SetCursor(wxCursor(wxCURSOR_SIZING));
    }
    // At the first step of a drag last_at_ is still the point of the press, so the pixels spent on
    // the threshold are not lost. A move of 2 right and 1 down adds up to 3 and does not start a
    // drag.
    pan(p.x - last_at_.x, p.y - last_at_.y);
    last_at_ = p;
}

void ToolpathCanvas::on_left_up(wxMouseEvent& e) {
    if (HasCapture()) ReleaseMouse();
    // Must be worked out before the flags are cleared.
    const bool click = down_ && !dragging_;
    down_ = dragging_ = false;
    SetCursor(wxNullCursor);
    if (!click || !path_) return;
    const long seg = hit_segment(*path_, proj_, tf_, e.GetX(), e.GetY(), kHitTolerance);
    if (seg >= 0 && on_segment_click) on_segment_click(seg);
}

// wxWidgets demands this handler of a window that captures the mouse. The capture is already gone,
// so it must not be released here, and the press does not count as a click.
void ToolpathCanvas::on_capture_lost(wxMouseCaptureLostEvent&) {
    down_ = dragging_ = false;
    SetCursor(wxNullCursor);
}

void ToolpathCanvas::on_wheel(wxMouseEvent& e) {
    const int delta = e.GetWheelDelta() > 0 ? e.GetWheelDelta() : 120;
    // Fine wheels report parts of a notch: a rotation of 60 with delta 120 is 0.5 and zooms by
    // about 1.118, so two such steps make the full 1.25.
    const double notches = static_cast<double>(e.GetWheelRotation()) / delta;
    if (notches == 0 || e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
    zoom_at(e.GetX(), e.GetY(), std::pow(1.25, notches));
}

void ToolpathCanvas::on_key(wxKeyEvent& e) {
    const wxSize s = GetClientSize();
    switch (e.GetKeyCode()) {
        case '+':
        case '=':
        case WXK_NUMPAD_ADD:
            zoom_at(s.x / 2.0, s.y / 2.0, 1.25);
            return;
        case '-':
        case WXK_NUMPAD_SUBTRACT:
            zoom_at(s.x / 2.0, s.y / 2.0, 1 / 1.25);
            return;
        case WXK_HOME:
        case '0':
            fit();
            return;
        case WXK_LEFT:
            // The arrows move the view, so the drawing shifts the opposite way: left pushes the
            // path 50 pixels to the right.
            pan(50, 0);
            return;
        case WXK_RIGHT:
            pan(-50, 0);
            return;
        case WXK_UP:
            pan(0, 50);
            return;
        case WXK_DOWN:
            pan(0, -50);
            return;
        default:
            e.Skip();
    }
}

// ---- the window ---------------------------------------------------------------------------------

ToolpathPreview::ToolpathPreview(Project2Frm* owner)
    : wxFrame(owner, wxID_ANY, UT("Vorschau"), wxDefaultPosition, wxSize(720, 520),
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      owner_(owner),
      editor_(owner->txt_edit),
      edit_timer_(this),
      cursor_timer_(this) {
    SetIcon(owner->GetIcon());
    wxPanel* panel = new wxPanel(this);
    wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticText(panel, wxID_ANY, UT("Ansicht:")), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT,
             6);
    const wxString names[3] = {wxT("XY"), wxT("XZ"), wxT("YZ")};
    // The index is cast to View, so the order of the buttons must follow that enumeration.
    // wxRB_GROUP on the first makes the three exclude one another. The handlers look up canvas
    // when clicked, so it may be created further down.
    for (int i = 0; i < 3; ++i) {
        view_buttons[i] = new wxRadioButton(panel, wxID_ANY, names[i], wxDefaultPosition, wxDefaultSize,
                                            i == 0 ? wxRB_GROUP : 0);
        top->Add(view_buttons[i], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        view_buttons[i]->Bind(wxEVT_RADIOBUTTON,
                              [this, i](wxCommandEvent&) { canvas->set_view(static_cast<View>(i)); });
    }
    view_buttons[0]->SetValue(true);
    top->AddStretchSpacer();
    fit_button = new wxButton(panel, wxID_ANY, UT("Einpassen"));
    fit_button->SetToolTip(UT("Zeigt den ganzen Werkzeugweg (Pos1)"));
    fit_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { canvas->fit(); });
    top->Add(fit_button, 0, wxALL, 4);
    notes = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxST_ELLIPSIZE_END);
    canvas = new ToolpathCanvas(panel);
    canvas->on_segment_click = [this](long seg) { select_line(seg); };
    tools =
        new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(200, -1), wxLC_REPORT | wxLC_SINGLE_SEL);
    tools->AppendColumn(UT("Werkzeug"), wxLIST_FORMAT_LEFT, 64);
    tools->AppendColumn(UT("Zeile"), wxLIST_FORMAT_RIGHT, 48);
    tools->AppendColumn(UT("Zeit"), wxLIST_FORMAT_RIGHT, 64);
    tools->AppendColumn(UT("Vorschubweg"), wxLIST_FORMAT_RIGHT, 90);
    tools->AppendColumn(UT("Kommentar"), wxLIST_FORMAT_LEFT, 160);
    tools->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { select_tool(e.GetIndex()); });
    // Activating a row that is already selected sends no new selection event; this brings the
    // editor back to the tool's line all the same.
    tools->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { select_tool(e.GetIndex()); });
    wxBoxSizer* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(canvas, 1, wxEXPAND);
    body->Add(tools, 0, wxEXPAND | wxLEFT, 4);
    wxBoxSizer* col = new wxBoxSizer(wxVERTICAL);
    col->Add(top, 0, wxEXPAND);
    col->Add(notes, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    col->Add(body, 1, wxEXPAND);
    panel->SetSizer(col);

    status = CreateStatusBar(3);
    const int widths[3] = {-3, -2, -1};
    status->SetStatusWidths(3, widths);

    Bind(wxEVT_TIMER, [this](wxTimerEvent& e) {
        if (&e.GetTimer() == &edit_timer_)
            refresh_now();
        else
            show_cursor_line();
    });
    // Comes after all controls exist, since refresh_now() fills the canvas, notes, tool list and
    // status bar.
    hook_editor();
    place_beside_owner();
    refresh_now();
}

ToolpathPreview::~ToolpathPreview() {
    edit_timer_.Stop();
    cursor_timer_.Stop();
    unhook_editor();
    // If the main window outlives this one, its pointer must not be left dangling.
    // on_owner_destroy() has set owner_ to null if the main window went first.
    if (owner_) {
        owner_->Unbind(wxEVT_DESTROY, &ToolpathPreview::on_owner_destroy, this);
        owner_->preview = nullptr;
    }
}

void ToolpathPreview::on_owner_destroy(wxWindowDestroyEvent& e) {
    e.Skip();
    // The main window (or its editor) is going: nothing of it may be touched any more.
    if (e.GetEventObject() != owner_ && e.GetEventObject() != editor_) return;
    edit_timer_.Stop();
    cursor_timer_.Stop();
    // Must come before editor_ is cleared, because unhook_editor() does nothing without it. For
    // the same reason the destructor's later call is harmless.
    unhook_editor();
    editor_ = nullptr;
    if (e.GetEventObject() == owner_) {
        owner_->Unbind(wxEVT_DESTROY, &ToolpathPreview::on_owner_destroy, this);
        owner_ = nullptr;
    }
}

// Every change of the editor's text (typing, paste, undo, replace, a document loaded) and every
// move of its cursor, whoever makes it: the control reports them all.
void ToolpathPreview::hook_editor() {
    owner_->Bind(wxEVT_DESTROY, &ToolpathPreview::on_owner_destroy, this);
    // What was changed is ignored, because the path is rebuilt from the whole text. The returned
    // number is needed to remove the listener.
    listener_ =
        editor_->add_listener([this](long, const std::string&, const std::string&) { editor_changed(); });
    editor_->Bind(wxEVT_STC_UPDATEUI, &ToolpathPreview::on_editor_ui, this);
}

void ToolpathPreview::unhook_editor() {
    if (!editor_) return;
    editor_->remove_listener(listener_);
    editor_->Unbind(wxEVT_STC_UPDATEUI, &ToolpathPreview::on_editor_ui, this);
}

void ToolpathPreview::on_editor_ui(wxStyledTextEvent& e) {
    e.Skip();
    // Scrolling raises this event as well; only a changed selection or cursor position matters.
    if (e.GetUpdated() & wxSTC_UPDATE_SELECTION) cursor_moved();
}

void ToolpathPreview::editor_changed() {
    // Starting again resets the wait, so the path is rebuilt once typing pauses, not at each key.
    if (editor_) edit_timer_.StartOnce(kEditPause);
}

void ToolpathPreview::cursor_moved() {
    // Unlike the edit timer this one is not restarted while it runs, so the highlight keeps
    // following a cursor key held down.
    if (editor_ && !cursor_timer_.IsRunning()) cursor_timer_.StartOnce(30);
}

// Rebuilds everything from the editor's current text. A waiting edit timer is stopped first, as it
// would only repeat the work.
void ToolpathPreview::refresh_now() {
    edit_timer_.Stop();
    if (!editor_ || !owner_) return;
    auto tp = std::make_shared<Toolpath>(
        make_toolpath(Project2Frm::tobytes(editor_->GetValue()), machine_options()));
    ++rebuilds;
    // Another document is shown whole; the same one keeps the user's zoom and position.
    wxString doc = wxString::Format(wxT("%d:"), static_cast<int>(owner_->filetyp)) +
                   Project2Frm::frombytes(owner_->dateiname, std::strlen(owner_->dateiname));
    // The key joins file type and name, as in "1:part", so the same name under another type is
    // another document. An earlier path without a start point had no view worth keeping.
    const bool refit = doc != document_ || !path_ || !path_->has_start();
    document_ = doc;
    path_ = tp;
    canvas->set_empty_text(owner_->filetyp == FileClosed ? UT("Kein Programm geöffnet")
                                                         : UT("Keine Bewegung im Programm"));
    canvas->set_path(path_, refit);
    SetTitle(owner_->dateiname[0] ? UT("Vorschau - ") + Project2Frm::frombytes(owner_->dateiname,
                                                                               std::strlen(owner_->dateiname))
                                  : wxString(UT("Vorschau")));
    update_texts();
    // set_path() has cleared the highlight, and the cursor's line may be the same as before.
    // Without this reset show_cursor_line() would return early and leave nothing marked.
    cursor_line_ = -1;
    show_cursor_line();
}

// The machine's settings: rapid rate and travel limits (an unreadable value counts as not set).
ToolpathOptions ToolpathPreview::machine_options() const {
    ToolpathOptions opt;
    wxConfigBase* cfg = owner_ ? owner_->settings : nullptr;
    if (!cfg) return opt;
    double rate = 0;
    // The rate is taken over only if it could be read; otherwise the option keeps its default.
    if (parse_rapid_rate(cfg->Read(wxT("Eilgang"), wxEmptyString).ToStdString(wxConvUTF8), rate))
        opt.rapid_rate = rate;
    const wxChar* keys[3] = {wxT("VerfahrwegX"), wxT("VerfahrwegY"), wxT("VerfahrwegZ")};
    for (int i = 0; i < 3; ++i)
        parse_travel(cfg->Read(keys[i], wxEmptyString).ToStdString(wxConvUTF8), opt.travel[i]);
    return opt;
}

void ToolpathPreview::update_tools() {
    const std::vector<ToolUse>& list = path_->summary.tools;
    tools->Freeze();
    tools->DeleteAllItems();
    for (size_t i = 0; i < list.size(); ++i) {
        const ToolUse& t = list[i];
        const long row = tools->InsertItem(static_cast<long>(i), U(t.tool));
        // Lines count from 0 in the path and from 1 for the user.
        tools->SetItem(row, 1, wxString::Format(wxT("%d"), t.line + 1));
        tools->SetItem(row, 2, U(duration_text(t.feed_time)));
        // Rounded to one decimal: 123.456 becomes 1234.56, then 1235, then 123.5.
        tools->SetItem(row, 3, U(length_label(std::round(t.feed_length * 10) / 10)));
        tools->SetItem(row, 4, U(t.comment));
    }
    tools->Thaw();
    // Without tools the list is hidden, and the new layout gives its room to the canvas.
    tools->Show(!list.empty());
    tools->GetParent()->Layout();
}

void ToolpathPreview::select_tool(long row) {
    if (!path_ || row < 0 || static_cast<size_t>(row) >= path_->summary.tools.size()) return;
    select_editor_line(path_->summary.tools[static_cast<size_t>(row)].line);
}

void ToolpathPreview::select_editor_line(int line) {
    if (!editor_) return;
    const long from = editor_->XYToPosition(0, line);
    // The text may have become shorter since the path was built; a line that no longer exists
    // gives a negative position.
    if (from < 0) return;
    const long len = editor_->GetLineLength(line);
    editor_->SetSelection(from, from + std::max(0L, len));
    editor_->ShowPosition(from);
}

void ToolpathPreview::update_texts() {
    const Toolpath& tp = *path_;
    const wxString limits = U(limits_text(tp));
    // The limits get the room they need; the lengths and the time take the rest.
    const int widths[3] = {status->GetTextExtent(limits).x + 24, -3, -2};
    status->SetStatusWidths(3, widths);
    status->SetStatusText(limits, 0);
    status->SetStatusText(tp.has_start() ? U(lengths_text(tp)) : wxString(), 1);
    status->SetStatusText(
        tp.has_start() ? UT("Bearbeitungszeit ") + U(duration_text(tp.summary.time())) : wxString(), 2);
    update_tools();
    // The note is built from back to front, each part put before the ones so far. The finished
    // order is problems, drawing cut short, moves outside the limits, words not read.
    wxString text = U(ignored_text(tp));
    wxString tip;
    // Moves outside the travel limits, and a drawing cut short, come before the words not read.
    if (!tp.summary.outside.empty()) {
        const wxString o =
            wxString::Format(UTN("%zu Bewegungen außerhalb des Verfahrwegs: ",
                                 "%zu Bewegungen außerhalb des Verfahrwegs: ", tp.summary.outside.size()),
                             tp.summary.outside.size()) +
            U(problem_text(tp.summary.outside[0]));
        text = text.empty() ? o : o + wxT("; ") + text;
        for (size_t i = 0; i < tp.summary.outside.size() && i < 20; ++i)
            tip += U(problem_text(tp.summary.outside[i])) + wxT("\n");
    }
    if (tp.truncated_line >= 0) text = U(truncated_text(tp)) + (text.empty() ? wxString() : wxT("; ") + text);
    if (!tp.problems.empty()) {
        wxString p =
            wxString::Format(UTN("%zu Problem: ", "%zu Probleme: ", tp.problems.size()), tp.problems.size()) +
            U(problem_text(tp.problems[0]));
        text = text.empty() ? p : p + wxT("; ") + text;
        for (size_t i = 0; i < tp.problems.size() && i < 20; ++i)
            tip += U(problem_text(tp.problems[i])) + wxT("\n");
        // With 25 problems the tip lists 20 and counts the other 5.
        if (tp.problems.size() > 20)
            tip += wxString::Format(UT("... und %zu weitere"), tp.problems.size() - 20);
    }
    // Words that were not read do not turn the note red on their own.
    notes->SetForegroundColour(tp.problems.empty() && tp.summary.outside.empty() && tp.truncated_line < 0
                                   ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)
                                   : kProblem);
    notes->SetLabel(text);
    notes->SetToolTip(tip.Trim());
    notes->Show(!text.empty());
    notes->GetParent()->Layout();
}

void ToolpathPreview::show_cursor_line() {
    if (!editor_ || !path_) return;
    long x = 0, y = 0;
    if (!editor_->PositionToXY(editor_->GetInsertionPoint(), &x, &y)) return;
    const int line = static_cast<int>(y);
    // Moves within a line change nothing here, and a segment picked by a click stays marked.
    if (line == cursor_line_) return;
    cursor_line_ = line;
    size_t first = 0, last = 0;
    path_->segments_of_line(line, first, last);
    // A line with moves has its first segment highlighted. A line without any gets the cross
    // instead, at the end of the segment that segment_at_line() gives for it.
    if (first < last)
        canvas->set_highlight(static_cast<long>(first), -1);
    else
        canvas->set_highlight(-1, path_->segment_at_line(line));
}

void ToolpathPreview::select_line(long segment) {
    if (!editor_ || !path_ || segment < 0 || static_cast<size_t>(segment) >= path_->segments.size()) return;
    const int line = path_->segments[segment].line;
    if (editor_->XYToPosition(0, line) < 0) return;
    select_editor_line(line);
    // Selecting the line moves the cursor, which starts the cursor timer. With the line noted here
    // show_cursor_line() finds nothing new; otherwise it would replace the clicked segment by the
    // first one of that line.
    cursor_line_ = line;
    canvas->set_highlight(segment, -1);
}

void ToolpathPreview::place_beside_owner() {
    const wxRect main = owner_->GetScreenRect();
    int d = wxDisplay::GetFromWindow(owner_);
    const wxRect area = wxDisplay(d == wxNOT_FOUND ? 0u : static_cast<unsigned>(d)).GetClientArea();
    wxRect r(0, main.y, 720, std::max(420, main.height));
    // Example: the screen ends at 1919 and the main window at 1399. The 520 pixels between are
    // enough, so the preview starts at 1400 and is 520 wide instead of 720.
    if (area.GetRight() - main.GetRight() >= 420) {
        // Room on the right of the main window.
        r.x = main.GetRight() + 1;
        r.width = std::min(r.width, area.GetRight() - main.GetRight());
    } else {
        // Over the right part of the editor, below the tool bar.
        r.width = std::min(r.width, std::max(420, main.width / 2));
        r.x = main.GetRight() - r.width;
        r.y = main.y + 60;
        r.height = std::max(420, main.height - 60);
    }
    r.height = std::min(r.height, area.height);
    // The outer max has the last word: where the window does not fit into the area, its left and
    // top edges stay visible.
    r.x = std::max(area.x, std::min(r.x, area.GetRight() - r.width));
    r.y = std::max(area.y, std::min(r.y, area.GetBottom() - r.height));
    SetSize(r);
}
