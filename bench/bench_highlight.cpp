// Cost of a highlighting pass over the editor's whole text, against the cost
// of putting the same text into the editor. Run under Xvfb:
//   NO_AT_BRIDGE=1 xvfb-run -a ./bench_highlight
#include <benchmark/benchmark.h>
#include <wx/wx.h>

#include <string>

#include "bench/bench_wx.h"
#include "editor/editorctrl.h"
#include "editor/highlight.h"
#include "editor/syntax.h"

using benchwx::as_wx;
using benchwx::g_editor;
using benchwx::g_txt;
using benchwx::settle;

namespace {

// Program text of about `bytes` bytes: block numbers, words and comments.
std::string program_text(size_t bytes) {
    std::string text;
    text.reserve(bytes + 64);
    for (int i = 0; text.size() < bytes; ++i) {
        text += "N" + std::to_string(i * 10) + " G01 X" + std::to_string(i % 400) + ".5 Y-" +
                std::to_string(i % 97) + " F200";
        if (i % 3 == 0) text += " ;Schnitt " + std::to_string(i);
        text += "\n";
    }
    return text;
}

void set_counters(benchmark::State& state, const std::string& text) {
    long lines = 0;
    for (char c : text) lines += c == '\n';
    state.counters["lines"] = static_cast<double>(lines);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// The ranges of a pass, without the editor.
void BM_CoreRanges(benchmark::State& state) {
    const std::string text = program_text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(zov::final_ranges(text));
    set_counters(state, text);
}

// The first pass over a text just put into the editor; with `layout`, the event loop's work
// until it is idle is counted too.
void first_pass(benchmark::State& state, bool layout) {
    const std::string text = program_text(static_cast<size_t>(state.range(0)));
    // Two values that differ in one character, so that each SetValue replaces the text.
    const wxString value[2] = {as_wx(text), as_wx("X" + text.substr(1))};
    int i = 0;
    Highlight h(g_editor);
    for (auto _ : state) {
        state.PauseTiming();
        g_editor->SetValue(value[i ^= 1]);  // a fresh text without attributes
        settle();
        h.activated = TRUE;
        state.ResumeTiming();
        h.updateall();
        if (layout) settle();
    }
    set_counters(state, text);
}

void BM_HighlightFirstPass(benchmark::State& state) { first_pass(state, false); }

// A pass over a text that is already highlighted (the pass after Enter).
void BM_HighlightRepeatPass(benchmark::State& state) {
    const std::string text = program_text(static_cast<size_t>(state.range(0)));
    g_editor->SetValue(as_wx(text));
    settle();
    Highlight h(g_editor);
    h.activate(TRUE);
    for (auto _ : state) h.updateall();
    set_counters(state, text);
}

void BM_HighlightFirstPassAndLayout(benchmark::State& state) { first_pass(state, true); }

// Reference: putting the same text into the editor, with the layout that follows.
void BM_SetValue(benchmark::State& state) {
    const std::string text = program_text(static_cast<size_t>(state.range(0)));
    // Two values that differ in one character, so that each call replaces the text.
    const wxString value[2] = {as_wx(text), as_wx("X" + text.substr(1))};
    int i = 0;
    for (auto _ : state) {
        g_editor->SetValue(value[i ^= 1]);
        settle();
    }
    set_counters(state, text);
}

// Reference: the same ranges applied one wxTextCtrl::SetStyle call each.
void BM_SetStylePerRange(benchmark::State& state) {
    const std::string text = program_text(static_cast<size_t>(state.range(0)));
    g_txt->SetValue(as_wx(text));
    settle();
    const auto ranges = zov::final_ranges(text);
    const wxTextAttr sets[3] = {Highlight::style_attr(zov::StyleKind::Plain),
                                Highlight::style_attr(zov::StyleKind::Block),
                                Highlight::style_attr(zov::StyleKind::Comment)};
    for (auto _ : state)
        for (const auto& r : ranges) g_txt->SetStyle(r.start, r.end, sets[static_cast<int>(r.kind)]);
    set_counters(state, text);
}

constexpr int64_t k100KB = 100 * 1024;
constexpr int64_t k1MB = 1024 * 1024;
// About 10,000 lines of the generated text.
constexpr int64_t k10kLines = 10000 * 37;

BENCHMARK(BM_CoreRanges)->Arg(k100KB)->Arg(k10kLines)->Arg(k1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightFirstPass)->Arg(k100KB)->Arg(k10kLines)->Arg(k1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightRepeatPass)->Arg(k100KB)->Arg(k10kLines)->Arg(k1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightFirstPassAndLayout)->Arg(k100KB)->Arg(k1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetValue)->Arg(k100KB)->Arg(k10kLines)->Arg(k1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetStylePerRange)->Arg(10 * 1024)->Arg(k100KB)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchwx::run_benchmarks(argc, argv, wxSize(800, 600), wxRect(wxDefaultPosition, wxDefaultSize));
}
