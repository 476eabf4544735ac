// The "Diskette" menu's dialogs and messages under "Sprache" = "en": the drive choice, "USB /
// Emulator...", "Stick vorbereiten...", the safety copies, the progress window and the messages
// of reading and writing show no German text. With ZOV_SHOTS set to a folder, the drive dialog
// and "USB / Emulator..." are also saved there as screenshots (en-drive.png, en-usb.png).
#include "tests/support/gui_fixture.h"
#include "tests/support/english_check.h"
#include "app/latin1.h"

#include <wx/listctrl.h>
#include <wx/progdlg.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/i18n.h"
#include "disk/FloppyDisk.h"
#include "disk/disk_progress.h"
#include "disk/emulator.h"
#include "disk/laufwerk_ch.h"
#include "disk/layout.h"
#include "disk/safety_dlg.h"
#include "disk/stick_dlg.h"
#include "disk/usb_ch.h"
#include "disk/writer.h"
#include "project/projekt.h"

using namespace guitest;

namespace {

// Runs before main: the configuration the program's start reads says English.
const bool english_configured = english_check::configure_english_start();

void click(wxWindow* ctl, wxEventType type = wxEVT_BUTTON) {
    wxCommandEvent ev(type, ctl->GetId());
    ev.SetEventObject(ctl);
    ctl->GetEventHandler()->ProcessEvent(ev);
}

std::string disk_with(const std::vector<zov::WriteFile>& files, int typ = 2) {
    zov::MemoryDevice m(zov::geometry(typ)->total_sectors, zov::EMPTY_BYTE);
    zov::make_boot_sector(m.sector(0), typ);
    zov::write_disk(m, typ, files);
    return std::string(m.bytes.begin(), m.bytes.end());
}

// Saves the screen's part under `w` as ZOV_SHOTS/NAME.png when ZOV_SHOTS names a folder.
void shoot(wxWindow* w, const std::string& name) {
    const char* shots = std::getenv("ZOV_SHOTS");
    if (!shots || !*shots) return;
    w->Show();
    w->Raise();
    for (int i = 0; i < 20; ++i) {
        pump();
        wxMilliSleep(20);
    }
    const wxRect r = w->GetScreenRect();
    const std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" +
                            std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                            " '" + std::string(shots) + "/" + name + ".png'";
    EXPECT_EQ(0, std::system(cmd.c_str())) << cmd;
}

// Every control whose text is cut: its best size is wider than the room it has.
std::string cut_labels(wxWindow* w) {
    std::string out;
    for (wxWindow* c : w->GetChildren()) {
        const bool labelled = dynamic_cast<wxButton*>(c) || dynamic_cast<wxCheckBox*>(c) ||
                              dynamic_cast<wxRadioButton*>(c) || dynamic_cast<wxStaticText*>(c);
        if (labelled && c->IsShown() && !c->GetLabel().empty() && c->GetBestSize().x > c->GetSize().x &&
            !(c->GetWindowStyle() & wxST_ELLIPSIZE_END))
            out += std::string(c->GetLabel().utf8_str()) + "\n";
        // A control must also lie inside its dialog.
        if (labelled && c->GetRect().GetRight() > w->GetClientSize().x)
            out += std::string(c->GetLabel().utf8_str()) + " (outside)\n";
    }
    return out;
}

// Answers a dialog of type D with what `act` does; the dialog's texts are checked first.
template <class D>
class Answer : public wxExpectModalBase<D, Answer<D>> {
  public:
    explicit Answer(std::function<void(D*)> a) : act(std::move(a)) {}

  protected:
    int OnInvoked(D* dlg) const override {
        dlg->SetReturnCode(wxID_CANCEL);
        act(dlg);
        return dlg->GetReturnCode();
    }

  private:
    std::function<void(D*)> act;
};

// A message box or question: its text and title go to `seen`; answered with `answer`.
class Msg : public wxExpectModalBase<wxMessageDialog, Msg> {
  public:
    Msg(std::vector<wxString>* seen, int answer = wxID_OK) : seen_(seen), answer_(answer) {}

  protected:
    int OnInvoked(wxMessageDialog* d) const override {
        seen_->push_back(d->GetCaption() + " | " + d->GetMessage());
        return answer_;
    }

  private:
    std::vector<wxString>* seen_;
    int answer_;
};

class EnglishDiskTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(english_configured);
        setconfig("Sprache", "en");
    }
    void TearDown() override {
        CFloppyDisk::CloseFloppyDisk();
        DiskProgress::interval = zov::ProgressThrottle::DEFAULT_INTERVAL;
        DiskProgress::delay = DiskProgress::DEFAULT_DELAY;
        GuiTest::TearDown();
    }
    // The German texts seen in `w`, with the test's own data taken out.
    std::string german_in(wxWindow* w) { return german.report(w); }
    std::string german_in(const std::vector<wxString>& texts) {
        std::string out;
        for (const wxString& t : texts)
            if (german.is_german(t)) out += std::string(t.utf8_str()) + "\n";
        return out;
    }
    void allow_path(const std::string& p) { german.allow(wxString::FromUTF8(p.c_str())); }
    english_check::Detector german;
};

