// The toolpath preview on a 40,000-line program: interpreting it, the first drawing, and one
// frame of panning or zooming, against what the user compares them with: opening the same
// program in the editor, and one frame at 60 Hz. Run under Xvfb:
//   NO_AT_BRIDGE=1 xvfb-run -a ./bench_toolpath
#include <benchmark/benchmark.h>
#include <wx/dcmemory.h>
#include <wx/wx.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/Project2Frm.h"
#include "editor/highlight.h"
#include "editor/preview.h"
#include "editor/toolpath.h"

namespace {

wxFrame* g_frame = nullptr;
wxTextCtrl* g_txt = nullptr;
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

wxString as_wx(const std::string& bytes) { return wxString(bytes.data(), wxConvISO8859_1, bytes.size()); }

void settle() {
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->Yield(true);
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

// One frame while dragging or turning the wheel: the view moves, everything is drawn again.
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

// The same frame on the screen: the canvas repaints itself in its shown window.
void BM_ToolpathPanOnScreen(benchmark::State& state) {
    auto tp = std::make_shared<zov::Toolpath>(zov::make_toolpath(text40k()));
    g_canvas->set_path(tp, true);
    g_canvas->Update();
    int i = 0;
    for (auto _ : state) {
        g_canvas->pan((i++ % 2) ? 7 : -7, 0);
        g_canvas->Update();
    }
    counters(state, *tp);
}

// Reference: opening the program in the editor, the text put in and laid out; with `hl` the
// highlighting pass that follows when highlighting is switched on.
void open_program(benchmark::State& state, bool hl) {
    const std::string& text = text40k();
    const wxString value[2] = {as_wx(text), as_wx("X" + text.substr(1))};
    int i = 0;
    Highlight h(g_txt);
    for (auto _ : state) {
        g_txt->ChangeValue(value[i ^= 1]);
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

BENCHMARK(BM_ToolpathInterpret)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolpathPreviewOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolpathPanFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolpathPanFrameZoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolpathWheelFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolpathPanOnScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProgramHighlighted)->Unit(benchmark::kMillisecond);

class BenchApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new BenchApp());
    int wxargc = 1;
    if (!wxEntryStart(wxargc, argv)) return 2;
    wxTheApp->CallOnInit();
    g_frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1280, 760));
    g_txt = new wxTextCtrl(g_frame, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxSize(370, 700),
                           wxTE_MULTILINE | wxTE_RICH | wxTE_PROCESS_ENTER | wxTE_NOHIDESEL | wxTE_DONTWRAP);
    g_txt->SetFont(
        wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Courier New"));
    g_canvas = new ToolpathCanvas(g_frame);
    g_canvas->SetSize(375, 0, kW, kH);
    g_frame->Show();
    settle();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_frame->Destroy();
    settle();
    wxEntryCleanup();
    return 0;
}
