// Disk commands through the main window: drive resolution, reading a disk into the floppy
// store, writing a project, formatting, images and the drive dialog. Disk images are made with
// the disk core; the tests look at what the window shows and stores.
#include "tests/support/gui_fixture.h"
#include "app/latin1.h"

#include <wx/eventfilter.h>
#include <wx/progdlg.h>
#include <wx/timer.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "disk/FloppyDisk.h"
#include "disk/check.h"
#include "disk/disk_progress.h"
#include "disk/imaging.h"
#include "disk/laufwerk_ch.h"
#include "disk/layout.h"
#include "disk/reader.h"
#include "disk/safety.h"
#include "disk/writer.h"
#include "editor/AppSettings.h"
#include "editor/progfile.h"
#include "project/Prjsettings.h"
#include "project/container.h"
#include "project/projekt.h"
#include "tests/core_disk_support.h"

using namespace guitest;

namespace {

// A message box whose text and caption are checked before it is answered.
class ExpectMsg : public wxExpectModalBase<wxMessageDialog, ExpectMsg> {
  public:
    ExpectMsg(const wxString& text, const wxString& caption, int answer = wxID_OK)
        : text_(text), caption_(caption), answer_(answer) {}

  protected:
    int OnInvoked(wxMessageDialog* d) const override {
        EXPECT_EQ(text_.utf8_string(), d->GetMessage().utf8_string());
        EXPECT_EQ(caption_.utf8_string(), d->GetCaption().utf8_string());
        return answer_;
    }

  private:
    wxString text_, caption_;
    int answer_;
};

// A message box whose text starts with `prefix`; `seen` receives the whole text.
class ExpectMsgStart : public wxExpectModalBase<wxMessageDialog, ExpectMsgStart> {
  public:
    ExpectMsgStart(const wxString& prefix, wxString* seen, int answer = wxID_OK)
        : prefix_(prefix), seen_(seen), answer_(answer) {}

  protected:
    int OnInvoked(wxMessageDialog* d) const override {
        EXPECT_TRUE(d->GetMessage().StartsWith(prefix_)) << d->GetMessage().utf8_string();
        if (seen_) *seen_ = d->GetMessage();
        return answer_;
    }

  private:
    wxString prefix_;
    wxString* seen_;
    int answer_;
};

wxString size_text(long long n) {
    return U("Das Image kann nicht gelesen werden, da es nicht einer Standardgrösse (720k, 1.44MB) "
             "entspricht.\n"
             "Grösse: ") +
           wxString::Format("%lld", n);
}

std::vector<unsigned char> bytes_of(const std::string& path) { return zovtest::slurp(path); }

// A program-like file: `records` records of deterministic bytes (0x00..0xFF).
std::vector<unsigned char> prog(int records, unsigned seed) { return zovtest::pattern(128u * records, seed); }

// Writes `files` onto a formatted disk of type `typ` with the disk core and saves it as an image.
void make_image(const std::string& path, int typ, const std::vector<zov::WriteFile>& files) {
    zov::MemoryDevice d = zovtest::formatted_disk(typ);
    if (!files.empty()) ASSERT_EQ(zov::WriteStatus::Ok, zov::write_disk(d, typ, files).status);
    zovtest::spit(path, d.bytes);
}

zov::WriteFile wf(const std::string& name, char typ, std::vector<unsigned char> data) {
    zov::WriteFile f;
    f.name = name;
    f.typ = typ;
    f.data = std::move(data);
    return f;
}

std::vector<std::string> lines(const wxString& text) {
    std::vector<std::string> out;
    std::string s = text.utf8_string();
    size_t p = 0;
    while (p < s.size()) {
        size_t e = s.find('\n', p);
        if (e == std::string::npos) e = s.size();
        out.push_back(s.substr(p, e - p));
        p = e + 1;
    }
    return out;
}

// Texts of all items below `item`, depth first, as "parent/child".
void collect(wxTreeCtrl* t, wxTreeItemId item, const std::string& prefix, std::vector<std::string>& out) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = t->GetFirstChild(item, cookie); c.IsOk(); c = t->GetNextChild(item, cookie)) {
        std::string s = prefix + t->GetItemText(c).utf8_string();
        out.push_back(s);
        collect(t, c, s + "/", out);
    }
}
std::vector<std::string> branch(Project2Frm* f, wxTreeItemId item) {
    std::vector<std::string> out;
    collect(f->filetree, item, "", out);
    return out;
}

class DiskTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The sector access handle is process-wide; each test starts without one.
        CFloppyDisk::CloseFloppyDisk();
        img = dir + "/disk.img";
    }
    void TearDown() override {
        CFloppyDisk::CloseFloppyDisk();
        DiskProgress::interval = zov::ProgressThrottle::DEFAULT_INTERVAL;
        DiskProgress::delay = DiskProgress::DEFAULT_DELAY;
        GuiTest::TearDown();
    }
    // Selects `path` as the drive (an image) before the frame is made.
    void select_image(const std::string& path, bool big = true) {
        setconfig("drive", "x");
        setconfig("virtuellpath", wxString::FromUTF8(path.c_str()));
        setconfig("1.44MB", big ? "x" : " ");
    }
    std::string log() { return slurp(dir + "/access.log"); }
    // A frame whose floppy store was read from a disk holding the file OLD; `store_file` and
    // `tree` keep what the store's file and its branch held then.
    Project2Frm* frame_with_old_store(std::string& store_file, std::vector<std::string>& tree);
    std::string img;
};

Project2Frm* DiskTest::frame_with_old_store(std::string& store_file, std::vector<std::string>& tree) {
    make_image(img, 2, {wf("OLD", 1, prog(2, 9))});
    select_image(img);
    Project2Frm* f = makeframe();
    send(f, ID_MNU_DISKETTEEINLESEN_1007);
    pump();
    store_file = slurp(dir + "/floppy.prj");
    collect(f->filetree, f->floppy, "", tree);
    return f;
}

// ---------------------------------------------------------------------------------------------
// Drive resolution

