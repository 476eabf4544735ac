#pragma once
// What the benchmarks on a display share (run them under Xvfb; scripts/bench does this):
// - `run_benchmarks` starts wx, shows a frame holding an editor control made as the main window
//   makes its editor, runs the Google Benchmark cases named on the command line, and cleans up.
// - Time is wall time (`now`); `settle` handles what is pending, `settle_quiet` runs the event
//   loop until nothing happened for a while and returns when the last piece of work ended.
// - Keys and the mouse go in through XTest, so the X server delivers them like a person's;
//   `g_input` counts what the program has seen arrive, so a case can wait for its own input.
#include <wx/wx.h>

#include <functional>
#include <string>

class EditorCtrl;

namespace benchwx {

extern wxFrame* g_frame;
extern wxTextCtrl* g_txt;
// The program's editor control, in the same place (shown instead of g_txt where a bench uses it).
extern EditorCtrl* g_editor;

wxString as_wx(const std::string& bytes);
double now();
void settle();
double settle_quiet(double quiet = 0.06);

// A program file as the controller writes it (header, text, end marker, fill); returns its path.
std::string write_program(const std::string& dir, const std::string& name, const std::string& text);

// XTest input to the display's focus / pointer.
void xkey(unsigned long keysym, bool ctrl = false);
void xpointer(int x, int y);  // screen position
void xbutton(int button, bool down);

// What the program has seen arrive.
struct InputCounter : public wxEventFilter {
    long key_released = 0, motions = 0, wheels = 0;
    int FilterEvent(wxEvent& e) override;
};
extern InputCounter g_input;

// `frame_size`: the frame; `editor`: where the editor control stands in it; `more` adds what a
// benchmark needs to the frame before it is shown; `done` closes what the benchmarks opened,
// before wx stops. Returns the exit code.
int run_benchmarks(int argc, char** argv, wxSize frame_size, wxRect editor,
                   const std::function<void()>& more = {}, const std::function<void()>& done = {});

// wx started and stopped around `body`, with the input counter installed; for a main of its own.
int with_wx(int argc, char** argv, const std::function<void()>& body);

}  // namespace benchwx
