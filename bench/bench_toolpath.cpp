// The toolpath preview on a 40,000-line program: interpreting it, drawing it whole, and what the
// user waits for in the real window (F5, a pan step, a wheel step, the sharp picture after a
// step), against what the user compares them with: opening the same program, and one frame at
// 60 Hz. Run under Xvfb (scripts/bench does):
//   NO_AT_BRIDGE=1 xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_toolpath
//
// The window cases drive the real main window and its preview through XTest: a key, a mouse
// move with the button held, a wheel notch, each delivered by the X server like a person's. A
// case is timed from just before the input until the end of the preview's repaint that shows
// it (the window's frame clock after-paint), once the program has seen the input arrive.
#include <benchmark/benchmark.h>
// The program's headers before the X11 headers, whose macro None would clash with enum names.
#include "app/Project2Frm.h"
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/dcmemory.h>
#include <wx/wx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Project2Frm.h"
#include "bench/bench_wx.h"
#include "editor/editorctrl.h"
#include "editor/highlight.h"
#include "editor/preview.h"
#include "editor/toolpath.h"

using benchwx::as_wx;
using benchwx::g_editor;
using benchwx::g_input;
using benchwx::g_txt;
using benchwx::now;
using benchwx::settle;

namespace {

ToolpathCanvas* g_canvas = nullptr;
constexpr int kW = 900, kH = 700;  // the drawing's size in pixels

std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v);
    return b;
}

// A pocketing program of `lines` lines: 300 pockets in a grid, each plunged, cleared in a
// zigzag, finished with arcs by I/J and by R, then retracted; block numbers and comments.
std::string program(int lines) {
    std::string t = "%\nO1234 (TASCHEN)\nN10 G90 G71 G17\nN20 T1 M6\nN30 S3000 M3\n";
    int n = 5, block = 40;
    auto add = [&](const std::string& s) {
        t += "N" + std::to_string(block) + " " + s + "\n";
        block += 10;
        ++n;
    };
    for (int p = 0; n < lines; ++p) {
        const double cx = 20 + 25 * (p % 20), cy = 20 + 25 * ((p / 20) % 15);
        add("G0 X" + num(cx - 8) + " Y" + num(cy - 6) + " Z5 ; Tasche " + std::to_string(p));
        add("G1 Z-2 F200");
        for (int k = 0; k < 24 && n < lines; ++k)
            add("G1 X" + num(k % 2 ? cx - 8 : cx + 8) + " Y" + num(cy - 6 + k * 0.5) + " F600");
        add("G1 X" + num(cx + 9) + " Y" + num(cy));
        add("G3 X" + num(cx - 9) + " Y" + num(cy) + " I-9 J0");
        add("G3 X" + num(cx + 9) + " Y" + num(cy) + " R9");
        add("G2 X" + num(cx) + " Y" + num(cy - 9) + " R-9");
        add("G0 Z5");
    }
    return t + "M30\n%\n";
}

const std::string& text40k() {
    static const std::string t = program(40000);
    return t;
}

void counters(benchmark::State& state, const zov::Toolpath& tp) {
    state.counters["lines"] = 40000;
    state.counters["segments"] = static_cast<double>(tp.segments.size());
    state.counters["points"] = static_cast<double>(tp.points.size());
}

// One drawing of the canvas into a bitmap through the same code as its paint handler.
void draw_once() {
    wxBitmap bmp(kW, kH, 24);
    wxMemoryDC dc(bmp);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    g_canvas->draw(*gc, kW, kH);
}

// Interpreting the text (what follows each pause in typing, after the text is read).
void BM_ToolpathInterpret(benchmark::State& state) {
    const std::string& text = text40k();
    zov::Toolpath tp;
    for (auto _ : state) {
        tp = zov::make_toolpath(text);
        benchmark::DoNotOptimize(zov::project(tp, zov::View::XY));
    }
    counters(state, tp);
}

// What F5 costs on this program: read the editor's text, interpret, project, draw fitted.
void BM_ToolpathPreviewOpen(benchmark::State& state) {
    g_txt->ChangeValue(as_wx(text40k()));
    settle();
    std::shared_ptr<const zov::Toolpath> tp;
    for (auto _ : state) {
        tp = std::make_shared<zov::Toolpath>(zov::make_toolpath(Project2Frm::tobytes(g_txt->GetValue())));
        g_canvas->set_path(tp, true);
        draw_once();
    }
    counters(state, *tp);
}

