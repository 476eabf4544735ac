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
// - The status line shows the limits and the lengths of feed and rapid moves.
// - Drawing: the path is projected once per view; a repaint transforms, culls what is off the
//   window and thins out points closer than half a pixel, so large programs pan and zoom
//   smoothly. Antialiased through wxGraphicsContext.
#include <wx/wx.h>
#include <wx/graphics.h>
#include <wx/timer.h>

#include <functional>
#include <memory>

#include "editor/toolpath.h"

class Project2Frm;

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
    const zov::ScreenRuns& last_runs() const { return runs_; }

  private:
    std::shared_ptr<const zov::Toolpath> path_;
    zov::View view_ = zov::View::XY;
    zov::Projection proj_;
    zov::ViewTransform tf_;
    zov::ScreenRuns runs_;
    std::vector<size_t> problem_segments_;
    std::vector<zov::Point2> scratch_;
    long highlight_ = -1, position_ = -1;
    bool fitted_ = false;
    bool moved_ = false;  // the user zoomed or panned since the last fit
    wxString empty_text_;
    // Dragging: where the button went down and the last position seen.
    bool down_ = false, dragging_ = false;
    wxPoint down_at_, last_at_;

    void reproject();
    void stroke_segment(wxGraphicsContext& gc, size_t seg);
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
    const zov::Toolpath& path() const { return *path_; }
    int rebuilds = 0;  // how often the text was read and interpreted

    // Milliseconds of quiet after the last edit before the path is redrawn.
    static constexpr int kEditPause = 400;

    // The editor's cursor moved (or the text changed): hooks call these.
    void editor_changed();
    void cursor_moved();

  private:
    Project2Frm* owner_;
    wxTextCtrl* editor_;
    std::shared_ptr<const zov::Toolpath> path_;
    wxTimer edit_timer_, cursor_timer_;
    wxString document_;  // which document the drawn path belongs to
    int cursor_line_ = -1;
    void* buffer_ = nullptr;  // the editor's text buffer while its signals are connected

    void hook_editor();
    void unhook_editor();
    void on_owner_destroy(wxWindowDestroyEvent& e);
    void on_editor_text(wxCommandEvent& e);
    void on_editor_input(wxEvent& e);
    void show_cursor_line();
    void select_line(long segment);
    void place_beside_owner();
    void update_texts();
};