TEST_F(DiskTest, DriveResolutionAndImageSizeCheck) {
    Project2Frm* f = makeframe();
    char path[512];

    // No "drive": drive A:, never checked.
    f->settings->DeleteEntry("drive");
    EXPECT_TRUE(f->getFloppydrive(path, TRUE));
    EXPECT_STREQ("/dev/fd0", path);
    f->settings->Write("drive", "b");
    EXPECT_TRUE(f->getFloppydrive(path, TRUE));
    EXPECT_STREQ("/dev/fd1", path);

    struct Case {
        long long size;
        bool ok;
    };
    const Case cases[] = {{737280, true}, {1474560, true}, {737281, false}, {-1, false}};
    f->settings->Write("drive", "x");
    for (const Case& c : cases) {
        std::string p = dir + "/img" + std::to_string(c.size);
        if (c.size >= 0) spit(p, std::string(static_cast<size_t>(c.size), '\xE5'));
        f->settings->Write("virtuellpath", wxString::FromUTF8(p.c_str()));
        BOOL r = FALSE;
        if (c.ok) {
            r = f->getFloppydrive(path, TRUE);
            EXPECT_STREQ(p.c_str(), path);
        } else {
            wxTEST_DIALOG(r = f->getFloppydrive(path, TRUE), ExpectMsg(size_text(c.size), U("Lesefehler")));
            // The trace line names the image, without parentheses.
            std::string l = log();
            size_t at = l.rfind(p + "\n");
            ASSERT_NE(std::string::npos, at) << c.size;
            size_t bol = l.rfind('\n', at) + 1;
            std::string line = l.substr(bol, at - bol);
            EXPECT_EQ(0u, line.find("frm_disk.cpp:")) << line;
            EXPECT_EQ(std::string::npos, line.find('(')) << line;
        }
        EXPECT_EQ(c.ok ? TRUE : FALSE, r) << c.size;
        // Without the check any image is accepted.
        EXPECT_TRUE(f->getFloppydrive(path, FALSE));
        EXPECT_STREQ(p.c_str(), path);
    }

    // Recognition and the address map through the window.
    make_image(img, 1, {});
    f->settings->Write("virtuellpath", wxString::FromUTF8(img.c_str()));
    EXPECT_EQ(1, f->is_zov_floppy());
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST_F(DiskTest, ReadingFormattedDiskSavesAndShowsEmptyStore) {
    make_image(img, 2, {});
    select_image(img);
    Project2Frm* f = makeframe();
    send(f, ID_MNU_DISKETTEEINLESEN_1007);
    pump();
    ASSERT_TRUE(f->flpprj);
    EXPECT_EQ(0, f->flpprj->getDatenanz());
    EXPECT_EQ(0, f->datenanz);
    EXPECT_EQ(U("Diskette eingelesen..."), f->WxStatusBar1->GetStatusText(1));
    zov::Container c;
    ASSERT_EQ(zov::ContainerError::None, zov::load_container(dir + "/floppy.prj", c));
    EXPECT_TRUE(c.entries.empty());
    EXPECT_EQ((std::vector<std::string>{"Programme", "Unterprogramme"}), branch(f, f->floppy));
    EXPECT_TRUE(f->IsEnabled());
}

TEST_F(DiskTest, ReadingFilesFillsStoreTreeAndFloppyPrj) {
    std::vector<zov::WriteFile> files = {wf("MAIN", 1, prog(23, 1)), wf("SUB_1", 2, prog(1, 2)),
                                         wf("BIG", 1, prog(140, 3))};  // 17920 bytes: two entries
    make_image(img, 1, files);
    select_image(img, false);
    setconfig("Path", wxString::FromUTF8(dir.c_str()));
    Project2Frm* f = makeframe();

    // The window takes no commands while the disk is read, and it is free again afterwards.
    int seen_enabled = -1;
    wxTheApp->CallAfter([&] { seen_enabled = f->IsEnabled() ? 1 : 0; });
    send(f, ID_MNU_DISKETTEEINLESEN_1007);
    EXPECT_NE(1, seen_enabled);  // the loop did not run during the read (-1) or found it disabled
    pump();
    EXPECT_TRUE(f->IsEnabled());

    ASSERT_TRUE(f->flpprj);
    ASSERT_EQ(3, f->flpprj->getDatenanz());
    for (const zov::WriteFile& w : files) {
        int len = 0;
        char t = 0;
        char* d = f->flpprj->getfile(w.name.c_str(), &len, &t);
        ASSERT_TRUE(d) << w.name;
        EXPECT_EQ(w.typ, t);
        EXPECT_EQ(w.data, std::vector<unsigned char>(d, d + len)) << w.name;
    }
    // The index table: one entry per index entry (BIG takes two).
    ASSERT_EQ(4, f->datenanz);
    EXPECT_STREQ("MAIN", f->daten[0].name);
    EXPECT_EQ(23, f->daten[0].groesse);
    EXPECT_STREQ("BIG", f->daten[2].name);
    EXPECT_STREQ("BIG", f->daten[3].name);
    // The assembly buffer keeps the last file's bytes.
    ASSERT_EQ(static_cast<int>(files[2].data.size()), f->prjtemplen);
    EXPECT_EQ(0, std::memcmp(f->prjtemp, files[2].data.data(), files[2].data.size()));

    // BIG is kept in two entries: the read says that the disk holds such a run.
    EXPECT_EQ(
        U("Diskette eingelesen...  1 Datei in mehreren Indexeinträgen (lange Programme): BIG (2 Einträge)"),
        f->WxStatusBar1->GetStatusText(1));
    zov::Container c;
    ASSERT_EQ(zov::ContainerError::None, zov::load_container(dir + "/floppy.prj", c));
    ASSERT_EQ(3u, c.entries.size());
    std::vector<std::string> tree = branch(f, f->floppy);
    EXPECT_NE(tree.end(), std::find(tree.begin(), tree.end(), "Programme/MAIN"));
    EXPECT_NE(tree.end(), std::find(tree.begin(), tree.end(), "Programme/BIG"));
    EXPECT_NE(tree.end(), std::find(tree.begin(), tree.end(), "Unterprogramme/SUB_1"));
}

TEST_F(DiskTest, UnknownDiskAnsweredNoOrYes) {
    // Old state: a floppy store with one file, on disk and in the tree.
    make_image(img, 2, {wf("OLD", 1, prog(2, 9))});
    select_image(img);
    Project2Frm* f = makeframe();
    send(f, ID_MNU_DISKETTEEINLESEN_1007);
    pump();
    const std::string before = slurp(dir + "/floppy.prj");
    ASSERT_FALSE(before.empty());
    const std::vector<std::string> tree_before = branch(f, f->floppy);
    Projekt_files* store = f->flpprj;

    // The name field is gone: the disk is not recognised. Its index still holds NEW in unit 10.
    make_image(img, 2, {wf("NEW", 1, prog(2, 10))});
    {
        std::vector<unsigned char> b = bytes_of(img);
        b[3] = 'X';
        zovtest::spit(img, b);
    }
    const wxString q = U("Dies ist keine bekannte ZOV Diskette, soll sie trozdem gelesen werden?");
    wxTEST_DIALOG(send(f, ID_MNU_DISKETTEEINLESEN_1007), ExpectMsg(q, U("Unbekannte Diskette"), wxID_NO));
    EXPECT_EQ(store, f->flpprj);
    EXPECT_EQ(1, f->flpprj->getDatenanz());
    EXPECT_EQ(before, slurp(dir + "/floppy.prj"));
    EXPECT_EQ(tree_before, branch(f, f->floppy));

    // Yes: the 1.44 MB index is read, no unit resolves: the file is there, but empty (no file of
    // spaces that looks like a program), and the end of the read names it.
    wxString summary;
    wxTEST_DIALOG(
        send(f, ID_MNU_DISKETTEEINLESEN_1007), ExpectMsg(q, U("Unbekannte Diskette"), wxID_YES),
        ExpectMsg(
            U("Datei \"NEW\" kann nicht gelesen werden, da nicht alle Adressen (Wert: 10) bekannt sind!"),
            U("Fehler")),
        ExpectMsgStart(U("Beim Einlesen der Diskette gab es ein Problem. Diese Datei ist nicht vollständig"),
                       &summary));
    pump();
    EXPECT_TRUE(summary.Contains(U(":\nNEW\n"))) << summary.utf8_string();
    EXPECT_TRUE(summary.Contains(U("Datei \"NEW\", Eintrag 1: Adresse 10 unbekannt")))
        << summary.utf8_string();
    ASSERT_EQ(1, f->flpprj->getDatenanz());
    int len = -1;
    char t = 0;
    ASSERT_TRUE(f->flpprj->getfile("NEW", &len, &t));
    EXPECT_EQ(0, len);
    EXPECT_TRUE(f->WxStatusBar1->GetStatusText(1).StartsWith(U("Diskette eingelesen, mit Problemen")));
}

TEST_F(DiskTest, EachFileGoesIntoTheStoreBeforeTheNextIsRead) {
    // X, Y, X again (the overwrite question) and then Z, whose unit is not on a 1.44 MB disk.
    zov::MemoryDevice d = zovtest::formatted_disk(2);
    zovtest::put_entry(d, 2, 0, 1, "X", 1, {10});
    zovtest::put_entry(d, 2, 1, 1, "Y", 1, {11});
    zovtest::put_entry(d, 2, 2, 2, "X", 1, {12});
    zovtest::put_entry(d, 2, 3, 1, "Z", 1, {5});
    zovtest::put_unit(d, 2, 12, std::vector<unsigned char>(128, 'n'));
    zovtest::spit(img, d.bytes);
    select_image(img);
    Project2Frm* f = makeframe();

    // The question about the second X comes while X is being read, before Z is.
    wxString status_at_question;
    class Question : public wxExpectModalBase<wxMessageDialog, Question> {
      public:
        Question(Project2Frm* f, wxString* status) : f_(f), status_(status) {}

      protected:
        int OnInvoked(wxMessageDialog* d) const override {
            EXPECT_EQ("Überschreiben", d->GetCaption().utf8_string());
            *status_ = f_->WxStatusBar1->GetStatusText(1);
            return wxID_YES;
        }

      private:
        Project2Frm* f_;
        wxString* status_;
    };
    wxTEST_DIALOG(
        send(f, ID_MNU_DISKETTEEINLESEN_1007), Question(f, &status_at_question),
        ExpectMsg(U("Datei \"Z\" kann nicht gelesen werden, da nicht alle Adressen (Wert: 5) bekannt sind!"),
                  U("Fehler")),
        ExpectMsgStart(U("Beim Einlesen der Diskette gab es ein Problem."), nullptr));
    pump();
    EXPECT_EQ(U("Lese X... Bitte warten"), status_at_question);
    ASSERT_EQ(3, f->flpprj->getDatenanz());
    int len = 0;
    char t = 0;
    char* x = f->flpprj->getfile("X", &len, &t);
    ASSERT_TRUE(x);
    EXPECT_EQ(2, t);
    EXPECT_EQ(std::string(128, 'n'), std::string(x, static_cast<size_t>(len)));
}

TEST_F(DiskTest, UnreadableIndexLeavesFileAndTree) {
    std::string before;
    std::vector<std::string> tree_before;
    Project2Frm* f = frame_with_old_store(before, tree_before);
    ASSERT_EQ(3u, tree_before.size());
    CFloppyDisk::CloseFloppyDisk();

    // Another program holds the image: it passes the size check but no sector can be read, so
    // the disk is unknown and, read anyway, its first index sector fails.
    int fd = ::open(img.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB));
    wxTEST_DIALOG(send(f, ID_MNU_DISKETTEEINLESEN_1007),
                  ExpectMsg(U("Dies ist keine bekannte ZOV Diskette, soll sie trozdem gelesen werden?"),
                            U("Unbekannte Diskette"), wxID_YES),
                  ExpectMsg(U("Fehler beim lesen der Diskette bei Sektor 77"), U("Fehler")));
    ::close(fd);
    pump();
    ASSERT_TRUE(f->flpprj);
    EXPECT_EQ(0, f->flpprj->getDatenanz());
    EXPECT_EQ(before, slurp(dir + "/floppy.prj"));
    EXPECT_EQ(tree_before, branch(f, f->floppy));
    EXPECT_TRUE(f->IsEnabled());
}

TEST_F(DiskTest, ReadingRefusesImageOfWrongSize) {
    spit(img, std::string(1000, '\xE5'));
    select_image(img);
    Project2Frm* f = makeframe();
    Projekt_files* store = f->flpprj;
    wxTEST_DIALOG(send(f, ID_MNU_DISKETTEEINLESEN_1007), ExpectMsg(size_text(1000), U("Lesefehler")));
    EXPECT_EQ(store, f->flpprj);
    EXPECT_FALSE(exists(dir + "/floppy.prj"));
}

