// What the user waits for in the real main window, measured under Xvfb.
//
// - Each case does what the user does: a key goes in through XTest (the X server delivers it to
//   the window as a typed key), a menu command through the window's event table, a button of
//   the find dialog as the event that button sends.
// - A case ends when the window is quiet again: the time taken is from just before the key or
//   command until the end of the last piece of work the event loop did (key handling, layout,
//   repaint) before nothing happened for 60 ms. Cursor blink and animations are off, so nothing
//   periodic keeps the loop busy.
// - Each case is measured side by side with its reference in the same process, interleaved, so
//   the machine's load hits both alike. Every sample is written out; nothing is dropped.
//
//   bench_window OUT.json ZOVDISK [QUICK]      (run under xvfb-run; scripts/bench does this)
//   bench_window --write-program DIR NAME LINES   DIR/NAME.prog and the same text as DIR/NAME.nc
#include <wx/wx.h>
#include <wx/evtloop.h>
#include <wx/fdrepdlg.h>
#include <wx/fileconf.h>
#include <wx/testing.h>

// Before the X11 headers, whose macro None would clash with the store's error names.
#include "project/projekt.h"
#include "app/Project2Frm.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/Project2Frm.h"
#include "bench/bench_wx.h"
#include "editor/CompareDLG.h"
#include "editor/Satznummern.h"
#include "disk/FloppyDisk.h"
#include "disk/imaging.h"
#include "disk/layout.h"
#include "disk/stick.h"
#include "disk/usb_ch.h"
#include "editor/highlight.h"
#include "editor/progfile.h"
#include "editor/textsearch.h"

using benchwx::as_wx;
using benchwx::now;
using benchwx::write_program;
using benchwx::xkey;

namespace {

double settle(double quiet = 0.06) { return benchwx::settle_quiet(quiet); }

Display* xdisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// Seconds from sending the key until the window is quiet again after handling it.
double timed_key(KeySym sym, bool ctrl = false) {
    settle();
    const long seen = benchwx::g_input.key_released;
    const double t0 = now();
    xkey(sym, ctrl);
    while (benchwx::g_input.key_released < seen + (ctrl ? 2 : 1) && now() - t0 < 10) {
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
    }
    if (benchwx::g_input.key_released < seen + (ctrl ? 2 : 1)) {
        std::fprintf(stderr, "bench: a key did not arrive\n");
        std::exit(1);
    }
    return settle() - t0;
}

double timed(const std::function<void()>& action) {
    settle();
    const double t0 = now();
    action();
    return settle() - t0;
}

// Times of the main window's repaints (its frame clock's after-paint).
std::vector<double> g_paints;
void painted(GdkFrameClock*, gpointer) { g_paints.push_back(now()); }

// The same as timed(); `first` gets the seconds until the first repaint after the action began,
// when the window first shows its result.
double timed_first(const std::function<void()>& action, double& first) {
    settle();
    const size_t mark = g_paints.size();
    const double t0 = now();
    action();
    const double end = settle();
    first = g_paints.size() > mark ? g_paints[mark] - t0 : end - t0;
    return end - t0;
}

long rss_bytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
}

// Program text of `lines` lines, about 28.5 bytes each (40,000 lines: 1.14 MB): block numbers,
// moves, a comment on every third line and "M08" on every 50th (800 in 40,000 lines).
std::string program_text(int lines) {
    std::string t;
    t.reserve(static_cast<size_t>(lines) * 30);
    for (int i = 0; i < lines; ++i) {
        t += "N" + std::to_string(i * 10) + " G01 X" + std::to_string(i % 400) + ".5 Y" +
             std::to_string(i % 97) + " F200";
        if (i % 3 == 0) t += " ;S" + std::to_string(i % 10);
        if (i % 50 == 25) t += " M08";
        t += "\n";
    }
    return t;
}

// Wall time of a process (a path, or a command found on PATH) to its end.
double timed_process(const std::vector<std::string>& argv) {
    const double t0 = now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        execvp(a[0], a.data());  // dd and the like are found on PATH
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double t = now() - t0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench: %s failed\n", argv[1].c_str());
        std::exit(1);
    }
    return t;
}