laufwerk_ch* open_drive_dialog(Project2Frm* f) {
    send(f, ID_MNU_LAUFWERKWAEHLEN_1006);
    for (wxWindow* w : wxTopLevelWindows)
        if (laufwerk_ch* d = dynamic_cast<laufwerk_ch*>(w)) return d;
    return nullptr;
}

}  // namespace

// The drive dialog and "USB / Emulator..." with each of its three choices: English labels, none
// cut, and the slot list's kinds, notes and gaps in English.
TEST_F(EnglishDiskTest, DriveChoiceAndUsbDialogSpeakEnglish) {
    ASSERT_GT(german.catalogue_size(), 100u);
    const std::string stick = dir + "/stick";
    mkdir(stick.c_str(), 0755);
    spit(stick + "/DSKA0000.IMG", disk_with({{"WELLE", 1, std::vector<unsigned char>(256, 'W')},
                                             {"UP1", 2, std::vector<unsigned char>(128, 'U')}}));
    spit(stick + "/DSKA0002.IMG", std::string(737280, '\0'));
    spit(dir + "/d720.img", std::string(737280, '\0'));
    allow_path(stick);
    allow_path(dir);
    german.allow("WELLE");
    german.allow("UP1");
    Project2Frm* f = makeframe();
    laufwerk_ch* d = open_drive_dialog(f);
    ASSERT_TRUE(d);
    EXPECT_EQ("Drive A:", d->cb_drive_a->GetLabel());
    EXPECT_EQ("", german_in(d));
    EXPECT_EQ("", cut_labels(d));
    shoot(d, "en-drive");

    std::string usb_german;
    std::vector<wxString> refused;
    std::vector<wxString> rows;
    wxString note;
    wxTEST_DIALOG(
        click(d->bt_usb), Answer<usb_ch>([&](usb_ch* u) {
            u->rb_stick->SetValue(true);
            click(u->rb_stick, wxEVT_RADIOBUTTON);
            u->txt_folder->SetValue(wxString::FromUTF8(stick.c_str()));
            for (long r = 0; r < u->lc_slots->GetItemCount(); ++r)
                rows.push_back(u->lc_slots->GetItemText(r, 2) + "|" + u->lc_slots->GetItemText(r, 4));
            note = u->st_note->GetLabel();
            usb_german = german_in(u);
            shoot(u, "en-usb");
            // A disk image given as a stick without a file system: OK refuses it in English.
            u->rb_raw->SetValue(true);
            click(u->rb_raw, wxEVT_RADIOBUTTON);
            u->cb_raw->SetValue(wxString::FromUTF8((dir + "/d720.img").c_str()));
            click(u->bt_ok);
        }),
        Msg(&refused));
    EXPECT_EQ("", usb_german);
    ASSERT_EQ(1u, refused.size());
    EXPECT_TRUE(refused[0].Contains("is a disk image, not a stick")) << refused[0].utf8_str();
    EXPECT_EQ("", german_in(refused));
    EXPECT_EQ(rows, (std::vector<wxString>{"1.44MB|Program", "1.44MB|Subprogram", "-|no Zov disk"}));
    EXPECT_TRUE(note.Contains("2 images in the folder.")) << note.utf8_str();
    EXPECT_TRUE(note.Contains("Gap: missing slots 1;")) << note.utf8_str();
    click(d->bt_cancel);
    pump();
}

