/*
 * Runs Google Benchmark cases inside a live wxWidgets program and feeds it X input. run_benchmarks
 * first lets the library take its own flags, then goes through with_wx, which starts wx, installs
 * the g_input filter, runs the body and undoes both. The frame and its two controls are globals
 * that are set before the `more` hook runs and must not be used once the frame is destroyed. A
 * case typically sends input with the x... functions, lets settle or settle_quiet drain the event
 * loop, and compares times from now().
 */
#include "bench/bench_wx.h"

#include <benchmark/benchmark.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <fstream>
#include <vector>

#include "editor/editorctrl.h"
#include "editor/progfile.h"

namespace benchwx {

wxFrame* g_frame = nullptr;
wxTextCtrl* g_txt = nullptr;
EditorCtrl* g_editor = nullptr;
InputCounter g_input;

namespace {

class BenchApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};

Display* xdisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

}  // namespace

// Latin-1 maps each byte to one character, so no byte sequence is invalid; the explicit size keeps
// embedded zero bytes.
wxString as_wx(const std::string& bytes) { return wxString(bytes.data(), wxConvISO8859_1, bytes.size()); }

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void settle() {
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->Yield(true);
}

// Returns the time of the last work, not of the return: if work ends at 1.00 with quiet 0.06, the
// loop leaves at about 1.06 but yields 1.00, so the waiting is not measured.
double settle_quiet(double quiet) {
    double last = now();
    const double give_up = last + 120;
    for (;;) {
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        const bool did = g_main_context_iteration(nullptr, FALSE);
        const double t = now();
        if (did)
            last = t;
        else if (t - last > quiet || t > give_up)
            return last;
        else
            g_usleep(300);
    }
}

std::string write_program(const std::string& dir, const std::string& name, const std::string& text) {
    const std::string hdr(53, ' ');
    const std::vector<unsigned char> bytes = zov::build_program_file(hdr.data(), 53, 1, text);
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void xkey(unsigned long keysym, bool ctrl) {
    Display* d = xdisplay();
    const KeyCode c = XKeysymToKeycode(d, keysym);
    const KeyCode ctl = XKeysymToKeycode(d, XK_Control_L);
    if (ctrl) XTestFakeKeyEvent(d, ctl, True, CurrentTime);
    XTestFakeKeyEvent(d, c, True, CurrentTime);
    XTestFakeKeyEvent(d, c, False, CurrentTime);
    if (ctrl) XTestFakeKeyEvent(d, ctl, False, CurrentTime);
    // Xlib buffers requests, so without the flush the keys could stay in this process while the
    // caller waits for them.
    XFlush(d);
}

void xpointer(int x, int y) {
    Display* d = xdisplay();
    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XFlush(d);
}

void xbutton(int button, bool down) {
    Display* d = xdisplay();
    XTestFakeButtonEvent(d, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XFlush(d);
}

int InputCounter::FilterEvent(wxEvent& e) {
    const wxEventType t = e.GetEventType();
    if (t == wxEVT_KEY_UP)
        ++key_released;
    else if (t == wxEVT_MOTION)
        ++motions;
    else if (t == wxEVT_MOUSEWHEEL)
        ++wheels;
    // Event_Skip lets the event go on to its normal handlers; the filter only counts.
    return Event_Skip;
}

int with_wx(int argc, char** argv, const std::function<void()>& body) {
    wxApp::SetInstance(new BenchApp());
    // wx is told of one argument, the program name, so it never parses the benchmark's command
    // line.
    int wxargc = 1;
    if (!wxEntryStart(wxargc, argv)) return 2;
    (void)argc;
    wxTheApp->CallOnInit();
    wxEvtHandler::AddFilter(&g_input);
    body();
    // g_input is a static object that outlives wx, so it has to leave the filter list before the
    // cleanup.
    wxEvtHandler::RemoveFilter(&g_input);
    wxEntryCleanup();
    return 0;
}

int run_benchmarks(int argc, char** argv, wxSize frame_size, wxRect editor, const std::function<void()>& more,
                   const std::function<void()>& done) {
    benchmark::Initialize(&argc, argv);
    return with_wx(argc, argv, [&] {
        g_frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, frame_size);
        g_txt = new wxTextCtrl(g_frame, wxID_ANY, wxEmptyString, editor.GetPosition(), editor.GetSize(),
                               wxTE_MULTILINE | wxTE_RICH | wxTE_NOHIDESEL | wxTE_DONTWRAP);
        g_txt->SetFont(
            wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Courier New"));
        g_editor = new EditorCtrl(g_frame, wxID_ANY);
        g_editor->SetSize(editor);
        if (more) more();
        g_frame->Show();
        settle();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (done) done();
        g_frame->Destroy();
        // Destroy on a frame defers the deletion, so pending work is run once more while wx is
        // still up.
        settle();
    });
}

}  // namespace benchwx