// Presses Cancel in the disk run's progress dialog once it shows at least `value`. Every report is
// shown while it exists, so that a run on an image file lasts long enough to be cancelled.
class CancelAt {
  public:
    // `phase`: only a progress window whose text starts so (one phase of a run) is cancelled.
    explicit CancelAt(int value, const wxString& phase = wxString()) : value_(value), phase_(phase) {
        DiskProgress::interval = std::chrono::milliseconds(0);
        DiskProgress::delay = std::chrono::milliseconds(0);
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            for (wxWindow* w : wxTopLevelWindows) {
                wxProgressDialog* p = dynamic_cast<wxProgressDialog*>(w);
                if (!p || pressed || p->GetValue() < value_) continue;
                if (!phase_.empty() && !p->GetMessage().StartsWith(phase_)) continue;
                wxCommandEvent ev(wxEVT_BUTTON, wxID_CANCEL);
                ev.SetEventObject(p);
                p->GetEventHandler()->ProcessEvent(ev);
                pressed = true;
            }
        });
        timer_.Start(5);
    }
    ~CancelAt() {
        timer_.Stop();
        DiskProgress::interval = zov::ProgressThrottle::DEFAULT_INTERVAL;
        DiskProgress::delay = DiskProgress::DEFAULT_DELAY;
    }
    bool pressed = false;

  private:
    int value_;
    wxString phase_;
    wxTimer timer_;
};

// A hostile disk: all 192 entries of a 1.44 MB index name eight units that do not exist. The
// first such problem gets its box, the rest come once at the end as one list; no file of spaces
// appears.
TEST_F(DiskTest, HostileDiskGivesOneBoxPerKindAndOneList) {
    zov::MemoryDevice d = zovtest::formatted_disk(2);
    for (int k = 0; k < 192; ++k) {
        char name[12];
        std::snprintf(name, sizeof name, "H%03d", k);
        zovtest::put_entry(d, 2, k, 1, name, 128, {698, 699, 700, 701, 702, 703, 704, 705});
    }
    zovtest::spit(img, d.bytes);
    select_image(img);
    Project2Frm* f = makeframe();
    wxString summary;
    wxTEST_DIALOG(
        send(f, ID_MNU_DISKETTEEINLESEN_1007),
        ExpectMsg(
            U("Datei \"H000\" kann nicht gelesen werden, da nicht alle Adressen (Wert: 698) bekannt sind!"),
            U("Fehler")),
        ExpectMsgStart(U("Beim Einlesen der Diskette gab es 1536 Probleme. Diese 192 Dateien sind nicht"),
                       &summary));
    pump();
    EXPECT_TRUE(summary.Contains(U("H000, H001, H002"))) << summary.utf8_string();
    EXPECT_TRUE(summary.Contains(U("H190, H191\n"))) << summary.utf8_string();
    EXPECT_TRUE(summary.Contains(U("Datei \"H000\", Eintrag 1: Adresse 705 unbekannt")));
    EXPECT_TRUE(summary.Contains(U("... und 1526 weitere."))) << summary.utf8_string();
    ASSERT_EQ(192, f->flpprj->getDatenanz());
    int len = -1;
    char t = 0;
    ASSERT_TRUE(f->flpprj->getfile("H100", &len, &t));
    EXPECT_EQ(0, len);
    EXPECT_EQ(U("Diskette eingelesen, mit Problemen: 1536 Meldungen, siehe Liste..."),
              f->WxStatusBar1->GetStatusText(1));
}

// A 720 KB image whose boot sector says 1.44 MB, with an entry whose units lie beyond the image's
// end in the 1.44 MB layout: 32 unreadable sectors give one "Diskette Defekt" box and one list.
TEST_F(DiskTest, SmallImageThatSaysBigGivesOneBoxAndOneList) {
    zov::MemoryDevice d = zovtest::formatted_disk(1);
    d.sector(0)[21] = 0xF0;
    zovtest::put_entry(d, 2, 0, 1, "FAR", 128, {600, 601, 602, 603, 604, 605, 606, 607});
    zovtest::spit(img, d.bytes);
    select_image(img);
    Project2Frm* f = makeframe();
    wxString summary;
    wxTEST_DIALOG(
        send(f, ID_MNU_DISKETTEEINLESEN_1007),
        ExpectMsg(U("Lesefehler, defekter Sektor. Es konnte nicht alle Daten gelesen werden. Diskette "
                    "sollte ersetzt werden."),
                  U("Diskette Defekt")),
        ExpectMsgStart(U("Beim Einlesen der Diskette gab es 32 Probleme. Diese Datei ist nicht "
                         "vollständig oder nicht richtig gelesen worden:\nFAR\n"),
                       &summary));
    pump();
    EXPECT_TRUE(summary.Contains(U("Datei \"FAR\", Eintrag 1: Sektor "))) << summary.utf8_string();
    EXPECT_TRUE(summary.Contains(U("defekte Sektoren sind mit Leerzeichen gefüllt")))
        << summary.utf8_string();
    // The unreadable sectors keep their place: the file keeps its recorded length.
    int len = -1;
    char t = 0;
    ASSERT_TRUE(f->flpprj->getfile("FAR", &len, &t));
    EXPECT_EQ(128 * 128, len);
    EXPECT_TRUE(f->WxStatusBar1->GetStatusText(1).StartsWith(U("Diskette eingelesen, mit Problemen")));
}

// Cancel in the progress dialog of a read: the floppy store, its file and the tree stay as they
// were before the read.
TEST_F(DiskTest, ReadingCanBeCancelled) {
    std::string before;
    std::vector<std::string> tree_before;
    Project2Frm* f = frame_with_old_store(before, tree_before);

    std::vector<zov::WriteFile> files;
    for (int i = 0; i < 80; ++i) files.push_back(wf("F" + std::to_string(i), 1, prog(128, i)));
    make_image(img, 2, files);  // 80 files of 16 sectors
    {
        CancelAt cancel(200);
        send(f, ID_MNU_DISKETTEEINLESEN_1007);
        pump();
        EXPECT_TRUE(cancel.pressed);
    }
    EXPECT_EQ(U("Diskette einlesen abgebrochen..."), f->WxStatusBar1->GetStatusText(1));
    EXPECT_EQ(before, slurp(dir + "/floppy.prj"));
    EXPECT_EQ(tree_before, branch(f, f->floppy));
    ASSERT_TRUE(f->flpprj);
    EXPECT_EQ(1, f->flpprj->getDatenanz());
    EXPECT_TRUE(f->IsEnabled());
}

// ---------------------------------------------------------------------------------------------
// Writing a project

class WriteTest : public DiskTest {
  protected:
    // A project file holding `entries`, opened at start.
    Project2Frm* frame_with_project(const std::vector<zov::ContainerEntry>& entries) {
        zov::Container c;
        c.projektname = "TESTPRJ";
        c.entries = entries;
        std::string p = dir + "/test.prj";
        EXPECT_TRUE(zov::save_container(p, c));
        setconfig("Lasproject", wxString::FromUTF8(p.c_str()));
        Project2Frm* f = makeframe();
        EXPECT_TRUE(f->prj);
        return f;
    }
    static zov::ContainerEntry entry(const std::string& name, char typ, std::vector<unsigned char> d) {
        zov::ContainerEntry e;
        e.name = name;
        e.typ = typ;
        e.data = std::move(d);
        return e;
    }
};

// The status bar says that the written sectors were read back (in the field beside the message,
// which keeps its words), shows the whole of both in its tool tip, and says nothing of a check
// that was not made.
TEST_F(WriteTest, StatusBarSaysTheWriteWasVerifiedAndShowsTheWholeMessage) {
    make_image(img, 2, {wf("ALT", 1, prog(2, 9))});  // holds a program: a safety copy is made
    select_image(img);
    Project2Frm* f = frame_with_project({entry("TEST", 1, prog(5, 4))});  // 640 bytes
    send(f, ID_MNU_PRJ_AUFDISKETTE_1049);
    pump();
    const wxString done = f->WxStatusBar1->GetStatusText(1);
    EXPECT_TRUE(done.StartsWith(U("Diskette geschrieben... Sicherung gespeichert: "))) << done.utf8_string();
    // 2 data sectors and the 12 index sectors of a 1.44MB disk.
    const wxString note = U("Überprüft: 14 geschriebene Sektoren zurückgelesen, alle gleich.");
    EXPECT_EQ(note, f->WxStatusBar1->GetStatusText(0));
    ASSERT_TRUE(f->WxStatusBar1->GetToolTip());
    EXPECT_EQ(done + wxT("\n") + note, f->WxStatusBar1->GetToolTipText());
    // The message is wider than its field: the tool tip shows it whole.
    wxRect field;
    ASSERT_TRUE(f->WxStatusBar1->GetFieldRect(1, field));
    EXPECT_GT(f->WxStatusBar1->GetTextExtent(done).GetWidth(), field.GetWidth());

    // Without the check after writing, nothing says it was made; the next message clears the note.
    f->settings->Write(wxT("Verify"), 0L);
    send(f, ID_MNU_PRJ_AUFDISKETTE_1049);
    pump();
    const wxString unverified = f->WxStatusBar1->GetStatusText(1);
    EXPECT_TRUE(unverified.StartsWith(U("Diskette geschrieben... Sicherung gespeichert: ")))
        << unverified.utf8_string();
    EXPECT_EQ(wxString(), f->WxStatusBar1->GetStatusText(0));
    EXPECT_EQ(unverified, f->WxStatusBar1->GetToolTipText());
}

