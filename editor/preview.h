#pragma once
// The toolpath preview: a window beside the editor that draws the path of the open program.
//
// - It reads the editor's text, not the saved file: what is drawn is what is being edited.
//   Edits are followed after a pause in typing (one timer restarted by every change), never
//   on each key; F5 or the menu item re-reads at once.
// - Views XY, XZ and YZ; feed moves solid, rapid moves dashed in another colour, the start
//   point marked, axes through the origin, a scale bar. The wheel zooms at the mouse, dragging
//   pans, "Einpassen" (or Home) fits the whole path.
// - A click on a segment selects its line in the editor; the editor's cursor line highlights
//   its segment (or marks where the tool stands after that line). Blocks the machine would
//   refuse are drawn in red and named above the drawing.
// - The status line shows the limits, the lengths of feed and rapid moves and the machining time
//   (rapid rate "Eilgang" from the settings); moves outside the travel limits of the settings
//   ("VerfahrwegX/Y/Z") are drawn red and named above the drawing.
// - Beside the drawing, the tool list: each tool with its line, comment, feed length and time; a
//   click on a tool selects its line in the editor.
// - The fitted drawing leaves the bottom strip to the scale bar, so that neither the path nor
//   the X axis runs under its label.
// - Drawing: the path is projected once per view; drawing it transforms, culls what is off the
//   window and thins out points closer than a pixel and a half. Antialiased through
//   wxGraphicsContext.
// - Panning and zooming never wait for the path to be drawn: the path is kept as a picture of the
//   view it was drawn for, and a repaint shows that picture moved and scaled to the current view,
//   with the highlight, the marks, the legend and the scale drawn sharp on top. The picture of the
//   current view is drawn anew in slices of a few milliseconds while the program is idle, so
//   input is answered between slices; when it is done it replaces the old one. A picture being
//   drawn is never thrown away for a pan or zoom (it still serves as the next stand-in); only a
//   new path, another plane or another size starts over.
#include <wx/wx.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/listctrl.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>

#include "editor/editorctrl.h"
#include "editor/toolpath.h"

class Project2Frm;

// Draws what only changes with the view (background, axes, the path, the blocks the machine would
// refuse) a part at a time: it stops at a deadline and goes on from there on the next call, with
// the same strokes in the same order as one uninterrupted drawing.
class PathPainter {
  public:
    using Clock = std::chrono::steady_clock;
    // The inputs must stay unchanged until the drawing is done or abandoned.
    void start(const zov::Toolpath& tp, const zov::Projection& pr, const std::vector<size_t>& problems,
               const zov::ViewTransform& tf, zov::View view, int w, int h);
    // Draws on until everything is drawn (true) or `deadline` has passed (false).
    bool draw_some(wxGraphicsContext& gc, Clock::time_point deadline = Clock::time_point::max());
    const zov::ScreenRuns& runs() const { return runs_; }

  private:
    const zov::Toolpath* tp_ = nullptr;
    const zov::Projection* pr_ = nullptr;
    const std::vector<size_t>* problems_ = nullptr;
    zov::ViewTransform tf_;
    zov::View view_ = zov::View::XY;
    int w_ = 0, h_ = 0;
    zov::ScreenRuns runs_;
    enum Stage { Base, Rapid, Feed, Problems, Done } stage_ = Done;
    size_t run_ = 0, at_ = 0;  // the next stroke: run and its first point
};

class ToolpathCanvas : public wxWindow {
  public:
    ToolpathCanvas(wxWindow* parent, wxWindowID id = wxID_ANY);

    // A new path (shared with the preview); `refit` shows it whole, otherwise the view stays.
    void set_path(std::shared_ptr<const zov::Toolpath> path, bool refit);
    void set_view(zov::View v);  // switches the plane and fits
    zov::View view() const { return view_; }
    void fit();
    void zoom_at(double sx, double sy, double factor);
    void pan(double dx, double dy);
    // The segment drawn highlighted (-1 none) and the tool's position mark (-1 none: no mark;
    // otherwise the segment whose end is marked).
    void set_highlight(long segment, long position);
    long highlight() const { return highlight_; }
    long position() const { return position_; }
    void set_empty_text(const wxString& text);

    // Called with the segment a click hit.
    std::function<void(long)> on_segment_click;

    // Everything one repaint shows, on any graphics context of w x h pixels.
    void draw(wxGraphicsContext& gc, int w, int h);