// Answers the message box a find run ends with.
struct AnyMessage : public wxExpectModal<wxMessageDialog> {
    AnyMessage() : wxExpectModal<wxMessageDialog>(wxOK) { m_isOptional = true; }
    int OnInvoked(wxMessageDialog*) const override { return wxID_OK; }
};

void find_event(Project2Frm* f, wxEventType type, const char* s, int flags, const char* repl = "") {
    wxFindDialogEvent ev(type, wxID_ANY);
    ev.SetFindString(s);
    ev.SetReplaceString(repl);
    ev.SetFlags(flags);
    ev.SetEventObject(f);
    wxTEST_DIALOG(f->GetEventHandler()->ProcessEvent(ev), AnyMessage());
}

void command(Project2Frm* f, int id) {
    wxCommandEvent ev(wxEVT_MENU, id);
    ev.SetEventObject(f);
    f->GetEventHandler()->ProcessEvent(ev);
}

// ---- editor tools: answers for the compare and renumber dialogs ----
// The time at which a dialog was shown and its window quiet, and how long the wait for that
// quiet took (it is not the user's wait).
double g_dialog_shown = 0, g_dialog_idle = 0;

void show_and_note(wxDialog* dlg) {
    dlg->Show();
    g_dialog_shown = settle();
    g_dialog_idle = now() - g_dialog_shown;
    dlg->Hide();
}

// Chooses the entry `what` of the compare choice.
struct PickEntry : public wxExpectModalBase<wxSingleChoiceDialog, PickEntry> {
    explicit PickEntry(const wxString& what) : what(what) {}
    int OnInvoked(wxSingleChoiceDialog* dlg) const override {
        wxListBox* lb = nullptr;
        for (wxWindow* w : dlg->GetChildren())
            if ((lb = dynamic_cast<wxListBox*>(w))) break;
        if (!lb || !lb->SetStringSelection(what)) {
            std::fprintf(stderr, "bench: the compare choice does not offer the program\n");
            std::exit(1);
        }
        dlg->SetSelection(lb->GetSelection());
        return wxID_OK;
    }
    wxString what;
};

// Shows the compare window until it is quiet, then closes it.
struct ShowCompare : public wxExpectModalBase<CompareDLG, ShowCompare> {
    int OnInvoked(CompareDLG* dlg) const override {
        if (dlg->comparison.equal()) {
            std::fprintf(stderr, "bench: the compare window found no difference\n");
            std::exit(1);
        }
        show_and_note(dlg);
        return wxID_CANCEL;
    }
};

// Shows the renumber dialog with its preview until it is quiet, then presses OK.
struct RenumberOk : public wxExpectModalBase<Satznummern, RenumberOk> {
    int OnInvoked(Satznummern* dlg) const override {
        show_and_note(dlg);
        return dlg->bt_ok->IsEnabled() ? wxID_OK : wxID_CANCEL;
    }
};

struct Results {
    std::map<std::string, std::vector<double>> samples;
    void add(const std::string& name, double v) { samples[name].push_back(v); }
    void write(const std::string& path) {
        std::ofstream out(path);
        out << "{\n";
        bool first = true;
        for (const auto& kv : samples) {
            out << (first ? "" : ",\n") << "  \"" << kv.first << "\": [";
            for (size_t i = 0; i < kv.second.size(); ++i) out << (i ? ", " : "") << kv.second[i];
            out << "]";
            first = false;
        }
        out << "\n}\n";
    }
};

class Bench {
  public:
    Bench(const std::string& dir, const std::string& zovdisk, bool quick)
        : dir_(dir), zovdisk_(zovdisk), quick_(quick) {}