TEST_F(WriteTest, EditorLinesOfOneFileOnBigDisk) {
    make_image(img, 2, {});
    select_image(img);
    Project2Frm* f = frame_with_project({entry("TEST", 1, prog(5, 4))});  // 640 bytes
    int seen_enabled = -1;
    wxTheApp->CallAfter([&] { seen_enabled = f->IsEnabled() ? 1 : 0; });
    send(f, ID_MNU_PRJ_AUFDISKETTE_1049);
    EXPECT_NE(1, seen_enabled);  // no other command while the disk is written
    pump();

    std::vector<std::string> expect = {"Debugausgabe------------------------------------",
                                       "1.44MB Zov Diskette erkannt",
                                       "Schreibe Index:",
                                       "#-->0",
                                       "Adresse: 56832",
                                       "Adresse: 58880",
                                       "->TEST Gröss: 640",
                                       "Index 77 geschrieben..."};
    const int idx[] = {81, 85, 89, 75, 79, 83, 87, 73, 78, 82, 86};
    for (int m = 1; m <= 11; ++m) {
        expect.push_back("#-->" + std::to_string(m));
        expect.push_back("Index " + std::to_string(idx[m - 1]) + " geschrieben...");
    }
    expect.push_back("Index schreiben Ende");
    EXPECT_EQ(expect, lines(f->txt_edit->GetValue()));
    EXPECT_EQ(U("Diskette geschrieben... Keine Sicherung: die Diskette enthält keine Programme."),
              f->WxStatusBar1->GetStatusText(1));
    EXPECT_EQ(0, f->changed);  // the progress lines are not the user's changes
    EXPECT_TRUE(f->IsEnabled());

    // The disk reads back with the file.
    zov::MemoryDevice d;
    d.bytes = bytes_of(img);
    zov::ReadResult r = zov::read_disk(d, 2);
    ASSERT_EQ(1u, r.disk_files.size());
    EXPECT_EQ(prog(5, 4), r.disk_files[0].data);
}

TEST_F(WriteTest, SmallDiskHeaderSkippedFileAndNoProject) {
    make_image(img, 1, {});
    select_image(img, false);
    Project2Frm* f = frame_with_project(
        {entry("A", 1, prog(1, 1)), entry("HUGE", 1, prog(145, 2)), entry("B", 2, prog(1, 3))});
    wxTEST_DIALOG(
        send(f, ID_MNU_PRJ_AUFDISKETTE_1049),
        ExpectMsg(U("Die Datei HUGE kann nicht auf die Diskette geschriben werden, da in dieser "
                    "Programmversion nur das schreiben von maximal 18432Byte grossen Dateien möglich ist"),
                  U("Datei wird übersprungen")));
    std::vector<std::string> l = lines(f->txt_edit->GetValue());
    ASSERT_GE(l.size(), 9u);
    EXPECT_EQ("720k Zov Diskette erkannt", l[1]);
    EXPECT_EQ("Adresse: 31744", l[4]);
    EXPECT_EQ("->A Gröss: 128", l[5]);
    EXPECT_EQ("->B Gröss: 128", l[7]);
    EXPECT_EQ("Index 38 geschrieben...", l[8]);
    zov::MemoryDevice d;
    d.bytes = bytes_of(img);
    zov::ReadResult r = zov::read_disk(d, 1);
    ASSERT_EQ(2u, r.disk_files.size());
    EXPECT_EQ("B", r.disk_files[1].name);

    // Without a project nothing happens.
    f->closeprj();
    const std::vector<unsigned char> before = bytes_of(img);
    f->txt_edit->ChangeValue("x");
    send(f, ID_MNU_PRJ_AUFDISKETTE_1049);
    EXPECT_EQ("x", f->txt_edit->GetValue());
    EXPECT_EQ(before, bytes_of(img));
}

TEST_F(WriteTest, ProjectThatDoesNotFitWritesNothing) {
    // 720 KB: 344 data units. Files of 16384 bytes take 8 units each: 43 fit, the 44th and 45th
    // do not.
    std::vector<zov::ContainerEntry> entries;
    for (int i = 0; i < 45; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "F%02d", i);  // the store keeps its files sorted by name
        entries.push_back(entry(name, 1, prog(128, i)));
    }
    make_image(img, 1, {});
    select_image(img, false);
    Project2Frm* f = frame_with_project(entries);
    const std::vector<unsigned char> before = bytes_of(img);
    f->txt_edit->ChangeValue("Text");

    wxString msg;
    wxTEST_DIALOG(send(f, ID_MNU_PRJ_AUFDISKETTE_1049),
                  ExpectMsgStart(U("Das Projekt passt nicht auf die Diskette."), &msg));
    EXPECT_TRUE(
        msg.Contains(U("\nF43 (16384 Bytes) braucht 8 Einheiten, frei sind noch 0: es fehlen 8 Einheiten "
                       "(16384 Bytes)\nF44 (16384 Bytes)")))
        << msg.utf8_string();
    EXPECT_FALSE(msg.Contains("F42")) << msg.utf8_string();
    EXPECT_EQ(before, bytes_of(img));
    EXPECT_EQ("Text", f->txt_edit->GetValue());  // the document was not even closed
}

// A modal dialog of the program's own, answered by running a function on it.
template <class T>
class ByFn : public wxExpectModalBase<T, ByFn<T>> {
  public:
    explicit ByFn(std::function<int(T*)> act) : act_(std::move(act)) {}

  protected:
    int OnInvoked(T* d) const override { return act_(d); }

  private:
    std::function<int(T*)> act_;
};

// The file item `name` of a store's branch.
wxTreeItemId file_item(wxTreeCtrl* t, wxTreeItemId store, const std::string& name) {
    wxTreeItemIdValue c1, c2;
    for (wxTreeItemId f = t->GetFirstChild(store, c1); f.IsOk(); f = t->GetNextChild(store, c1))
        for (wxTreeItemId i = t->GetFirstChild(f, c2); i.IsOk(); i = t->GetNextChild(f, c2))
            if (t->GetItemText(i).utf8_string() == name) return i;
    return wxTreeItemId();
}

std::vector<unsigned char> store_bytes(Projekt_files* store, const char* name) {
    int len = 0;
    char t = 0;
    const char* d = store ? store->getfile(name, &len, &t) : nullptr;
    return d ? std::vector<unsigned char>(d, d + len) : std::vector<unsigned char>();
}

// "Große Programme schreiben" ticked in "Einstellungen": a 50 KB and a 400 KB program go onto a
// 720k and a 1.44MB image with "auf Diskette speichern" and come back byte for byte through
// "Diskette einlesen" into the floppy store; the read says that the disk holds runs. The tree's
// tooltip and the project's properties name the sizes.
TEST_F(WriteTest, LargeProgramsWithTheSettingGoOntoADiskAndComeBack) {
    const std::vector<unsigned char> p50 = prog(400, 1), p400 = prog(3200, 2);
    for (int typ = 1; typ <= 2; ++typ) {
        SCOPED_TRACE(typ);
        make_image(img, typ, {});
        select_image(img, typ == 2);
        Project2Frm* f = frame_with_project(
            {entry("GROSS1", 1, p50), entry("GROSS2", 2, p400), entry("KLEIN", 1, prog(2, 3))});
        if (typ == 1) {
            // Before the setting: the tooltip says the program is not written as things are.
            const wxString tip = f->tree_tooltip_text(file_item(f->filetree, f->projekt, "GROSS1"));
            EXPECT_TRUE(
                tip.StartsWith(U("GROSS1: Programm, 51200 Bytes\nProgramme über 18432 Bytes werden nur mit")))
                << tip.utf8_string();
            // The properties say why the large programs stay behind, and the whole text shows
            // without scrolling, above the buttons.
            wxTEST_DIALOG(
                send(f, ID_MNU_PRJ_EIGENSCHAFTEN_1054), ByFn<Prjproperties>([](Prjproperties* d) {
                    const wxString text = d->txt_size->GetValue();
                    EXPECT_TRUE(text.Contains(U("über 18432 Bytes"))) << text.utf8_string();
                    d->Show();
                    wxYield();
                    const wxPoint last = d->txt_size->PositionToCoords(d->txt_size->GetLastPosition());
                    EXPECT_GT(last.y, 0);
                    EXPECT_LT(last.y, d->txt_size->GetClientSize().GetHeight() - 4) << text.utf8_string();
                    EXPECT_GE(d->bt_ok->GetPosition().y,
                              d->txt_size->GetPosition().y + d->txt_size->GetSize().GetHeight());
                    EXPECT_LE(d->bt_ok->GetPosition().y + d->bt_ok->GetSize().GetHeight(),
                              d->GetClientSize().GetHeight());
                    return wxID_CANCEL;
                }));
            wxTEST_DIALOG(send(f, ID_MNU_EINSTELLUNGEN_1072), ByFn<AppSettings>([](AppSettings* d) {
                              EXPECT_FALSE(d->cb_large->GetValue());
                              d->cb_large->SetValue(true);
                              return wxID_OK;
                          }));
        }
        EXPECT_EQ(1, f->settings->ReadLong("GrosseProgramme", 0));
        // The tooltip, as the tree asks for it when the mouse rests on the item.
        wxTreeEvent ev(wxEVT_TREE_ITEM_GETTOOLTIP, f->filetree, file_item(f->filetree, f->projekt, "GROSS2"));
        f->filetree->GetEventHandler()->ProcessEvent(ev);
        EXPECT_EQ(U("GROSS2: Unterprogramm, 409600 Bytes"), ev.GetLabel());
        // The project's properties: its size against both disk sizes.
        wxTEST_DIALOG(send(f, ID_MNU_PRJ_EIGENSCHAFTEN_1054), ByFn<Prjproperties>([](Prjproperties* d) {
                          EXPECT_EQ(U("461056 Bytes\n720k Diskette: passt, 65 % von 704512 Bytes belegt\n"
                                      "1.44MB Diskette: passt, 32 % von 1409024 Bytes belegt"),
                                    d->txt_size->GetValue());
                          return wxID_CANCEL;
                      }));

        send(f, ID_MNU_PRJ_AUFDISKETTE_1049);
        pump();
        EXPECT_TRUE(f->WxStatusBar1->GetStatusText(1).StartsWith(U("Diskette geschrieben...")))
            << f->WxStatusBar1->GetStatusText(1).utf8_string();
        EXPECT_TRUE(f->txt_edit->GetValue().Contains(U("->GROSS2 Gröss: 409600")));

        send(f, ID_MNU_DISKETTEEINLESEN_1007);
        pump();
        EXPECT_TRUE(f->WxStatusBar1->GetStatusText(1).Contains(
            U("2 Dateien in mehreren Indexeinträgen (lange Programme): GROSS1 (4 Einträge), GROSS2 (25 "
              "Einträge)")))
            << f->WxStatusBar1->GetStatusText(1).utf8_string();
        EXPECT_TRUE(store_bytes(f->flpprj, "GROSS1") == p50);
        EXPECT_TRUE(store_bytes(f->flpprj, "GROSS2") == p400);
        EXPECT_TRUE(store_bytes(f->flpprj, "KLEIN") == prog(2, 3));
        // The floppy store's file keeps the joined programs.
        zov::Container c;
        ASSERT_EQ(zov::ContainerError::None, zov::load_container(dir + "/floppy.prj", c));
        ASSERT_EQ(3u, c.entries.size());
        EXPECT_TRUE(c.entries[1].data == p400);
        ASSERT_TRUE(closeframe());
    }
}