// The whole picture drawn again for a moved view: what the preview draws in slices after a pan
// or zoom, until the view is sharp again.
void frame(benchmark::State& state, double zoom) {
    auto tp = std::make_shared<zov::Toolpath>(zov::make_toolpath(text40k()));
    g_canvas->set_path(tp, true);
    draw_once();  // fits
    if (zoom != 1) g_canvas->zoom_at(kW / 2.0, kH / 2.0, zoom);
    int i = 0;
    for (auto _ : state) {
        g_canvas->pan((i++ % 2) ? 7 : -7, 3 * ((i % 4) - 1.5));
        draw_once();
    }
    state.counters["segments_drawn"] = static_cast<double>(g_canvas->last_runs().segments_drawn);
    state.counters["points_drawn"] = static_cast<double>(g_canvas->last_runs().xy.size() / 2);
    counters(state, *tp);
}
void BM_ToolpathPanFrame(benchmark::State& state) { frame(state, 1); }
void BM_ToolpathPanFrameZoomed(benchmark::State& state) { frame(state, 8); }

void BM_ToolpathWheelFrame(benchmark::State& state) {
    auto tp = std::make_shared<zov::Toolpath>(zov::make_toolpath(text40k()));
    g_canvas->set_path(tp, true);
    draw_once();
    int i = 0;
    for (auto _ : state) {
        g_canvas->zoom_at(kW * 0.4, kH * 0.6, (i++ % 2) ? 1.25 : 0.8);
        draw_once();
    }
    counters(state, *tp);
}

// Reference: opening the program in the editor, the text put in and laid out; with `hl` the
// highlighting pass that follows when highlighting is switched on.
void open_program(benchmark::State& state, bool hl) {
    const std::string& text = text40k();
    const wxString value[2] = {as_wx(text), as_wx("X" + text.substr(1))};
    int i = 0;
    Highlight h(g_editor);
    for (auto _ : state) {
        g_editor->ChangeValue(value[i ^= 1]);
        if (hl) {
            h.activated = TRUE;
            h.updateall();
        }
        settle();
    }
    state.counters["lines"] = 40000;
}
void BM_OpenProgram(benchmark::State& state) { open_program(state, false); }
void BM_OpenProgramHighlighted(benchmark::State& state) { open_program(state, true); }

// ---- the real main window and its preview ----

struct Window {
    std::string dir, program, small;  // the 40,000-line program and one of 20 lines
    std::string open;                 // the one open in the main window
    Project2Frm* frm = nullptr;
    ToolpathPreview* hooked = nullptr;  // the preview whose repaints are recorded
    std::vector<double> paints;         // the preview's after-paint times
};
Window g_win;

void preview_painted(GdkFrameClock*, gpointer) { g_win.paints.push_back(now()); }

// Records the repaints of the preview window the main window has now.
void hook_preview() {
    ToolpathPreview* p = g_win.frm ? g_win.frm->preview : nullptr;
    if (!p) g_win.hooked = nullptr;
    if (!p || p == g_win.hooked) return;
    GdkWindow* gw = gtk_widget_get_window(p->GetHandle());
    if (!gw) return;
    g_signal_connect(gdk_window_get_frame_clock(gw), "after-paint", G_CALLBACK(preview_painted), nullptr);
    g_win.hooked = p;
}

// Runs the event loop until `done` holds; gives up (and ends the run) after `limit` seconds.
void run_until(const std::function<bool()>& done, const char* what, double limit = 60) {
    const double end = now() + limit;
    while (!done()) {
        if (now() > end) {
            std::fprintf(stderr, "bench_toolpath: %s did not happen\n", what);
            std::exit(1);
        }
        wxTheApp->ProcessPendingEvents();
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(100);
        hook_preview();
    }
}

void focus_main() {
    GdkWindow* gw = gtk_widget_get_window(g_win.frm->GetHandle());
    XSetInputFocus(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), GDK_WINDOW_XID(gw), RevertToParent,
                   CurrentTime);
    benchwx::settle_quiet();
}

void close_preview() {
    if (!g_win.frm->preview) return;
    g_win.frm->preview->Destroy();
    g_win.hooked = nullptr;
    benchwx::settle_quiet();
}