// "Stick vorbereiten...", its question before overwriting and its report; the safety copies.
TEST_F(EnglishDiskTest, StickPreparationAndSafetyCopiesSpeakEnglish) {
    const std::string stick = dir + "/stick";
    mkdir(stick.c_str(), 0755);
    spit(stick + "/DSKA0001.IMG", std::string(737280, '\0'));  // not a Zov disk: asked about
    allow_path(stick);
    allow_path(dir);
    german.allow("FF.CFG");
    german.allow("nav-mode = indexed");
    const std::string safety = dir + "/sicherung";
    mkdir(safety.c_str(), 0755);
    setconfig("Sicherungen", wxString::FromUTF8(safety.c_str()));
    allow_path(safety);
    Project2Frm* f = makeframe();
    std::string dialog_german;
    std::vector<wxString> seen;
    const auto prepare = [&](const std::string& folder, bool asked) {
        const Answer<stick_dlg> fill([&](stick_dlg* s) {
            dialog_german += german_in(s);
            s->rb_folder->SetValue(true);
            s->txt_folder->SetValue(wxString::FromUTF8(folder.c_str()));
            s->sp_count->SetValue(3);
            s->rb_144->SetValue(true);
            click(s->bt_ok);
        });
        if (asked) {
            wxTEST_DIALOG(send(f, Project2Frm::ID_MNU_STICKVORBEREITEN_1402), fill, Msg(&seen, wxID_NO),
                          Msg(&seen));
        } else {
            wxTEST_DIALOG(send(f, Project2Frm::ID_MNU_STICKVORBEREITEN_1402), fill, Msg(&seen));
        }
    };
    // A fresh folder: the report alone.
    const std::string fresh = dir + "/fresh";
    mkdir(fresh.c_str(), 0755);
    prepare(fresh, false);
    EXPECT_EQ("", dialog_german);
    ASSERT_EQ(1u, seen.size());
    EXPECT_TRUE(seen[0].StartsWith("Prepare stick | 3 slots prepared (1.44MB), 0 existing ones kept."))
        << seen[0].utf8_str();
    EXPECT_EQ("", german_in(seen));
    // A slot that is not an empty Zov disk: the question names it (in the words of the stick's
    // listing) between its own sentences; answered No, nothing is written.
    seen.clear();
    prepare(stick, true);
    ASSERT_EQ(2u, seen.size());
    EXPECT_TRUE(seen[0].EndsWith("\nOverwrite them?")) << seen[0].utf8_str();
    EXPECT_TRUE(seen[1].StartsWith("Prepare stick | 2 slots prepared (1.44MB), 0 existing ones kept."))
        << seen[1].utf8_str();
    EXPECT_EQ("", german_in({seen[0].BeforeFirst('\n'), seen[0].AfterLast('\n'), seen[1].BeforeFirst('\n')}));

    std::string copies_german;
    wxTEST_DIALOG(send(f, Project2Frm::ID_MNU_SICHERUNGEN_1401),
                  Answer<safety_dlg>([&](safety_dlg* s) { copies_german = german_in(s); }));
    EXPECT_EQ("", copies_german);
}

// The progress window of a read, and the messages of reading and writing that go wrong: an image
// of no disk size, a disk that is no Zov disk, writing an image over a disk, an image that is
// write-protected.
TEST_F(EnglishDiskTest, ProgressAndDiskMessagesSpeakEnglish) {
    const std::string img = dir + "/d.img";
    std::vector<zov::WriteFile> files;
    for (int i = 0; i < 40; ++i)
        files.push_back({"P" + std::to_string(i), 1, std::vector<unsigned char>(4096, 'P')});
    spit(img, disk_with(files));
    setconfig("drive", "x");
    setconfig("virtuellpath", wxString::FromUTF8(img.c_str()));
    setconfig("1.44MB", "x");
    allow_path(img);
    allow_path(dir);
    Project2Frm* f = makeframe();

    // The progress window, seen while the read runs.
    DiskProgress::interval = std::chrono::milliseconds(0);
    DiskProgress::delay = std::chrono::milliseconds(0);
    std::vector<wxString> progress_texts;
    std::string progress_german;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (wxProgressDialog* p = dynamic_cast<wxProgressDialog*>(w)) {
                progress_texts.push_back(p->GetTitle() + " | " + p->GetMessage());
                progress_german += german_in(p);
            }
    });
    timer.Start(2);
    send(f, ID_MNU_DISKETTEEINLESEN_1007);
    timer.Stop();
    pump();
    EXPECT_FALSE(progress_texts.empty());
    EXPECT_EQ("", progress_german);
    EXPECT_TRUE(f->WxStatusBar1->GetStatusText(1).StartsWith("Disk read"))
        << f->WxStatusBar1->GetStatusText(1);

    std::vector<wxString> seen;
    // Not a Zov disk: the question, then the read of a disk of the wrong size.
    spit(img, std::string(1474560, '\0'));
    wxTEST_DIALOG(send(f, ID_MNU_DISKETTEEINLESEN_1007), Msg(&seen, wxID_NO));
    spit(img, std::string(1000, '\0'));
    wxTEST_DIALOG(send(f, ID_MNU_DISKETTEEINLESEN_1007), Msg(&seen));
    // Writing an image over the disk: the question first, then the refusal of an image of no disk
    // size.
    const std::string small = dir + "/small.img";
    spit(small, std::string(1000, '\0'));
    spit(img, disk_with({}));
    wxTEST_DIALOG(send(f, ID_MNU_IMAGESCHREIBEN_1004),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(small.c_str())), Msg(&seen, wxID_OK),
                  Msg(&seen));
    // Formatting an image that is write-protected.
    chmod(img.c_str(), 0444);
    if (access(img.c_str(), W_OK) != 0)  // root writes anyway
        wxTEST_DIALOG(send(f, ID_MNU_FORMATIEREN_1005), Msg(&seen));
    chmod(img.c_str(), 0644);
    EXPECT_GE(seen.size(), 4u);
    EXPECT_EQ("", german_in(seen));
    EXPECT_TRUE(seen[0].Contains("Unknown disk")) << seen[0].utf8_str();
    EXPECT_TRUE(seen[1].StartsWith("Read error | The image cannot be read")) << seen[1].utf8_str();
    EXPECT_TRUE(seen[2].Contains("All data on the disk will be erased!")) << seen[2].utf8_str();
}