// With the setting, a project larger than the disk's free space is refused before anything is
// written, and the message says by how much.
TEST_F(WriteTest, LargeProgramsThatDoNotFitAreRefusedBeforeWriting) {
    setconfig("GrosseProgramme", 1L);
    make_image(img, 1, {wf("ALT", 1, prog(2, 9))});
    select_image(img, false);
    Project2Frm* f = frame_with_project({entry("A400", 1, prog(3200, 1)), entry("B320", 1, prog(2560, 2))});
    const std::vector<unsigned char> before = bytes_of(img);
    wxString msg;
    wxTEST_DIALOG(send(f, ID_MNU_PRJ_AUFDISKETTE_1049),
                  ExpectMsgStart(U("Das Projekt passt nicht auf die Diskette."), &msg));
    EXPECT_TRUE(
        msg.Contains(U("B320 (327680 Bytes) braucht 160 Einheiten, frei sind noch 144: es fehlen 16 "
                       "Einheiten (32768 Bytes)")))
        << msg.utf8_string();
    EXPECT_EQ(before, bytes_of(img));
}

// "Hinzufügen" stores the program as saving writes it: a document added to the project reads
// back from a disk byte for byte as the same program saved to a file. A program a disk write
// will not take is named in the status bar when it enters the project.
TEST_F(WriteTest, AddedDocumentReadsBackFromADiskAsSaved) {
    make_image(img, 2, {});
    select_image(img);
    Project2Frm* f = frame_with_project({entry("KLEIN", 1, prog(2, 3))});
    std::string h(53, ' ');
    h.replace(0, 6, "%12345");
    const std::string path = dir + "/ABC.prog";
    const std::vector<unsigned char> orig = zov::build_program_file(h.data(), 53, 1, "N10 G0\n");
    zovtest::spit(path, orig);
    f->file_open(path.c_str());
    ASSERT_EQ(FileOpen, f->filetyp);
    f->txt_edit->ChangeValue("N10 G1 X5\nN20 M30\n");
    f->changed = 1;
    wxTEST_DIALOG(send(f, ID_MNU_PRJ_HINZUFUEGEN_1055), ExpectMsgStart(U("Der Name enthält"), nullptr));
    send(f, ID_MNU_SPEICHERN_1015);
    const std::vector<unsigned char> saved = bytes_of(path);
    ASSERT_NE(orig, saved);
    EXPECT_TRUE(store_bytes(f->prj, "NEU") == saved);

    // Save and close the project's changes away from the document, then write and read back.
    send(f, ID_MNU_PRJ_AUFDISKETTE_1049);
    pump();
    send(f, ID_MNU_DISKETTEEINLESEN_1007);
    pump();
    EXPECT_TRUE(store_bytes(f->flpprj, "NEU") == saved);

    // A long document added: the status bar says that a disk write will not take it.
    const std::string big = dir + "/BIG.prog";
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "N" + std::to_string(i * 10) + " G01 X" + std::to_string(i) + "\n";
    zovtest::spit(big, zov::build_program_file(h.data(), 53, 1, text));
    f->file_open(big.c_str());
    wxTEST_DIALOG(send(f, ID_MNU_PRJ_HINZUFUEGEN_1055), ExpectMsgStart(U("Der Name enthält"), nullptr),
                  ExpectMsgStart(U("Ex existiert bereits"), nullptr, wxID_YES));
    EXPECT_TRUE(f->WxStatusBar1->GetStatusText(1).StartsWith(U("NEU: ")) &&
                f->WxStatusBar1->GetStatusText(1).Contains(U("werden nur mit \"Große Programme schreiben\"")))
        << f->WxStatusBar1->GetStatusText(1).utf8_string();
}

TEST_F(WriteTest, KeptDocumentStopsTheRun) {
    make_image(img, 2, {});
    select_image(img);
    Project2Frm* f = frame_with_project({entry("TEST", 1, prog(5, 4))});
    f->txt_edit->ChangeValue("mein Programm");
    f->filetyp = FileOpen;
    f->changed = 1;
    const std::vector<unsigned char> before = bytes_of(img);
    wxTEST_DIALOG(send(f, ID_MNU_PRJ_AUFDISKETTE_1049),
                  ExpectMsg(U("Datei wurde verändert, soll sie vor den schliessen gespeichert werden?"),
                            U("Speichern?"), wxID_CANCEL));
    EXPECT_EQ("mein Programm", f->txt_edit->GetValue());
    EXPECT_EQ(before, bytes_of(img));
    EXPECT_NE(U("Diskette geschrieben..."), f->WxStatusBar1->GetStatusText(1));
}

// Cancel in the progress dialog of "auf Diskette speichern": the run stops between files, and
// the disk reads back as exactly the files it names (the old disk's entries are gone).
TEST_F(WriteTest, WritingCanBeCancelled) {
    std::vector<zov::WriteFile> old;
    for (int i = 0; i < 30; ++i) old.push_back(wf("OLD" + std::to_string(i), 1, prog(16, 50 + i)));
    make_image(img, 2, old);
    select_image(img);
    std::vector<zov::ContainerEntry> entries;
    for (int i = 0; i < 60; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "N%02d", i);
        entries.push_back(entry(name, 1, prog(64, i)));  // 16 sectors each
    }
    Project2Frm* f = frame_with_project(entries);
    wxString msg;
    {
        CancelAt cancel(100, U("Bitte warten bis das Projekt"));
        wxTEST_DIALOG(
            send(f, ID_MNU_PRJ_AUFDISKETTE_1049),
            ExpectMsgStart(U("Das Schreiben wurde abgebrochen. Auf der Diskette stehen nur die ersten "),
                           &msg));
        EXPECT_TRUE(cancel.pressed);
    }
    EXPECT_EQ(U("Diskette schreiben abgebrochen..."), f->WxStatusBar1->GetStatusText(1));
    EXPECT_TRUE(f->IsEnabled());
    int written = -1, all = -1;
    ASSERT_EQ(2,
              std::sscanf(msg.utf8_string().c_str(),
                          "Das Schreiben wurde abgebrochen. Auf der Diskette stehen nur die ersten %d von %d",
                          &written, &all))
        << msg.utf8_string();
    EXPECT_EQ(60, all);
    EXPECT_GE(written, 6);
    EXPECT_LT(written, 60);

    zov::MemoryDevice d;
    d.bytes = bytes_of(img);
    zov::ReadResult r = zov::read_disk(d, 2);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.problems.empty());
    ASSERT_EQ(static_cast<size_t>(written), r.disk_files.size());
    for (int i = 0; i < written; ++i) {
        EXPECT_EQ(entries[i].name, r.disk_files[i].name);
        EXPECT_EQ(entries[i].data, r.disk_files[i].data);
    }
    // The editor shows the lines of what was written, up to the end of the index.
    std::vector<std::string> l = lines(f->txt_edit->GetValue());
    ASSERT_FALSE(l.empty());
    EXPECT_EQ("Index schreiben Ende", l.back());
}

#ifdef ZOVDISK_PATH
// "auf Diskette speichern" in the window and `zovdisk write` of the same project onto the same
// disk: the same disk afterwards, and the same safety copy of it in the same folder. A program
// that is not whole records is written by both.
TEST_F(WriteTest, WindowAndZovdiskWriteTheSameDisk) {
    make_image(img, 2, {wf("OLD", 1, prog(2, 9)), wf("ALT", 2, prog(20, 8))});
    const std::string img2 = dir + "/disk2.img";
    zovtest::spit(img2, bytes_of(img));
    const std::vector<unsigned char> before = bytes_of(img);
    std::vector<unsigned char> kurz = prog(1, 3);
    kurz.resize(126);
    select_image(img);
    Project2Frm* f = frame_with_project({entry("KURZ", 1, kurz), entry("TASCHE", 2, prog(70, 4))});
    send(f, ID_MNU_PRJ_AUFDISKETTE_1049);
    pump();
    EXPECT_TRUE(
        f->WxStatusBar1->GetStatusText(1).StartsWith(U("Diskette geschrieben... Sicherung gespeichert: ")))
        << f->WxStatusBar1->GetStatusText(1);
    const std::string cmd = std::string(ZOVDISK_PATH) + " write '" + dir + "/test.prj' '" + img2 + "'";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    EXPECT_TRUE(bytes_of(img) == bytes_of(img2)) << "both front ends write the same disk";
    EXPECT_TRUE(bytes_of(img) != before);

    const std::string copies = f->safety_dir();
    EXPECT_EQ(0u, copies.rfind(dir, 0)) << copies;
    const std::vector<std::string> kept = zov::list_safety_copies(copies);
    ASSERT_EQ(2u, kept.size());
    for (const std::string& k : kept) EXPECT_TRUE(bytes_of(k) == before) << k;
}