    void run(Results& r, const std::string& out) {
        const char* only = std::getenv("BENCH_ONLY");
        auto section = [&](const char* name, void (Bench::*part)(Results&)) {
            if (only && !std::strstr(name, only)) return;
            const double t0 = now();
            (this->*part)(r);
            r.write(out);  // what is measured so far survives a later failure
            std::fprintf(stderr, "bench_window: %s done in %.1f s\n", name, now() - t0);
        };
        big_ = write_program(dir_, "GROSS.prog", program_text(40000));
        small_ = write_program(dir_, "KLEIN.prog", program_text(350));
        huge_ = write_program(dir_, "RIESIG.prog", program_text(160000));

        frm_ = new Project2Frm(NULL);
        frm_->Show();
        settle();
        g_signal_connect(gdk_window_get_frame_clock(gtk_widget_get_window(frm_->GetHandle())), "after-paint",
                         G_CALLBACK(painted), nullptr);
        // Without a window manager the window gets the keyboard through X directly.
        GdkWindow* gw = gtk_widget_get_window(frm_->GetHandle());
        XSetInputFocus(xdisplay(), GDK_WINDOW_XID(gw), RevertToParent, CurrentTime);
        settle();

        plain_ = new wxFrame(nullptr, wxID_ANY, "plain", wxPoint(0, 0), wxSize(800, 600));
        plain_txt_ =
            new wxTextCtrl(plain_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_RICH | wxTE_PROCESS_ENTER | wxTE_NOHIDESEL | wxTE_DONTWRAP);
        plain_txt_->SetFont(frm_->txt_edit->GetFont());
        plain_->Show();
        frm_->Raise();
        settle();

        section("editor keys", &Bench::editor);
        section("replace all", &Bench::replace_all);
        section("find next", &Bench::find_next);
        section("opening", &Bench::opening);
        section("open and type", &Bench::open_and_type);
        section("disk runs", &Bench::disk);
        section("editor tools", &Bench::tools);
        section("raw sticks", &Bench::sticks);

        plain_->Destroy();
        frm_->changed = 0;
        frm_->Destroy();
        settle();
    }

    void open(const std::string& path, bool highlight) {
        frm_->changed = 0;
        frm_->highlighter->activated = highlight ? TRUE : FALSE;
        frm_->file_open(path.c_str());
    }
    void middle() {
        const long mid = frm_->txt_edit->XYToPosition(0, frm_->txt_edit->GetNumberOfLines() / 2);
        frm_->txt_edit->SetInsertionPoint(mid);
        frm_->txt_edit->SetFocus();
        settle();
    }
    void check_typed(long before) {
        if (frm_->txt_edit->GetLastPosition() == before) {
            std::fprintf(stderr, "bench: the typed key did not reach the editor\n");
            std::exit(1);
        }
    }

  private:
    void editor(Results& r) {
        const int n = quick_ ? 10 : 40;
        // Typing a letter: the 1 MB program against a 10 KB one, interleaved in blocks.
        for (int round = 0; round < (quick_ ? 2 : 4); ++round) {
            for (const std::string* doc : {&big_, &small_}) {
                open(*doc, true);
                settle();
                middle();
                const long before = frm_->txt_edit->GetLastPosition();
                for (int i = 0; i < n / 4; ++i)
                    r.add(doc == &big_ ? "type_1mb" : "type_10kb", timed_key(XK_a));
                check_typed(before);
            }
        }
        // For scale: the same key in a plain text control holding the 1 MB text.
        {
            std::ifstream in(big_, std::ios::binary);
            const std::string text = program_text(40000);
            plain_txt_->SetValue(wxString(text.data(), wxConvISO8859_1, text.size()));
            plain_txt_->SetInsertionPoint(plain_txt_->XYToPosition(0, 20000));
            plain_->Raise();
            GdkWindow* gw = gtk_widget_get_window(plain_->GetHandle());
            XSetInputFocus(xdisplay(), GDK_WINDOW_XID(gw), RevertToParent, CurrentTime);
            plain_txt_->SetFocus();
            settle();
            for (int i = 0; i < n; ++i) r.add("type_plain_1mb", timed_key(XK_a));
            for (int i = 0; i < n / 2; ++i) r.add("enter_plain_1mb", timed_key(XK_Return));
            plain_txt_->ChangeValue(wxEmptyString);
            frm_->Raise();
            GdkWindow* fw = gtk_widget_get_window(frm_->GetHandle());
            XSetInputFocus(xdisplay(), GDK_WINDOW_XID(fw), RevertToParent, CurrentTime);
            settle();
        }

        // Memory: 100 keystrokes into the 1 MB program.
        open(big_, true);
        settle();
        middle();
        for (int i = 0; i < 5; ++i) timed_key(XK_b);
        const long rss0 = rss_bytes();
        for (int i = 0; i < 100; ++i) timed_key(XK_c);
        r.add("mem_100_keys", static_cast<double>(rss_bytes() - rss0));
        r.add("mem_text", static_cast<double>(frm_->txt_edit->GetLastPosition()));

        // Ctrl+Z against a keystroke: each undo takes back the letter just typed.
        for (int i = 0; i < n; ++i) {
            r.add("key_before_undo", timed_key(XK_d));
            r.add("undo", timed_key(XK_z, true));
        }

        // Enter with highlighting on and off.
        for (int round = 0; round < (quick_ ? 1 : 2); ++round) {
            for (bool on : {true, false}) {
                open(big_, true);
                settle();
                frm_->highlighter->activated = on ? TRUE : FALSE;
                middle();
                for (int i = 0; i < n / 2; ++i) r.add(on ? "enter_on" : "enter_off", timed_key(XK_Return));
            }
        }
    }