// The main window, made once, with the 40,000-line program open.
Project2Frm* main_window() {
    if (g_win.frm) return g_win.frm;
    g_win.frm = new Project2Frm(NULL);
    g_win.frm->Show();
    benchwx::settle_quiet();
    g_win.frm->file_open(g_win.program.c_str());
    g_win.open = g_win.program;
    benchwx::settle_quiet();
    focus_main();
    return g_win.frm;
}

// The main window showing `program`, as the user opens it.
void show_program(const std::string& program) {
    main_window();
    if (g_win.open == program) return;
    g_win.frm->changed = 0;
    g_win.frm->file_open(program.c_str());
    g_win.open = program;
    if (g_win.frm->preview) g_win.frm->preview->refresh_now();
    benchwx::settle_quiet();
}

// F5 from the keyboard: seconds until the preview shows the whole program, drawn sharp.
double press_f5() {
    focus_main();
    const long seen = g_input.key_released;
    const double t0 = now();
    benchwx::xkey(XK_F5);
    run_until([&] { return g_input.key_released > seen; }, "F5");
    run_until([] { return g_win.frm->preview && g_win.frm->preview->canvas->painted_sharp(); },
              "the preview's sharp picture");
    return g_win.paints.back() - t0;
}

// The preview open and sharp, showing the whole of `program` (zoomed by `zoom` about the middle).
ToolpathCanvas* preview_at(double zoom, const std::string& program = g_win.program) {
    show_program(program);
    if (!g_win.frm->preview) press_f5();
    ToolpathCanvas* c = g_win.frm->preview->canvas;
    c->fit();
    const wxSize s = c->GetClientSize();
    if (zoom != 1) c->zoom_at(s.x / 2.0, s.y / 2.0, zoom);
    run_until([&] { return c->painted_sharp(); }, "the preview's sharp picture");
    benchwx::settle_quiet();
    return c;
}

void window_counters(benchmark::State& state, ToolpathCanvas* c) {
    state.counters["canvas_w"] = c->GetClientSize().x;
    state.counters["canvas_h"] = c->GetClientSize().y;
    state.counters["lines"] = 40000;
}

// Reference: opening the program in the main window (highlighting on), until it is quiet.
void BM_WindowOpenProgram(benchmark::State& state) {
    show_program(g_win.program);
    close_preview();
    for (auto _ : state) {
        g_win.frm->changed = 0;
        const double t0 = now();
        g_win.frm->file_open(g_win.program.c_str());
        state.SetIterationTime(benchwx::settle_quiet() - t0);
    }
    state.counters["lines"] = 40000;
}

// F5 with the preview closed: it opens beside the editor and draws the program.
void BM_WindowF5(benchmark::State& state) {
    show_program(g_win.program);
    for (auto _ : state) {
        state.PauseTiming();
        close_preview();
        state.ResumeTiming();
        state.SetIterationTime(press_f5());
    }
    window_counters(state, g_win.frm->preview->canvas);
}

// Dragging the drawing: one mouse move of 7 pixels after another, the button held, each timed
// to the repaint that shows it. With `until_sharp`, each move starts from a sharp view and is
// timed until the picture of the new view is drawn and shown.
void drag(benchmark::State& state, double zoom, bool until_sharp,
          const std::string& program = g_win.program) {
    ToolpathCanvas* c = preview_at(zoom, program);
    const wxPoint at = c->ClientToScreen(wxPoint(c->GetClientSize().x / 2, c->GetClientSize().y / 2));
    benchwx::xpointer(at.x, at.y);
    benchwx::settle_quiet();
    benchwx::xbutton(1, true);
    const long down = g_input.motions;
    benchwx::xpointer(at.x + 10, at.y);  // past the few pixels that still count as a click
    run_until([&] { return g_input.motions > down; }, "the first drag step");
    run_until([&] { return c->painted_sharp(); }, "the preview's sharp picture");
    int i = 0;
    for (auto _ : state) {
        if (until_sharp) {
            state.PauseTiming();
            run_until([&] { return c->painted_sharp(); }, "the preview's sharp picture");
            benchwx::settle_quiet();
            state.ResumeTiming();
        }
        const long seen = g_input.motions;
        const double t0 = now();
        benchwx::xpointer(at.x + 10 + (i % 2 ? 0 : 7), at.y + (i % 4 < 2 ? 0 : 3));
        ++i;
        run_until([&] { return g_input.motions > seen; }, "a drag step");
        const size_t mark = g_win.paints.size();
        if (until_sharp) {
            run_until([&] { return c->painted_sharp(); }, "the preview's sharp picture");
            state.SetIterationTime(g_win.paints.back() - t0);
        } else {
            run_until([&] { return g_win.paints.size() > mark; }, "the repaint of a drag step");
            state.SetIterationTime(g_win.paints[mark] - t0);
        }
    }
    benchwx::xbutton(1, false);
    benchwx::settle_quiet();
    window_counters(state, c);
}
void BM_WindowPanStep(benchmark::State& state) { drag(state, 1, false); }
void BM_WindowPanStepZoomed(benchmark::State& state) { drag(state, 8, false); }
// Reference: the same step on a program of 20 lines, what the window costs without the path.
void BM_WindowPanStepSmall(benchmark::State& state) { drag(state, 1, false, g_win.small); }
void BM_WindowPanSharp(benchmark::State& state) { drag(state, 1, true); }
void BM_WindowPanSharpZoomed(benchmark::State& state) { drag(state, 8, true); }