// The same project written by "auf Diskette speichern" and by `zovdisk write` onto two equal
// disks, case by case: the same outcome, the same disk (or the same untouched one), the same
// number of safety copies, and a new slot image only when the write succeeded.
TEST_F(WriteTest, WindowAndZovdiskAgreeCaseByCase) {
    std::vector<zov::ContainerEntry> full;  // 44 x 8 units: more than a 720k disk holds
    for (int i = 0; i < 44; ++i) full.push_back(entry("F" + std::to_string(i), 1, prog(128, i)));
    std::vector<unsigned char> kurz = prog(1, 3);
    kurz.resize(126);
    struct Case {
        const char* what;
        bool slot;     // slot 5 of a stick without its image; else an image file
        int disk_typ;  // the image: formatted at this size with two programs; 0: not formatted
        std::vector<zov::ContainerEntry> project;
        bool big;         // "1.44MB" setting
        bool large;       // "GrosseProgramme" in the window, --large for zovdisk
        const char* box;  // start of the window's message box; "" when none comes
        bool ok;
    };
    const Case cases[] = {
        {"a program of 126 bytes over programs",
         false,
         2,
         {entry("KURZ", 1, kurz), entry("TASCHE", 2, prog(70, 4))},
         true,
         false,
         "",
         true},
        {"a new slot image of the size setting",
         true,
         0,
         {entry("WELLE", 1, prog(3, 5))},
         false,
         false,
         "",
         true},
        {"too much for a new slot image", true, 0, full, false, false,
         "Das Projekt passt nicht auf die Diskette", false},
        {"an unformatted image",
         false,
         0,
         {entry("A", 1, prog(2, 1))},
         true,
         false,
         "Die Diskette ist nicht formatiert!",
         false},
        {"a large program as a run of entries",
         false,
         1,
         {entry("LANG", 1, prog(200, 7))},
         false,
         true,
         "",
         true},
    };
    const std::string copies = dir + "/.local/share/zovfloppy/sicherung";
    auto count_copies = [&] { return zov::list_safety_copies(copies).size(); };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = dir + "/case" + std::to_string(++n);
        ASSERT_EQ(0, ::mkdir(base.c_str(), 0755));
        std::string win, cli, win_arg, cli_arg;
        if (c.slot) {
            ASSERT_EQ(0, ::mkdir((base + "/stick1").c_str(), 0755));
            ASSERT_EQ(0, ::mkdir((base + "/stick2").c_str(), 0755));
            win = base + "/stick1/DSKA0005.IMG";
            cli = base + "/stick2/DSKA0005.IMG";
            cli_arg = base + "/stick2@5";
            setconfig("drive", "u");
            setconfig("usbfolder", wxString::FromUTF8((base + "/stick1").c_str()));
            setconfig("usbslot", 5L);
            setconfig("1.44MB", c.big ? "x" : " ");
        } else {
            win = base + "/w.img";
            cli = cli_arg = base + "/z.img";
            if (c.disk_typ)
                make_image(win, c.disk_typ, {wf("OLD", 1, prog(2, 9)), wf("ALT", 2, prog(20, 8))});
            else
                spit(win, std::string(1474560, '\0'));
            zovtest::spit(cli, bytes_of(win));
            select_image(win, c.big);
        }
        setconfig("GrosseProgramme", c.large ? 1L : 0L);
        const std::vector<unsigned char> before = c.slot ? std::vector<unsigned char>() : bytes_of(win);
        const size_t copies_before = count_copies();

        Project2Frm* f = frame_with_project(c.project);
        wxString seen;
        if (*c.box) {
            wxTEST_DIALOG(send(f, ID_MNU_PRJ_AUFDISKETTE_1049), ExpectMsgStart(U(c.box), &seen));
        } else {
            send(f, ID_MNU_PRJ_AUFDISKETTE_1049);
        }
        pump();
        const bool win_ok = f->WxStatusBar1->GetStatusText(1).StartsWith(U("Diskette geschrieben..."));
        ASSERT_TRUE(closeframe());
        const size_t window_copies = count_copies() - copies_before;

        const std::string cmd = std::string(ZOVDISK_PATH) + " write '" + dir + "/test.prj' '" + cli_arg +
                                "'" + (c.large ? " --large" : "") + " 2>/dev/null";
        const int rc = std::system(cmd.c_str());
        const size_t cli_copies = count_copies() - copies_before - window_copies;

        EXPECT_EQ(c.ok, win_ok);
        EXPECT_EQ(c.ok, rc == 0) << rc;
        EXPECT_EQ(window_copies, cli_copies);
        EXPECT_EQ(zov::file_size(win), zov::file_size(cli));
        if (c.slot) {
            EXPECT_EQ(zov::file_size(win), !c.ok   ? -1
                                           : c.big ? 1474560
                                                   : 737280)
                << "a slot image only on success";
        } else if (!c.ok) {
            EXPECT_TRUE(bytes_of(win) == before) << "the disk as it was";
        }
        if (zov::file_size(win) >= 0) {
            EXPECT_TRUE(bytes_of(win) == bytes_of(cli)) << "the same disk";
        }
        if (c.ok && !c.slot) {
            EXPECT_EQ(1u, window_copies) << "a disk with programs is kept first";
            zov::MemoryDevice d;
            d.bytes = bytes_of(win);
            const zov::ReadResult r = zov::read_disk(d, c.disk_typ);
            ASSERT_EQ(c.project.size(), r.disk_files.size());
            for (size_t i = 0; i < r.disk_files.size(); ++i) {
                std::vector<unsigned char> expect = c.project[i].data;
                expect.resize((expect.size() + 127) / 128 * 128, 0);  // whole records, zero-filled
                EXPECT_TRUE(expect == r.disk_files[i].data) << c.project[i].name;
            }
        }
    }
}
#endif

TEST_F(WriteTest, UnformattedDiskIsRefused) {
    spit(img, std::string(1474560, '\0'));
    select_image(img);
    Project2Frm* f = frame_with_project({entry("TEST", 1, prog(5, 4))});
    wxTEST_DIALOG(send(f, ID_MNU_PRJ_AUFDISKETTE_1049),
                  ExpectMsg(U("Die Diskette ist nicht formatiert!"), wxMessageBoxCaptionStr));
    EXPECT_EQ(std::string(1474560, '\0'), slurp(img));
}