    void replace_all(Results& r) {
        const int runs = quick_ ? 1 : 3;
        for (int i = 0; i < runs; ++i) {
            r.add("open_1mb_for_replace", timed([&] { open(big_, true); }));
            frm_->txt_edit->SetInsertionPoint(0);
            find_event(frm_, wxEVT_FIND, "M08", wxFR_DOWN);
            r.add("replace_all_1mb",
                  timed([&] { find_event(frm_, wxEVT_FIND_REPLACE_ALL, "M08", wxFR_DOWN, "M09"); }));
            if (frm_->txt_edit->GetValue().Find("M08") != wxNOT_FOUND) {
                std::fprintf(stderr, "bench: replace all left a match\n");
                std::exit(1);
            }
        }
        for (int i = 0; i < (quick_ ? 1 : 2); ++i) {
            open(huge_, true);
            settle();
            frm_->txt_edit->SetInsertionPoint(0);
            find_event(frm_, wxEVT_FIND, "M08", wxFR_DOWN);
            r.add("replace_all_4x",
                  timed([&] { find_event(frm_, wxEVT_FIND_REPLACE_ALL, "M08", wxFR_DOWN, "M09"); }));
        }
        // ---- upward replace all ----
        // The same run upwards, from the end of the text: 1× and 4× the text.
        for (int i = 0; i < runs; ++i) {
            for (const std::string* doc : {&big_, &huge_}) {
                open(*doc, true);
                settle();
                frm_->txt_edit->SetInsertionPointEnd();
                find_event(frm_, wxEVT_FIND, "M08", 0);
                r.add(doc == &big_ ? "replace_all_up_1mb" : "replace_all_up_4x",
                      timed([&] { find_event(frm_, wxEVT_FIND_REPLACE_ALL, "M08", 0, "M09"); }));
                if (frm_->txt_edit->GetValue().Find("M08") != wxNOT_FOUND) {
                    std::fprintf(stderr, "bench: upward replace all left a match\n");
                    std::exit(1);
                }
            }
        }
        // ---- end upward replace all ----
    }

    void find_next(Results& r) {
        open(big_, true);
        settle();
        frm_->txt_edit->SetInsertionPoint(0);
        find_event(frm_, wxEVT_FIND, "M08", wxFR_DOWN);
        // The reference: the core search over a text prepared once, then the same marking.
        const std::string text = program_text(40000);
        const int n = quick_ ? 20 : 100;
        for (int i = 0; i < n; ++i) {
            r.add("find_next", timed([&] { find_event(frm_, wxEVT_FIND_NEXT, "M08", wxFR_DOWN); }));
            r.add("find_next_core", timed([&] {
                      const long m = zov::s_search(text, "M08", frm_->s_searchstart, false, true);
                      frm_->s_mark(static_cast<int>(m), 3);
                  }));
        }
    }