// Turning the wheel over the drawing: one notch in, one out, each timed to its repaint.
void wheel(benchmark::State& state, double zoom, const std::string& program = g_win.program) {
    ToolpathCanvas* c = preview_at(zoom, program);
    const wxPoint at = c->ClientToScreen(wxPoint(c->GetClientSize().x * 2 / 5, c->GetClientSize().y * 3 / 5));
    benchwx::xpointer(at.x, at.y);
    benchwx::settle_quiet();
    int i = 0;
    for (auto _ : state) {
        const int button = (i++ % 2) ? 5 : 4;
        const long seen = g_input.wheels;
        const double t0 = now();
        benchwx::xbutton(button, true);
        benchwx::xbutton(button, false);
        run_until([&] { return g_input.wheels > seen; }, "a wheel notch");
        const size_t mark = g_win.paints.size();
        run_until([&] { return g_win.paints.size() > mark; }, "the repaint of a wheel notch");
        state.SetIterationTime(g_win.paints[mark] - t0);
    }
    benchwx::settle_quiet();
    window_counters(state, c);
}
void BM_WindowWheelStep(benchmark::State& state) { wheel(state, 1); }
void BM_WindowWheelStepZoomed(benchmark::State& state) { wheel(state, 8); }
void BM_WindowWheelStepSmall(benchmark::State& state) { wheel(state, 1, g_win.small); }

BENCHMARK(BM_ToolpathInterpret)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolpathPreviewOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolpathPanFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolpathPanFrameZoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolpathWheelFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProgramHighlighted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowOpenProgram)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowF5)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowPanStep)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowPanStepZoomed)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowPanStepSmall)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowWheelStepSmall)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowWheelStep)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowWheelStepZoomed)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowPanSharp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowPanSharpZoomed)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The main window runs in a home of its own: its configuration puts it at the left, so that
    // the preview opens beside it at its usual size.
    char tmpl[] = "/tmp/zovbench_tp.XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    g_win.dir = tmpl;
    const std::string conf = g_win.dir + "/.config";
    ::mkdir(conf.c_str(), 0700);
    ::setenv("HOME", g_win.dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", conf.c_str(), 1);
    if (::chdir(g_win.dir.c_str()) != 0) return 1;
    std::ofstream(conf + "/Zov Floppy.conf")
        << "Path=" << g_win.dir << "\nSyntaxHighlighter=1\nLog=0\nWidth=560\nHeight=900\nX=0\nY=0\n";
    g_win.program = benchwx::write_program(g_win.dir, "GROSS.prog", text40k());
    g_win.small = benchwx::write_program(g_win.dir, "KLEIN.prog", program(20));
    const int rc = benchwx::run_benchmarks(
        argc, argv, wxSize(1280, 760), wxRect(0, 0, 370, 700),
        [] {
            g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, "gtk-enable-animations",
                         FALSE, nullptr);
            g_canvas = new ToolpathCanvas(benchwx::g_frame);
            g_canvas->SetSize(375, 0, kW, kH);
        },
        [] {
            if (!g_win.frm) return;
            g_win.frm->changed = 0;
            g_win.frm->Destroy();
        });
    const std::string rm = "rm -rf '" + g_win.dir + "'";
    if (std::system(rm.c_str()) != 0) return 1;
    return rc;
}