// A disk whose image size disagrees with its boot sector is never written, whatever the user
// answers; a disk with other problems is written over only when the user says so.
TEST_F(WriteTest, DamagedDiskIsRefusedOrWrittenOnRequest) {
    struct Case {
        const char* what;
        bool small_says_big;  // else: two entries share a unit
        int answer;           // to the question (blocked disks ask none)
        bool written;
    };
    const Case cases[] = {
        {"720 KB image whose boot sector says 1.44 MB", true, 0, false},
        {"unit used twice, answered No", false, wxID_NO, false},
        {"unit used twice, answered Yes", false, wxID_YES, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zov::MemoryDevice d = zovtest::formatted_disk(1);
        if (c.small_says_big) {
            d.sector(0)[21] = 0xF0;
        } else {
            zovtest::put_entry(d, 1, 0, 1, "EINS", 8, {20});
            zovtest::put_entry(d, 1, 1, 1, "ZWEI", 8, {20});
        }
        zovtest::spit(img, d.bytes);
        select_image(img, false);
        Project2Frm* f = frame_with_project({entry("NEU", 1, prog(5, 4))});
        f->txt_edit->ChangeValue("Text");
        const std::vector<unsigned char> before = bytes_of(img);
        wxString msg;
        if (c.small_says_big) {
            wxTEST_DIALOG(send(f, ID_MNU_PRJ_AUFDISKETTE_1049),
                          ExpectMsgStart(U("Die Diskette kann nicht beschrieben werden:\n"), &msg));
            EXPECT_TRUE(msg.Contains(U("als 1.44MB formatiert"))) << msg.utf8_string();
            EXPECT_TRUE(msg.Contains(U("das Image hat aber 737280 Bytes"))) << msg.utf8_string();
            EXPECT_TRUE(msg.EndsWith(U("Es wurde nichts geschrieben."))) << msg.utf8_string();
        } else {
            wxTEST_DIALOG(send(f, ID_MNU_PRJ_AUFDISKETTE_1049),
                          ExpectMsgStart(U("Auf der Diskette wurden Probleme gefunden:\n"), &msg, c.answer));
            EXPECT_TRUE(msg.Contains(U("(ZWEI): Einheit 20 wird doppelt benutzt"))) << msg.utf8_string();
            EXPECT_TRUE(msg.EndsWith(U("Trotzdem schreiben?"))) << msg.utf8_string();
        }
        pump();
        if (!c.written) {
            EXPECT_EQ(before, bytes_of(img));
            EXPECT_EQ("Text", f->txt_edit->GetValue());  // the document stays open
            EXPECT_EQ(U("Diskette nicht geschrieben..."), f->WxStatusBar1->GetStatusText(1));
        } else {
            zov::MemoryDevice back;
            back.bytes = bytes_of(img);
            zov::ReadResult r = zov::read_disk(back, 1);
            ASSERT_EQ(1u, r.disk_files.size());
            EXPECT_EQ("NEU", r.disk_files[0].name);
            EXPECT_TRUE(zov::check_disk(back, static_cast<long long>(back.bytes.size())).ok());
        }
        frm = nullptr;
        f->Destroy();
        pump();
    }
}

// ---------------------------------------------------------------------------------------------
// Formatting

TEST_F(DiskTest, FormattingImagesOfBothSizes) {
    struct Case {
        bool big;
        long size;
        unsigned char media;
        int typ;
    };
    const Case cases[] = {{true, 1474560, 0xF0, 2}, {false, 737280, 0xF9, 1}};
    for (const Case& c : cases) {
        std::string p = dir + (c.big ? "/big.img" : "/small.img");
        spit(p, std::string(3000000, 'Q'));  // old content longer than any disk
        select_image(p, c.big);
        Project2Frm* f = makeframe();
        send(f, ID_MNU_FORMATIEREN_1005);
        pump();
        EXPECT_EQ(U("Diskette formatiert... Keine Sicherung: keine Zov-Diskette."),
                  f->WxStatusBar1->GetStatusText(1));
        std::string b = slurp(p);
        ASSERT_EQ(static_cast<size_t>(c.size), b.size());
        std::string expect(static_cast<size_t>(c.size), '\xE5');
        expect.replace(3, 8, "ZOV     ");
        expect[21] = static_cast<char>(c.media);
        EXPECT_TRUE(expect == b) << c.size;
        EXPECT_EQ(c.typ, f->is_zov_floppy());
        closeframe();
        CFloppyDisk::CloseFloppyDisk();
    }
}

TEST_F(DiskTest, FormattingWithoutSizeKeyAndAbort) {
    spit(img, "");
    setconfig("drive", "x");
    setconfig("virtuellpath", wxString::FromUTF8(img.c_str()));
    Project2Frm* f = makeframe();
    send(f, ID_MNU_FORMATIEREN_1005);
    pump();
    EXPECT_EQ(737280u, slurp(img).size());
    EXPECT_EQ('\xF9', slurp(img)[21]);
    const std::string before_abort = slurp(img);

    // Abort from the progress dialog after it has started.
    f->settings->Write("1.44MB", "x");
    {
        CancelAt cancel(100);
        send(f, ID_MNU_FORMATIEREN_1005);
        pump();
        EXPECT_TRUE(cancel.pressed);
    }
    EXPECT_EQ(U("Formatieren abgebrochen..."), f->WxStatusBar1->GetStatusText(1));
    // An image is formatted whole or not at all: a cancelled format leaves it as it was.
    EXPECT_EQ(before_abort, slurp(img));
}

// ---------------------------------------------------------------------------------------------
// Images

TEST_F(DiskTest, CreateImageCopiesTheSelectedImage) {
    // 720 KB source with line feeds and carriage returns in a file.
    std::vector<unsigned char> data = prog(4, 7);
    data[0] = 0x0A;
    data[1] = 0x0D;
    make_image(img, 1, {wf("NL", 1, data)});
    select_image(img, false);
    Project2Frm* f = makeframe();
    const std::string target = dir + "/copy.img";
    wxTEST_DIALOG(send(f, ID_MNU_IMAGEERSTELLEN_1003),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(target.c_str())));
    pump();
    EXPECT_EQ(U("Image erstellt..."), f->WxStatusBar1->GetStatusText(1));
    EXPECT_TRUE(slurp(img) == slurp(target));

    // The selected image as its own target, as a 1.44 MB disk.
    make_image(img, 2, {wf("X", 2, prog(3, 8))});
    const std::string src = slurp(img);
    wxTEST_DIALOG(send(f, ID_MNU_IMAGEERSTELLEN_1003),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(img.c_str())));
    pump();
    EXPECT_EQ(1474560u, slurp(img).size());
    EXPECT_TRUE(src == slurp(img));

    // A cancelled dialog makes nothing.
    wxTEST_DIALOG(send(f, ID_MNU_IMAGEERSTELLEN_1003),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8((dir + "/none.img").c_str()), wxID_CANCEL));
    EXPECT_FALSE(exists(dir + "/none.img"));
}

TEST_F(DiskTest, CreateImageFromWrongSizeKeepsTarget) {
    spit(img, std::string(737281, '\xE5'));
    select_image(img);
    Project2Frm* f = makeframe();
    const std::string target = dir + "/old.img";
    spit(target, "old content");
    wxTEST_DIALOG(send(f, ID_MNU_IMAGEERSTELLEN_1003),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(target.c_str())),
                  ExpectMsg(size_text(737281), U("Lesefehler")));
    EXPECT_EQ("old content", slurp(target));
}

TEST_F(DiskTest, CreateImageFromDiskHeldElsewhere) {
    make_image(img, 2, {});
    select_image(img);
    Project2Frm* f = makeframe();
    const std::string target = dir + "/old.img";
    spit(target, "old content");
    int fd = ::open(img.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB));
    wxTEST_DIALOG(send(f, ID_MNU_IMAGEERSTELLEN_1003),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(target.c_str())),
                  ExpectMsg(U("Die Diskette konnte nicht gelesen werden. Es wurde kein Image erstellt."),
                            U("Image erstellen")));
    ::close(fd);
    EXPECT_EQ("old content", slurp(target));
    EXPECT_EQ(U("Image nicht erstellt..."), f->WxStatusBar1->GetStatusText(1));
}

TEST_F(DiskTest, CreateImageFromDriveWithoutDisk) {
    if (exists("/dev/fd0")) GTEST_SKIP() << "this host has a floppy drive A:";
    setconfig("drive", "a");
    Project2Frm* f = makeframe();
    const std::string target = dir + "/old.img";
    spit(target, "old content");
    // Drive A: is never size-checked: what fails is reading the disk.
    wxTEST_DIALOG(send(f, ID_MNU_IMAGEERSTELLEN_1003),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(target.c_str())),
                  ExpectMsg(U("Die Diskette konnte nicht gelesen werden. Es wurde kein Image erstellt."),
                            U("Image erstellen")));
    EXPECT_EQ("old content", slurp(target));
    EXPECT_EQ(U("Image nicht erstellt..."), f->WxStatusBar1->GetStatusText(1));
}

TEST_F(DiskTest, WriteImageOntoSelectedImage) {
    const std::string source = dir + "/source.img";
    make_image(source, 2, {wf("PROG", 1, prog(30, 5))});
    make_image(img, 1, {});  // the selected drive: a formatted 720 KB image
    select_image(img);
    Project2Frm* f = makeframe();
    const wxString confirm = U("Alle Daten auf der Diskette werden gelöscht!");

    // Cancel at the confirmation: nothing changes.
    const std::string before = slurp(img);
    wxTEST_DIALOG(send(f, ID_MNU_IMAGESCHREIBEN_1004),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(source.c_str())),
                  ExpectMsg(confirm, U("Diskette überschreiben"), wxID_CANCEL));
    EXPECT_EQ(before, slurp(img));

    wxTEST_DIALOG(send(f, ID_MNU_IMAGESCHREIBEN_1004),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(source.c_str())),
                  ExpectMsg(confirm, U("Diskette überschreiben"), wxID_OK));
    pump();
    EXPECT_EQ(U("Image auf Diskette geschrieben... Keine Sicherung: die Diskette enthält keine Programme."),
              f->WxStatusBar1->GetStatusText(1));
    EXPECT_TRUE(slurp(source) == slurp(img));

    // A wrong-size image is refused and the disk keeps its content.
    const std::string bad = dir + "/bad.img";
    spit(bad, std::string(5000, 'b'));
    const std::string now = slurp(img);
    wxTEST_DIALOG(send(f, ID_MNU_IMAGESCHREIBEN_1004),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(bad.c_str())),
                  ExpectMsg(confirm, U("Diskette überschreiben"), wxID_OK),
                  ExpectMsg(size_text(5000), U("Lesefehler")));
    EXPECT_TRUE(now == slurp(img));
}

// ---------------------------------------------------------------------------------------------
// The main window while a disk run is under way

// Looks at every idle round (the runs yield to the event loop) while a progress dialog exists
// and counts the rounds in which the main window would have taken a command.
class EnabledProbe : public wxEventFilter {
  public:
    explicit EnabledProbe(Project2Frm* f) : f_(f) { wxEvtHandler::AddFilter(this); }
    ~EnabledProbe() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& e) override {
        if (e.GetEventType() == wxEVT_IDLE) {
            ++idle;
            bool running = false;
            for (wxWindow* w : wxTopLevelWindows)
                if (dynamic_cast<wxProgressDialog*>(w)) running = true;
            if (running) {
                ++rounds;
                if (f_->IsEnabled()) ++enabled;
            }
        }
        return Event_Skip;
    }
    int rounds = 0, enabled = 0, idle = 0;

  private:
    Project2Frm* f_;
};