    void opening(Results& r) {
        const int runs = quick_ ? 2 : 5;
        const std::string text = program_text(40000);
        const wxString value = wxString(text.data(), wxConvISO8859_1, text.size());
        for (int i = 0; i < runs; ++i) {
            // Each timed opening replaces a document opened the same way (highlighted or not), as
            // when the user opens one program after another: the reference does not pay for
            // taking down the highlighted text of the case before it.
            double first = 0;
            timed([&] { open(big_, true); });
            r.add("open_on", timed_first([&] { open(big_, true); }, first));
            r.add("open_on_shown", first);
            timed([&] { open(big_, false); });
            r.add("open_off", timed_first([&] { open(big_, false); }, first));
            r.add("open_off_shown", first);
            r.add("open_plain", timed([&] { plain_txt_->SetValue(value); }));
            plain_txt_->ChangeValue(wxEmptyString);
            // Scrolling right after opening: lines that come into view are styled then.
            for (bool on : {true, false}) {
                open(big_, on);
                settle();
                for (int k = 0; k < 3; ++k) r.add(on ? "pagedown_on" : "pagedown_off", timed_key(XK_Next));
                r.add(on ? "ctrlend_on" : "ctrlend_off", timed_key(XK_End, true));
            }
        }
    }

    // ---- a key typed at once after opening ----
    // The user opens the program and types at once: from the start of opening until the typed
    // letter is painted. Work the window does while it waits for input (the view measuring
    // lines it has not shown, highlighting out of view) does not delay the key.
    double open_then_key(bool highlight) {
        settle();
        const long seen = benchwx::g_input.key_released;
        const double t0 = now();
        open(big_, highlight);
        const long before = frm_->txt_edit->GetLastPosition();
        xkey(XK_a);
        while (benchwx::g_input.key_released < seen + 1 && now() - t0 < 60) {
            if (wxTheApp) wxTheApp->ProcessPendingEvents();
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
        }
        const size_t mark = g_paints.size();
        while (g_paints.size() == mark && now() - t0 < 60) {
            if (wxTheApp) wxTheApp->ProcessPendingEvents();
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
        }
        const double t = (g_paints.size() > mark ? g_paints[mark] : now()) - t0;
        settle();
        check_typed(before);
        return t;
    }

    void open_and_type(Results& r) {
        const int runs = quick_ ? 2 : 5;
        for (int i = 0; i < runs; ++i) {
            // As above: each replaces a document opened the same way.
            timed([&] { open(big_, true); });
            r.add("open_key_on", open_then_key(true));
            timed([&] { open(big_, false); });
            r.add("open_key_off", open_then_key(false));
        }
        // The typed letters are no change to keep: later cases must not be asked to save them.
        frm_->changed = 0;
    }
    // ---- end a key typed at once after opening ----