    const zov::ViewTransform& transform() const { return tf_; }
    const zov::Projection& projection() const { return proj_; }
    const zov::ScreenRuns& last_runs() const { return *last_runs_; }
    // The picture shown is that of the current path, view and size (nothing is left to draw).
    bool sharp() const;
    // ... and the last repaint showed it.
    bool painted_sharp() const { return painted_sharp_ && sharp(); }
    // Milliseconds of drawing per slice while the program is idle.
    static constexpr int kSliceMs = 3;

  private:
    std::shared_ptr<const zov::Toolpath> path_;
    zov::View view_ = zov::View::XY;
    zov::Projection proj_;
    zov::ViewTransform tf_;
    std::vector<size_t> problem_segments_;
    std::vector<zov::Point2> scratch_;
    long highlight_ = -1, position_ = -1;
    bool fitted_ = false;
    bool moved_ = false;  // the user zoomed or panned since the last fit
    wxString empty_text_;
    // Dragging: where the button went down and the last position seen.
    bool down_ = false, dragging_ = false;
    wxPoint down_at_, last_at_;

    // The path's picture: `shown_` the last one finished, `work_` the one being drawn.
    struct Picture {
        wxBitmap bmp;
        wxGraphicsBitmap gbmp;
        zov::ViewTransform tf;
        wxSize size;
        unsigned content = 0;
        bool ok = false;
    };
    Picture shown_, work_;
    std::unique_ptr<wxMemoryDC> work_dc_;
    std::unique_ptr<wxGraphicsContext> work_gc_;
    PathPainter painter_, sync_painter_;
    const zov::ScreenRuns* last_runs_ = &painter_.runs();
    bool drawing_ = false, painted_sharp_ = false;
    // Counts changes of what the picture shows other than by moving the view: path, plane.
    unsigned content_ = 1;

    void reproject();
    // What the picture shows changed; `keep_old` leaves the old picture as a stand-in until the
    // new one is done (an edit), otherwise nothing is shown of it (another program, plane).
    void content_changed(bool keep_old);
    void fit_if_new(int w, int h);
    void start_picture();
    bool draw_slice(int ms, bool refresh = true);  // true when the picture is finished
    void abandon_picture();
    void paint_picture(wxGraphicsContext& gc, int w, int h);
    void draw_overlay(wxGraphicsContext& gc, int w, int h);
    void on_idle(wxIdleEvent&);
    void on_paint(wxPaintEvent&);
    void on_size(wxSizeEvent&);
    void on_left_down(wxMouseEvent&);
    void on_left_up(wxMouseEvent&);
    void on_motion(wxMouseEvent&);
    void on_wheel(wxMouseEvent&);
    void on_capture_lost(wxMouseCaptureLostEvent&);
    void on_key(wxKeyEvent&);
};

class ToolpathPreview : public wxFrame {
  public:
    explicit ToolpathPreview(Project2Frm* owner);
    ~ToolpathPreview() override;

    // Reads the editor's text now and draws it; fits the view when the document changed.
    void refresh_now();

    ToolpathCanvas* canvas = nullptr;
    wxRadioButton* view_buttons[3] = {nullptr, nullptr, nullptr};
    wxButton* fit_button = nullptr;
    wxStaticText* notes = nullptr;  // words not evaluated, problems
    wxStatusBar* status = nullptr;
    wxListCtrl* tools = nullptr;  // the tool list beside the drawing
    // Selects in the editor the line of the tool in row `row` of the tool list.
    void select_tool(long row);
    const zov::Toolpath& path() const { return *path_; }
    int rebuilds = 0;  // how often the text was read and interpreted

    // Milliseconds of quiet after the last edit before the path is redrawn.
    static constexpr int kEditPause = 400;

    // The editor's cursor moved (or the text changed): hooks call these.
    void editor_changed();
    void cursor_moved();

  private:
    Project2Frm* owner_;
    EditorCtrl* editor_;
    std::shared_ptr<const zov::Toolpath> path_;
    wxTimer edit_timer_, cursor_timer_;
    wxString document_;  // which document the drawn path belongs to
    int cursor_line_ = -1;
    int listener_ = 0;  // the editor's listener of text changes while hooked

    void hook_editor();
    void unhook_editor();
    void on_owner_destroy(wxWindowDestroyEvent& e);
    void on_editor_ui(wxStyledTextEvent& e);
    void show_cursor_line();
    void select_line(long segment);
    void place_beside_owner();
    void update_texts();
    void update_tools();
    void select_editor_line(int line);
    zov::ToolpathOptions machine_options() const;
};