TEST_F(WriteTest, MainWindowTakesNoCommandsUntilTheRunEnds) {
    const std::string source = dir + "/source.img";
    make_image(source, 2, {wf("PROG", 1, prog(30, 5))});
    make_image(img, 2, {wf("MAIN", 1, prog(23, 1)), wf("SUB", 2, prog(2, 2))});
    select_image(img);
    Project2Frm* f = frame_with_project({entry("TEST", 1, prog(5, 4))});
    const wxString confirm = U("Alle Daten auf der Diskette werden gelöscht!");

    struct Run {
        const char* what;
        std::function<void()> go;
    };
    const Run runs[] = {
        {"read", [&] { send(f, ID_MNU_DISKETTEEINLESEN_1007); }},
        {"prj2disk", [&] { send(f, ID_MNU_PRJ_AUFDISKETTE_1049); }},
        {"write_img",
         [&] {
             wxTEST_DIALOG(send(f, ID_MNU_IMAGESCHREIBEN_1004),
                           wxExpectModal<wxFileDialog>(wxString::FromUTF8(source.c_str())),
                           ExpectMsg(confirm, U("Diskette überschreiben"), wxID_OK));
         }},
        {"create_img",
         [&] {
             wxTEST_DIALOG(send(f, ID_MNU_IMAGEERSTELLEN_1003),
                           wxExpectModal<wxFileDialog>(wxString::FromUTF8((dir + "/copy.img").c_str())));
         }},
        {"format", [&] { send(f, ID_MNU_FORMATIEREN_1005); }},
    };
    // Once the progress dialog is up (at once here, as on a slow drive), the event loop runs
    // and the main window is disabled.
    DiskProgress::delay = std::chrono::milliseconds(0);
    for (const Run& r : runs) {
        EnabledProbe probe(f);
        r.go();
        EXPECT_GT(probe.rounds, 0) << r.what;
        EXPECT_EQ(0, probe.enabled) << r.what;
        pump();
        EXPECT_TRUE(f->IsEnabled()) << r.what;
    }
    // Before the dialog is due, the run does not return to the event loop at all: no command
    // can come in, and no dialog flashes up for a run that is over before it could be drawn.
    DiskProgress::delay = std::chrono::hours(1);
    for (const Run& r : runs) {
        EnabledProbe probe(f);
        r.go();
        EXPECT_EQ(0, probe.idle) << r.what;
        EXPECT_EQ(0, probe.rounds) << r.what;
        pump();
        EXPECT_TRUE(f->IsEnabled()) << r.what;
    }
    EXPECT_TRUE(slurp(source) == slurp(dir + "/copy.img"));
}

// ---------------------------------------------------------------------------------------------
// Drive dialog

laufwerk_ch* open_drive_dialog(Project2Frm* f) {
    send(f, ID_MNU_LAUFWERKWAEHLEN_1006);
    for (wxWindow* w : wxTopLevelWindows)
        if (laufwerk_ch* d = dynamic_cast<laufwerk_ch*>(w)) return d;
    return nullptr;
}

void click(wxWindow* ctl, wxEventType type) {
    wxCommandEvent ev(type, ctl->GetId());
    ev.SetEventObject(ctl);
    if (type == wxEVT_CHECKBOX) ev.SetInt(static_cast<wxCheckBox*>(ctl)->GetValue());
    ctl->GetEventHandler()->ProcessEvent(ev);
}

void choose(wxRadioButton* r) {
    r->SetValue(true);
    click(r, wxEVT_RADIOBUTTON);
}

TEST_F(DiskTest, DriveDialogLayoutAndOpenStates) {
    setconfig("drive", "b");
    setconfig("virtuellpath", "/tmp/some.img");
    setconfig("1.44MB", "x");
    Project2Frm* f = makeframe();
    laufwerk_ch* d = open_drive_dialog(f);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->IsShown());
    EXPECT_FALSE(d->IsModal());
    EXPECT_EQ(U("Laufwerk wählen"), d->GetTitle());
    EXPECT_EQ(wxSize(320, 199), d->GetSize());
    EXPECT_TRUE(d->HasFlag(wxSTAY_ON_TOP));
    EXPECT_TRUE(d->HasFlag(wxDIALOG_NO_PARENT));

    struct Ctl {
        wxWindow* w;
        int id;
        const char* label;
        int x, y, wd, h;
    };
    const Ctl ctls[] = {
        {d->cb_drive_a, 1001, "Laufwerk A:", 8, 6, 90, 28},
        {d->cb_drive_b, 1002, "Laufwerk B:", 8, 40, 90, 28},
        {d->cb_virtuell, 1003, "Disketten Image:", 8, 72, 105, 28},
        {d->txt_path, 1004, nullptr, 8, 104, 257, 22},
        {d->bt_ch_path, 1005, "...", 272, 105, 33, 21},
        {d->bt_ok, 1006, "OK", 8, 136, 137, 25},
        {d->bt_cancel, 1007, "Abbrechen", 168, 136, 137, 25},
        {d->ch_1_44mb, 1008, "1.40MB Floppy (sonst 720k)", 144, 6, 156, 28},
        {d->WxStaticText1, 1009, "Wird beim Formatieren verwendet", 144, 32, 167, 18},
    };
    for (const Ctl& c : ctls) {
        EXPECT_EQ(c.id, c.w->GetId());
        if (c.label) EXPECT_EQ(U(c.label), c.w->GetLabel());
        // Each control has at least its listed size and at least the room its text needs; the
        // "..." button grows to the left and about its centre, the path field ends before it.
        const wxRect r = c.w->GetRect();
        EXPECT_GE(r.width, c.wd) << c.id;
        EXPECT_GE(r.height, c.h) << c.id;
        if (c.w != d->txt_path && c.w != d->bt_ok && c.w != d->bt_cancel) {
            EXPECT_GE(r.width, c.w->GetBestSize().x) << c.id;
        }
        if (c.w == d->bt_ch_path) {
            EXPECT_EQ(c.x + c.wd, r.x + r.width) << c.id;
            EXPECT_LE(std::abs((c.y + c.h / 2) - (r.y + r.height / 2)), 1) << c.id;
            EXPECT_LT(d->txt_path->GetRect().GetRight(), r.x) << c.id;
            continue;
        }
        EXPECT_EQ(wxPoint(c.x, c.y), c.w->GetPosition()) << c.id;
        if (c.w != d->ch_1_44mb && c.w != d->cb_virtuell) {
            EXPECT_EQ(wxSize(c.wd, c.h), r.GetSize()) << c.id;
        }
        EXPECT_EQ(8, c.w->GetFont().GetPointSize()) << c.id;
        EXPECT_EQ("Arial", c.w->GetFont().GetFaceName()) << c.id;
    }

    // "b": drive B: selected, path controls off, the box ticked, the path shown.
    EXPECT_TRUE(d->cb_drive_b->GetValue());
    EXPECT_FALSE(d->txt_path->IsEnabled());
    EXPECT_FALSE(d->bt_ch_path->IsEnabled());
    EXPECT_TRUE(d->ch_1_44mb->GetValue());
    EXPECT_EQ("/tmp/some.img", d->txt_path->GetValue());
    choose(d->cb_virtuell);
    EXPECT_TRUE(d->txt_path->IsEnabled());
    EXPECT_TRUE(d->bt_ch_path->IsEnabled());
    choose(d->cb_drive_a);
    EXPECT_FALSE(d->txt_path->IsEnabled());
    choose(d->cb_drive_b);
    click(d->bt_ok, wxEVT_BUTTON);
    pump();
    EXPECT_TRUE(closeframe());
    EXPECT_EQ("b", readconfig("drive"));
    EXPECT_EQ("/tmp/some.img", readconfig("virtuellpath"));
    EXPECT_EQ("x", readconfig("1.44MB"));
}

TEST_F(DiskTest, DriveDialogStoresChoices) {
    Project2Frm* f = makeframe();

    // Nothing stored: drive A:, nothing ticked. Image with an empty path, unticked.
    laufwerk_ch* d = open_drive_dialog(f);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->cb_drive_a->GetValue());
    EXPECT_FALSE(d->ch_1_44mb->GetValue());
    choose(d->cb_virtuell);
    click(d->bt_ok, wxEVT_BUTTON);
    pump();
    EXPECT_EQ("x", f->settings->Read("drive"));
    EXPECT_EQ("", f->settings->Read("virtuellpath", "unset"));
    EXPECT_EQ(" ", f->settings->Read("1.44MB"));
    // The next read reports the missing image.
    wxTEST_DIALOG(send(f, ID_MNU_DISKETTEEINLESEN_1007), ExpectMsg(size_text(-1), U("Lesefehler")));

    // Image chosen through the file dialog, box ticked; then unticked again.
    d = open_drive_dialog(f);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->cb_virtuell->GetValue());
    EXPECT_TRUE(d->txt_path->IsEnabled());
    wxTEST_DIALOG(click(d->bt_ch_path, wxEVT_BUTTON),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(img.c_str())));
    EXPECT_EQ(wxString::FromUTF8(img.c_str()), d->txt_path->GetValue());
    d->ch_1_44mb->SetValue(true);
    click(d->ch_1_44mb, wxEVT_CHECKBOX);
    click(d->bt_ok, wxEVT_BUTTON);
    pump();
    EXPECT_EQ(wxString::FromUTF8(img.c_str()), f->settings->Read("virtuellpath"));
    EXPECT_EQ("x", f->settings->Read("1.44MB"));

    d = open_drive_dialog(f);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->ch_1_44mb->GetValue());
    d->ch_1_44mb->SetValue(false);
    click(d->ch_1_44mb, wxEVT_CHECKBOX);
    click(d->bt_ok, wxEVT_BUTTON);
    pump();
    EXPECT_EQ(" ", f->settings->Read("1.44MB"));

    // Cancel and the close box after changing every control write nothing.
    for (int way = 0; way < 2; ++way) {
        d = open_drive_dialog(f);
        ASSERT_TRUE(d);
        choose(d->cb_drive_b);
        d->txt_path->SetValue("/elsewhere");
        d->ch_1_44mb->SetValue(true);
        if (way == 0)
            click(d->bt_cancel, wxEVT_BUTTON);
        else
            d->Close();
        pump();
        EXPECT_EQ("x", f->settings->Read("drive"));
        EXPECT_EQ(wxString::FromUTF8(img.c_str()), f->settings->Read("virtuellpath"));
        EXPECT_EQ(" ", f->settings->Read("1.44MB"));
    }
    for (wxWindow* w : wxTopLevelWindows) EXPECT_FALSE(dynamic_cast<laufwerk_ch*>(w));

    // Its handlers leave trace lines.
    EXPECT_NE(std::string::npos, log().find("laufwerk_ch.cpp:"));
}

}  // namespace