    void disk(Results& r) {
        // A project that fills a 1.44 MB disk: 78 programs of about 17.5 KB.
        std::vector<std::string> put = {zovdisk_, "prj", "put", dir_ + "/voll.prj"};
        for (int i = 0; i < 78; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "P%02d.prog", i);
            put.push_back(write_program(dir_, name, program_text(600).substr(0, 17000)));
        }
        timed_process(put);
        const std::string img = dir_ + "/disk.img";
        timed_process({zovdisk_, "format", img, "--size", "1.44m"});
        frm_->openprj((dir_ + "/voll.prj").c_str());
        settle();
        const int runs = quick_ ? 2 : 5;
        for (int i = 0; i < runs; ++i) {
            // The window keeps the disk open (and locked) after a run; the tool needs it free.
            r.add("write_window", timed([&] { command(frm_, ID_MNU_PRJ_AUFDISKETTE_1049); }));
            CFloppyDisk::CloseFloppyDisk();
            r.add("write_cli", timed_process({zovdisk_, "write", dir_ + "/voll.prj", img}));
            r.add("read_window", timed([&] { command(frm_, ID_MNU_DISKETTEEINLESEN_1007); }));
            CFloppyDisk::CloseFloppyDisk();
            r.add("read_cli", timed_process({zovdisk_, "read", img, dir_ + "/gelesen.prj", "-f"}));
            frm_->txt_edit->ChangeValue(wxEmptyString);  // the write's progress lines
        }
        // The reference of the physical limit: one read of the whole image file.
        for (int i = 0; i < runs; ++i)
            r.add("read_image_once", timed([&] {
                      std::ifstream in(img, std::ios::binary);
                      std::vector<char> buf(1474560);
                      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
                  }));
    }

    // ---- raw emulator sticks ----
    // "auf Diskette speichern" of a 60-program project to slot 3 of a 10-slot stick file, chosen as
    // the drive (safety copy, write, verify, progress), against `zovdisk write` of the same and, for
    // scale, `dd conv=fsync` of one image to the slot's offset. Then "USB / Emulator..." on a
    // 1000-slot stick (every slot a Zov disk) until the dialog with its slot list is shown and quiet,
    // against `zovdisk slots` of the same stick.
    void sticks(Results& r) {
        std::vector<std::string> put = {zovdisk_, "prj", "put", dir_ + "/slot.prj"};
        for (int i = 0; i < 60; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "S%02d.prog", i);
            put.push_back(write_program(dir_, name, program_text(600).substr(0, 16000)));
        }
        timed_process(put);
        const long long stride = zov::RAW_SLOT_STRIDE;
        const std::string stick = dir_ + "/stick10.bin";
        if (truncate_to(stick, 10 * stride) != 0 || !zov::prepare_raw_stick(stick, 10, 2, true).ok) {
            std::fprintf(stderr, "bench: cannot prepare %s\n", stick.c_str());
            std::exit(1);
        }
        const std::string img = dir_ + "/slot3.img";
        timed_process({zovdisk_, "write", dir_ + "/slot.prj", stick + "@3"});
        timed_process({zovdisk_, "image", stick + "@3", img, "-f"});
        frm_->settings->Write("drive", "r");
        frm_->settings->Write("usbstick", as_wx(stick));
        frm_->settings->Write("usbslot", "3");
        frm_->openprj((dir_ + "/slot.prj").c_str());
        settle();
        const int runs = quick_ ? 2 : 5;
        for (int i = 0; i < runs; ++i) {
            r.add("write_window_raw", timed([&] { command(frm_, ID_MNU_PRJ_AUFDISKETTE_1049); }));
            CFloppyDisk::CloseFloppyDisk();
            frm_->txt_edit->ChangeValue(wxEmptyString);
            r.add("write_cli_raw", timed_process({zovdisk_, "write", dir_ + "/slot.prj", stick + "@3"}));
            r.add("dd_raw_slot",
                  timed_process({"dd", "if=" + img, "of=" + stick, "bs=1M", "oflag=seek_bytes",
                                 "seek=" + std::to_string(3 * stride), "conv=notrunc,fsync", "status=none"}));
        }
        // 1000 slots, each with the boot and index sectors of an empty 1.44 MB disk (a sparse file).
        const std::string big = dir_ + "/stick1000.bin";
        zov::MemoryDevice empty(2880, zov::EMPTY_BYTE);
        zov::format_disk(empty, 2);
        {
            std::FILE* f = std::fopen(big.c_str(), "wb");
            std::vector<int> sectors = {0};
            for (int k = 0; k < zov::index_length(2); ++k) sectors.push_back(zov::index_table(2)[k]);
            for (int s = 0; f && s < 1000; ++s)
                for (int L : sectors) {
                    std::fseek(f, static_cast<long>(s * stride + L * 512LL), SEEK_SET);
                    std::fwrite(empty.sector(L), 1, 512, f);
                }
            if (f) std::fclose(f);
            if (truncate_to(big, 1000 * stride) != 0) std::exit(1);
        }
        frm_->settings->Write("usbstick", as_wx(big));
        for (int i = 0; i < runs; ++i) {
            const double t0 = now();
            usb_ch* d = new usb_ch(frm_->settings, frm_);
            show_and_note(d);
            r.add("usb_dialog_1000", g_dialog_shown - t0);
            if (d->lc_slots->GetItemCount() != 1000) {
                std::fprintf(stderr, "bench: the slot list has %d rows\n", d->lc_slots->GetItemCount());
                std::exit(1);
            }
            d->Destroy();
            settle();
            r.add("slots_cli_1000", timed_process({zovdisk_, "slots", big}));
        }
        frm_->settings->Write("drive", "x");
    }
    static int truncate_to(const std::string& path, long long size) {
        std::FILE* f = std::fopen(path.c_str(), "ab");
        if (f) std::fclose(f);
        return ::truncate(path.c_str(), static_cast<off_t>(size));
    }

    // ---- editor tools: "Vergleichen mit..." and "Satznummern..." on the 40,000-line program ----
    // Each from the menu command until its window is shown and quiet (the compare window against
    // the same program with 1,000 lines changed, from the HD store), and renumbering until the
    // editor shows the renumbered text; the reference is opening the program, interleaved.
    void tools(Results& r) {
        std::string changed = program_text(40000);
        for (size_t at = 0, line = 0; at < changed.size(); ++line) {
            const size_t nl = changed.find('\n', at);
            if (line % 40 == 20) changed.insert(nl, " S1200");
            at = changed.find('\n', at) + 1;
        }
        const std::string hdr(53, ' ');
        const std::vector<unsigned char> rec = zov::build_store_record(hdr.data(), 53, 1, changed);
        frm_->hdprj->addfile("VERGLEICH", reinterpret_cast<const char*>(rec.data()),
                             static_cast<int>(rec.size()), 1, 0);
        const int runs = quick_ ? 2 : 5;
        for (int i = 0; i < runs; ++i) {
            r.add("open_for_tools", timed([&] { open(big_, true); }));
            settle();
            double t0 = now();
            wxTEST_DIALOG(command(frm_, Project2Frm::ID_MNU_VERGLEICHEN_1304),
                          PickEntry(wxT("HD: VERGLEICH")), ShowCompare());
            r.add("compare_shown", g_dialog_shown - t0);
            settle();
            t0 = now();
            wxTEST_DIALOG(command(frm_, Project2Frm::ID_MNU_SATZNUMMERN_1303), RenumberOk());
            r.add("renumber_dialog_shown", g_dialog_shown - t0);
            const double end = settle();
            r.add("renumber_applied", end - t0 - g_dialog_idle);
            if (frm_->txt_edit->GetValue().StartsWith(wxT("N0 "))) {
                std::fprintf(stderr, "bench: renumbering did not change the text\n");
                std::exit(1);
            }
        }
    }

    std::string dir_, zovdisk_;
    bool quick_;
    std::string big_, small_, huge_;
    Project2Frm* frm_ = nullptr;
    wxFrame* plain_ = nullptr;
    wxTextCtrl* plain_txt_ = nullptr;
};

void write_config(const std::string& home, const std::string& img) {
    const std::string xdg = home + "/.config";
    ::mkdir(xdg.c_str(), 0700);
    wxFileConfig c(wxT("Zov Floppy"), wxEmptyString, wxString::FromUTF8((xdg + "/Zov Floppy.conf").c_str()),
                   wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    c.Write("Path", wxString::FromUTF8(home.c_str()));
    c.Write("SyntaxHighlighter", 1L);
    c.Write("Log", 0L);
    c.Write("drive", "x");
    c.Write("virtuellpath", wxString::FromUTF8(img.c_str()));
    c.Write("Abgleich", 0L);  // the timed read ends with the store filled, no review list
    c.Write("Width", 1000L);
    c.Write("Height", 800L);
    c.Write("X", 0L);
    c.Write("Y", 0L);
    c.Flush();
}

}  // namespace

int main(int argc, char** argv) {
    // The texts of the side-by-side runs with other editors: the program file this program opens
    // and the same text as a plain file for the other editor.
    if (argc == 5 && std::strcmp(argv[1], "--write-program") == 0) {
        const int lines = std::atoi(argv[4]);
        if (lines < 1 || lines > 10000000) return 2;
        const std::string text = program_text(lines);
        write_program(argv[2], std::string(argv[3]) + ".prog", text);
        std::ofstream(std::string(argv[2]) + "/" + argv[3] + ".nc", std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: bench_window OUT.json ZOVDISK [quick]\n"
                     "       bench_window --write-program DIR NAME LINES\n");
        return 2;
    }
    const std::string out = argv[1];
    char* real = realpath(argv[2], nullptr);
    const std::string zovdisk = real ? real : argv[2];
    std::free(real);
    const bool quick = argc > 3;
    char tmpl[] = "/tmp/zovbench.XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/.config").c_str(), 1);
    if (::chdir(dir.c_str()) != 0) return 1;

    const int rc = benchwx::with_wx(argc, argv, [&] {
        write_config(dir, dir + "/disk.img");
        // Nothing periodic: no cursor blink, no animations.
        g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, "gtk-enable-animations", FALSE,
                     nullptr);
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        Results r;
        Bench(dir, zovdisk, quick).run(r, out);
    });
    if (rc != 0) return rc;
    std::string rm = "rm -rf '" + dir + "'";
    if (std::system(rm.c_str()) != 0) return 1;
    return 0;
}
