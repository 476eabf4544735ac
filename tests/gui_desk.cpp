// The window as a desktop user meets it: the properties dialog's comment and name, the title,
// Escape in the dialogs, recently used files, the folders of the file dialogs, files dropped from
// a file manager, the status bar's long messages and the recovery of unsaved changes.
#include "tests/support/gui_fixture.h"
#include "app/latin1.h"

#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/textdlg.h>
#include <wx/timer.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "app/recent.h"
#include "disk/laufwerk_ch.h"
#include "editor/AboutDLG.h"
#include "editor/AppSettings.h"
#include "editor/Filesettings.h"
#include "editor/progfile.h"
#include "editor/recovery.h"
#include "project/Prjsettings.h"
#include "project/projekt.h"

using namespace guitest;

namespace {

std::string progfile(char t, const std::string& text, const std::string& comment = "K") {
    std::string h(zov::text_offset(t), 'H');
    h[0] = '%';
    for (int i = 1; i <= 20; ++i) h[i] = i - 1 < static_cast<int>(comment.size()) ? comment[i - 1] : ' ';
    std::vector<unsigned char> v = zov::build_program_file(h.data(), static_cast<int>(h.size()), t, text);
    return std::string(v.begin(), v.end());
}

std::string S(const wxString& s) { return std::string(s.utf8_str()); }

// A message box answered with `id`; its text is kept.
struct Answer : public wxExpectModal<wxMessageDialog> {
    Answer(int id, std::string* text = nullptr) : wxExpectModal<wxMessageDialog>(id), text(text) {}
    int OnInvoked(wxMessageDialog* dlg) const override {
        if (text) *text = S(dlg->GetTitle()) + ": " + S(dlg->GetMessage());
        return wxExpectModal<wxMessageDialog>::OnInvoked(dlg);
    }
    std::string* text;
};

// A file dialog answered with `path`, recording the folder it opened in.
struct FileAnswer : public wxExpectModal<wxFileDialog> {
    FileAnswer(const std::string& path, std::string* opened_in, int id = wxID_OK)
        : wxExpectModal<wxFileDialog>(wxString::FromUTF8(path.c_str()), id), opened_in(opened_in) {}
    int OnInvoked(wxFileDialog* dlg) const override {
        *opened_in = S(dlg->GetDirectory());
        return wxExpectModal<wxFileDialog>::OnInvoked(dlg);
    }
    std::string* opened_in;
};

// The properties dialog: types a name and a comment, then presses OK as often as the dialog
// stays open (at most twice: a refused name is put back, the second OK takes the comment).
struct Properties : public wxExpectModalBase<Filesettings> {
    Properties(const char* name, const char* comment, int* oks) : name(name), comment(comment), oks(oks) {}
    int OnInvoked(Filesettings* dlg) const override {
        if (name) dlg->txt_name->ChangeValue(wxString::FromUTF8(name));
        dlg->txt_komment->ChangeValue(wxString::FromUTF8(comment));
        for (*oks = 0; *oks < 2; ++*oks) {
            dlg->SetReturnCode(0);
            wxCommandEvent ok(wxEVT_BUTTON, Filesettings::ID_BT_OK);
            dlg->bt_okClick(ok);
            if (dlg->GetReturnCode() == wxID_OK) return wxID_OK;
        }
        return wxID_CANCEL;
    }
    const char* name;
    const char* comment;
    int* oks;
};

// The name dialog answered with `name` and OK.
struct TypedName : public wxExpectModalBase<wxTextEntryDialog> {
    explicit TypedName(const char* name) : name(name) {}
    int OnInvoked(wxTextEntryDialog* dlg) const override {
        dlg->SetValue(wxString::FromUTF8(name));
        return wxID_OK;
    }
    const char* name;
};

class DeskTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        recent_use_file(dir + "/recently-used.xbel");
    }
    void TearDown() override {
        GuiTest::TearDown();
        recent_use_file("");
    }
    std::string recdir() { return dir + "/.local/share/zovfloppy/wiederherstellung"; }
    std::vector<std::string> files_in(const std::string& d, const std::string& tail) {
        std::vector<std::string> out;
        if (DIR* dd = ::opendir(d.c_str())) {
            while (dirent* e = ::readdir(dd)) {
                std::string n = e->d_name;
                if (n.size() > tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0)
                    out.push_back(n);
            }
            ::closedir(dd);
        }
        return out;
    }
    // The user types a line into the editor.
    void type_line(const char* s) {
        frm->txt_edit->SetInsertionPointEnd();
        frm->txt_edit->WriteText(s);
        pump();
    }
    void open_hd_record(const char* name, const std::string& bytes) {
        ASSERT_TRUE(frm->hdprj->add_and_save(name, bytes.data(), static_cast<int>(bytes.size()), 1));
        frm->show_branch(frm->hdprj, frm->hd);
        for (int i = 0; i < frm->hdprj->getDatenanz(); ++i)
            if (std::string(frm->hdprj->getName(i)) == name)
                frm->load_from_prj(frm->hdprj,
                                   wxTreeItemId(reinterpret_cast<void*>(static_cast<wxIntPtr>(frm->hdprj->daten[i].id))));
        ASSERT_EQ(FileHD, frm->filetyp);
    }
    // Runs what the 30-second timer runs.
    void timer_fires() {
        wxTimerEvent ev(*frm->recovery_timer);
        frm->recovery_timer->GetOwner()->ProcessEvent(ev);
    }
};

}  // namespace

TEST_F(DeskTest, PropertiesCommentMarksTheDocumentChangedAndBadNamesAreExplained) {
    makeframe();
    open_hd_record("KONTUR", std::string(progfile(1, "N10 G0 X0\n")).substr(0));
    EXPECT_EQ(0, frm->changed);
    int oks = 0;
    // A comment typed in the dialog is an unsaved change: the title shows it, closing asks.
    wxTEST_DIALOG(send(frm, ID_MNU_EIGENSCHAFTEN_1025), Properties(nullptr, "Neuer Kommentar", &oks));
    EXPECT_EQ(0, oks);
    EXPECT_EQ(1, frm->changed);
    EXPECT_EQ("Neuer Kommentar", zov::read_comment(frm->bintemp, frm->lenbintemp));
    EXPECT_EQ(U("*KONTUR – Zov Floppy"), frm->GetTitle());
    std::string asked;
    wxTEST_DIALOG(send(frm, ID_MNU_SCHLIESSEN_1019), Answer(wxID_CANCEL, &asked));
    EXPECT_NE(std::string::npos, asked.find("Speichern?")) << asked;
    EXPECT_EQ(FileHD, frm->filetyp);
    send(frm, ID_MNU_SPEICHERN_1015);
    EXPECT_EQ(0, frm->changed);

    // OK without a change changes nothing.
    wxTEST_DIALOG(send(frm, ID_MNU_EIGENSCHAFTEN_1025), Properties(nullptr, "Neuer Kommentar", &oks));
    EXPECT_EQ(0, frm->changed);

    // A 13-character name is not dropped silently: the tree's message, the name put back, the
    // dialog open until OK with the old name; the comment is taken then.
    std::string said;
    wxTEST_DIALOG(send(frm, ID_MNU_EIGENSCHAFTEN_1025), Properties("ABCDEFGHIJKLM", "Zweiter", &oks),
                  Answer(wxID_OK, &said));
    EXPECT_EQ(1, oks);
    EXPECT_NE(std::string::npos, said.find("Der Name ist zu lang! (13 Zeichen)")) << said;
    EXPECT_EQ(0u, said.find("Ungültiger Name")) << said;
    EXPECT_STREQ("KONTUR", frm->dateiname);
    EXPECT_EQ("Zweiter", zov::read_comment(frm->bintemp, frm->lenbintemp));
    // A valid other name: the open file cannot be renamed here, and that is said.
    wxTEST_DIALOG(send(frm, ID_MNU_EIGENSCHAFTEN_1025), Properties("bohrung", "Zweiter", &oks),
                  Answer(wxID_OK, &said));
    EXPECT_NE(std::string::npos, said.find("nicht umbennen")) << said;
    // The same name in small letters is the same name.
    wxTEST_DIALOG(send(frm, ID_MNU_EIGENSCHAFTEN_1025), Properties("kontur", "Zweiter", &oks));
    EXPECT_EQ(0, oks);
}

TEST_F(DeskTest, TitleNamesDocumentAndProjectAndMarksUnsavedChanges) {
    makeframe();
    EXPECT_EQ(U("Zov Floppy"), frm->GetTitle());
    const std::string prjpath = dir + "/Werkstatt.prj";
    {
        Projekt_files p(2, 3, 4);
        const std::string bytes = progfile(1, "N10\n");
        p.addfile("KONTUR", bytes.data(), static_cast<int>(bytes.size()), 1, 0);
        ASSERT_TRUE(p.save_as(prjpath.c_str()));
    }
    frm->openprj(prjpath.c_str());
    EXPECT_EQ(U("Werkstatt.prj – Zov Floppy"), frm->GetTitle());
    const std::string prog = dir + "/KONTUR.prog";
    spit(prog, progfile(1, "N10 G0\n"));
    std::string in;
    wxTEST_DIALOG(send(frm, ID_MNU_OEFFNEN_1013), FileAnswer(prog, &in));
    EXPECT_EQ(U("KONTUR.prog – Werkstatt.prj – Zov Floppy"), frm->GetTitle());
    type_line("N20 G1\n");
    EXPECT_EQ(U("*KONTUR.prog – Werkstatt.prj – Zov Floppy"), frm->GetTitle());
    send(frm, ID_MNU_SPEICHERN_1015);
    EXPECT_EQ(U("KONTUR.prog – Werkstatt.prj – Zov Floppy"), frm->GetTitle());
    // A change of the project marks the project.
    frm->prj->setname("ANDERS");
    pump();
    EXPECT_EQ(U("KONTUR.prog – *Werkstatt.prj – Zov Floppy"), frm->GetTitle());
    wxTEST_DIALOG(send(frm, ID_MNU_PRJ_SCHLIESSEN_1050), Answer(wxID_NO));
    EXPECT_EQ(U("KONTUR.prog – Zov Floppy"), frm->GetTitle());

    // A file name with a line break and a terminal escape cannot break or drive the title.
    const std::string odd = dir + "/a\nb\x1b[2Jc.prog";
    spit(odd, progfile(1, "N1\n"));
    frm->file_open(odd.c_str());
    EXPECT_EQ(U("a?b?[2Jc.prog – Zov Floppy"), frm->GetTitle());
}

TEST_F(DeskTest, EscapeClosesEveryDialogAsItsCancelOrCloseBoxWould) {
    makeframe();
    spit(dir + "/K.prog", progfile(1, "N1\n"));
    frm->file_open((dir + "/K.prog").c_str());
    send(frm, ID_MNU_PRJ_NEU_1043);
    // Each dialog really runs; once it is up, the Escape key reaches it as the toolkit hands it
    // over. A dialog that stays open is ended after that with wxID_ABORT, which fails the test.
    allow_modal_dialogs(true);
    struct Case {
        int command;
        const char* title;
    };
    const Case cases[] = {{ID_MNU_EIGENSCHAFTEN_1025, "Dateieigenschaften"},
                          {ID_MNU_EINSTELLUNGEN_1072, "Einstellungen"},
                          {ID_MNU_PRJ_EIGENSCHAFTEN_1054, "Projekteigenschaften"},
                          {ID_MNU_INFO_1074, "Info über Zov Floppy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::string seen;
        int left_open = 0;
        wxDialog* shown = nullptr;
        frm->CallAfter([&]() {
            for (wxWindow* w : wxTopLevelWindows)
                if (wxDialog* d = dynamic_cast<wxDialog*>(w))
                    if (d->IsModal()) shown = d;
            if (!shown) return;
            seen = S(shown->GetTitle());
            wxKeyEvent key(wxEVT_CHAR_HOOK);
            key.m_keyCode = WXK_ESCAPE;
            key.SetEventObject(shown);
            shown->GetEventHandler()->ProcessEvent(key);
            wxDialog* d = shown;
            frm->CallAfter([d, &left_open]() {
                for (wxWindow* w : wxTopLevelWindows)
                    if (w == d && d->IsModal()) {
                        ++left_open;
                        d->EndModal(wxID_ABORT);
                    }
            });
        });
        const std::string before(frm->bintemp, frm->bintemp + frm->lenbintemp);
        send(frm, c.command);
        pump();
        EXPECT_EQ(c.title, seen);
        EXPECT_EQ(0, left_open);
        // As "Abbrechen" or the close box: nothing applied.
        EXPECT_EQ(before, std::string(frm->bintemp, frm->bintemp + frm->lenbintemp));
        EXPECT_EQ(0, frm->changed);
    }
    allow_modal_dialogs(false);
    // The drive dialog is modeless and goes away on Escape as on "Abbrechen".
    send(frm, ID_MNU_LAUFWERKWAEHLEN_1006);
    pump();
    auto drive_dialog = []() -> wxDialog* {
        for (wxWindow* w : wxTopLevelWindows)
            if (laufwerk_ch* d = dynamic_cast<laufwerk_ch*>(w))
                if (!wxPendingDelete.Member(d)) return d;
        return nullptr;
    };
    wxDialog* drive = drive_dialog();
    ASSERT_TRUE(drive);
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(drive);
    drive->GetEventHandler()->ProcessEvent(key);
    pump();
    EXPECT_FALSE(drive_dialog());
}

TEST_F(DeskTest, RecentFilesInTheMenuAndTheDesktopList) {
    makeframe();
    wxMenu* m0 = frm->WxMenuBar1->GetMenu(0);
    auto open_menu = [&]() {
        wxMenuEvent ev(wxEVT_MENU_OPEN, 0, m0);
        frm->GetEventHandler()->ProcessEvent(ev);
    };
    // The submenu is the command table's row right below "Öffnen".
    size_t opened = 0, recent = 0;
    for (size_t i = 0; i < m0->GetMenuItemCount(); ++i) {
        if (m0->FindItemByPosition(i)->GetId() == ID_MNU_OEFFNEN_1013) opened = i;
        if (m0->FindItemByPosition(i)->GetId() == Project2Frm::ID_MNU_ZULETZT_1501) recent = i;
    }
    EXPECT_EQ(opened + 1, recent);
    EXPECT_EQ(frm->recent_menu, m0->FindItemByPosition(recent)->GetSubMenu());
    EXPECT_EQ(U("&Zuletzt geöffnet"), m0->FindItemByPosition(recent)->GetItemLabel());
    open_menu();
    ASSERT_EQ(1u, frm->recent_menu->GetMenuItemCount());
    EXPECT_FALSE(frm->recent_menu->FindItemByPosition(0)->IsEnabled());

    const std::string prjpath = dir + "/werk.prj";
    {
        Projekt_files p(2, 3, 4);
        p.setname("WERKSTATT");
        ASSERT_TRUE(p.save_as(prjpath.c_str()));
    }
    std::string in;
    wxTEST_DIALOG(send(frm, ID_MNU_PRJ_OEFFNEN_1045), FileAnswer(prjpath, &in));
    // Ten programs opened (one of them saved under a new name): the last eight count.
    for (int i = 0; i < 10; ++i) {
        const std::string p = dir + "/P" + std::to_string(i) + ".prog";
        spit(p, progfile(1, "N" + std::to_string(i) + "\n"));
        wxTEST_DIALOG(send(frm, ID_MNU_OEFFNEN_1013), FileAnswer(p, &in));
        pump();
    }
    const std::string odd = dir + "/a&b\tc.prog";
    wxTEST_DIALOG(send(frm, ID_MNU_SPEICHERNUNTER_1016), FileAnswer(odd, &in));
    pump();
    open_menu();
    ASSERT_EQ(8u, frm->recent_menu->GetMenuItemCount());
    EXPECT_EQ(U("&1 a&&b?c.prog"), frm->recent_menu->FindItemByPosition(0)->GetItemLabel());
    EXPECT_EQ(U("&2 P9.prog"), frm->recent_menu->FindItemByPosition(1)->GetItemLabel());
    EXPECT_EQ(U("&8 P3.prog"), frm->recent_menu->FindItemByPosition(7)->GetItemLabel());
    // The desktop's list has them with their kind, under the program's name.
    const std::string xbel = slurp(dir + "/recently-used.xbel");
    EXPECT_NE(std::string::npos, xbel.find("application/x-zov-project")) << xbel;
    EXPECT_NE(std::string::npos, xbel.find("application/x-zov-program"));
    EXPECT_NE(std::string::npos, xbel.find("name=\"Zov Floppy\""));
    EXPECT_NE(std::string::npos, xbel.find("<title>WERKSTATT</title>"));

    // A deleted file and one replaced by a FIFO are no longer offered; the project is.
    ::unlink((dir + "/P9.prog").c_str());
    ::unlink((dir + "/P8.prog").c_str());
    ASSERT_EQ(0, ::mkfifo((dir + "/P8.prog").c_str(), 0600));
    open_menu();
    ASSERT_EQ(8u, frm->recent_menu->GetMenuItemCount());
    EXPECT_EQ(U("&2 P7.prog"), frm->recent_menu->FindItemByPosition(1)->GetItemLabel());
    EXPECT_EQ(U("&8 P1.prog"), frm->recent_menu->FindItemByPosition(7)->GetItemLabel());

    // Choosing an entry opens it.
    send(frm, frm->recent_menu->FindItemByPosition(1)->GetId());
    EXPECT_STREQ("P7.prog", frm->dateiname);
    // A project is listed under its name; opened again, it is the newest.
    wxTEST_DIALOG(send(frm, ID_MNU_PRJ_OEFFNEN_1045), FileAnswer(prjpath, &in));
    pump();
    send(frm, ID_MNU_PRJ_SCHLIESSEN_1050);
    open_menu();
    EXPECT_EQ(U("&1 Projekt WERKSTATT (werk.prj)"), frm->recent_menu->FindItemByPosition(0)->GetItemLabel());
    send(frm, frm->recent_menu->FindItemByPosition(0)->GetId());
    ASSERT_TRUE(frm->prj);
    EXPECT_STREQ("WERKSTATT", frm->prj->getname());
    open_menu();
    // One that became a FIFO after the menu was filled is refused without reading it.
    ::unlink((dir + "/P7.prog").c_str());
    ASSERT_EQ(0, ::mkfifo((dir + "/P7.prog").c_str(), 0600));
    std::string said;
    wxTEST_DIALOG(send(frm, frm->recent_menu->FindItemByPosition(1)->GetId()), Answer(wxID_OK, &said));
    EXPECT_NE(std::string::npos, said.find("keine Datei")) << said;
    // A new program from a template is no recently used file.
    send(frm, ID_MNU_PROGRAMM_1084);
    pump();
    EXPECT_EQ(std::string::npos, slurp(dir + "/recently-used.xbel").find("new.prog"));
}

TEST_F(DeskTest, EachKindOfFileDialogOpensWhereItWasLastUsed) {
    makeframe();
    const std::string progs = dir + "/nc", prjs = dir + "/projekte";
    ::mkdir(progs.c_str(), 0700);
    ::mkdir(prjs.c_str(), 0700);
    std::string in;
    // Never used: the home folder, not the working directory.
    ASSERT_EQ(0, ::chdir(progs.c_str()));
    wxTEST_DIALOG(send(frm, ID_MNU_OEFFNEN_1013), FileAnswer("", &in, wxID_CANCEL));
    EXPECT_EQ(dir, in);
    spit(progs + "/T.prog", progfile(1, "N1\n"));
    wxTEST_DIALOG(send(frm, ID_MNU_OEFFNEN_1013), FileAnswer(progs + "/T.prog", &in));
    send(frm, ID_MNU_PRJ_NEU_1043);
    wxTEST_DIALOG(send(frm, ID_MNU_PRJ_SPEICHERNUNTER_1048), FileAnswer(prjs + "/w.prj", &in));
    EXPECT_EQ(dir, in);
    ASSERT_EQ(0, ::chdir(dir.c_str()));
    // Programs and projects each remember their own folder, also for the next start.
    ASSERT_TRUE(closeframe());
    makeframe();
    wxTEST_DIALOG(send(frm, ID_MNU_OEFFNEN_1013), FileAnswer("", &in, wxID_CANCEL));
    EXPECT_EQ(progs, in);
    wxTEST_DIALOG(send(frm, ID_MNU_PRJ_OEFFNEN_1045), FileAnswer("", &in, wxID_CANCEL));
    EXPECT_EQ(prjs, in);
    wxTEST_DIALOG(send(frm, ID_MNU_IMAGESCHREIBEN_1004), FileAnswer("", &in, wxID_CANCEL));
    EXPECT_EQ(dir, in);
    // A remembered folder that is gone: home again.
    ::unlink((prjs + "/w.prj").c_str());
    std::filesystem::remove_all(prjs + "/w.prj.git");  // the project's history
    ASSERT_EQ(0, ::rmdir(prjs.c_str()));
    wxTEST_DIALOG(send(frm, ID_MNU_PRJ_OEFFNEN_1045), FileAnswer("", &in, wxID_CANCEL));
    EXPECT_EQ(dir, in);
}

TEST_F(DeskTest, DroppedFilesOpenImportOrGoIntoTheHdStore) {
    makeframe();
    wxFileDropTarget* window = dynamic_cast<wxFileDropTarget*>(frm->GetDropTarget());
    wxFileDropTarget* tree = dynamic_cast<wxFileDropTarget*>(frm->filetree->GetDropTarget());
    wxFileDropTarget* editor = dynamic_cast<wxFileDropTarget*>(frm->txt_edit->GetDropTarget());
    ASSERT_TRUE(window && tree && editor);
    auto drop = [](wxFileDropTarget* t, const std::vector<std::string>& paths, wxPoint at = wxPoint(5, 5)) {
        wxArrayString a;
        for (const std::string& p : paths) a.Add(wxString::FromUTF8(p.c_str()));
        EXPECT_TRUE(t->OnDropFiles(at.x, at.y, a));
    };
    // A program onto the editor opens as the document.
    const std::string prog = dir + "/Fräsen.prog";
    spit(prog, progfile(1, "N10 G0 X5\n"));
    drop(editor, {prog});
    pump();
    EXPECT_EQ(FileOpen, frm->filetyp);
    EXPECT_EQ("N10 G0 X5\n", S(frm->txt_edit->GetValue()));
    // A project under any name opens as the project (known by its first bytes).
    const std::string prjpath = dir + "/werkstatt.dat";
    {
        Projekt_files p(2, 3, 4);
        const std::string bytes = progfile(1, "N1\n");
        p.addfile("DECKEL", bytes.data(), static_cast<int>(bytes.size()), 1, 0);
        p.addfile("WELLE", bytes.data(), static_cast<int>(bytes.size()), 1, 0);
        ASSERT_TRUE(p.save_as(prjpath.c_str()));
    }
    drop(window, {prjpath});
    pump();
    ASSERT_TRUE(frm->prj);
    EXPECT_EQ(2, frm->prj->getDatenanz());
    // A plain CAM text is imported as "Importieren..." does (program, not into the project).
    const std::string cam = dir + "/kontur.nc";
    spit(cam, "G0 X0 Y0\nG1 X10\n");
    wxTEST_DIALOG({ drop(window, {cam}); pump(); }, Answer(wxID_YES), Answer(wxID_NO));
    EXPECT_EQ("G0 X0 Y0\nG1 X10\n", S(frm->txt_edit->GetValue()));
    EXPECT_EQ(1, frm->changed);

    // Folders, FIFOs and huge files are refused in one message and never read.
    const std::string folder = dir + "/ordner", fifo = dir + "/rohr.prog", huge = dir + "/riesig.prog";
    ::mkdir(folder.c_str(), 0700);
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_EQ(0, ::ftruncate(fd, off_t(1) << 33));
    ::close(fd);
    std::string said;
    wxTEST_DIALOG({ drop(window, {folder, fifo, huge}); pump(); }, Answer(wxID_OK, &said));
    EXPECT_NE(std::string::npos, said.find("ordner: ein Ordner")) << said;
    EXPECT_NE(std::string::npos, said.find("rohr.prog: keine gewöhnliche Datei")) << said;
    EXPECT_NE(std::string::npos, said.find("riesig.prog: zu groß")) << said;
    EXPECT_EQ("G0 X0 Y0\nG1 X10\n", S(frm->txt_edit->GetValue()));

    // Onto the tree's HD branch: programs go into the HD store; a name that is no store name
    // (an umlaut, shell characters) is asked for.
    wxRect r;
    ASSERT_TRUE(frm->filetree->GetBoundingRect(frm->hd, r, true));
    const std::string shell = dir + "/$(rm -rf ~);`x`.prog";
    spit(shell, progfile(2, "N5\n"));
    const int before = frm->hdprj->getDatenanz();
    wxTEST_DIALOG({ drop(tree, {prog, shell}, r.GetPosition() + wxPoint(3, 3)); pump(); },
                  TypedName("FRAESEN"), TypedName("SICHER"));
    EXPECT_EQ(before + 2, frm->hdprj->getDatenanz());
    int len = 0;
    char t = 0;
    EXPECT_TRUE(frm->hdprj->getfile("FRAESEN", &len, &t));  // "Fräsen" is no store name either
    const char* safe = frm->hdprj->getfile("SICHER", &len, &t);
    ASSERT_TRUE(safe);
    EXPECT_EQ(progfile(2, "N5\n").size(), static_cast<size_t>(len));
}

TEST_F(DeskTest, LongStatusMessagesAreShownWholeInTheToolTip) {
    makeframe();
    const wxString longtext = U("Datei gespeichert unter \"") + wxString('x', 300) + wxT("\"");
    frm->setstatus(longtext);
    ASSERT_TRUE(frm->WxStatusBar1->GetToolTip());
    EXPECT_EQ(longtext, frm->WxStatusBar1->GetToolTipText());
    EXPECT_EQ(longtext, frm->WxStatusBar1->GetStatusText(1));
}

TEST_F(DeskTest, UnsavedChangesComeBackAfterTheWindowWentAwayUnclean) {
    makeframe();
    open_hd_record("KONTUR", progfile(1, "N10 G0 X0\n", "ALT"));
    type_line("N20 G1 X99\n");
    ASSERT_EQ(1, frm->changed);
    timer_fires();
    ASSERT_EQ(1u, files_in(recdir(), ".rec").size());
    const std::string kept = S(frm->txt_edit->GetValue());
    // Another window is running: its record is its own.
    {
        zov::RecoverySession other;
        ASSERT_TRUE(other.start(recdir()));
        zov::RecoveryRecord r;
        r.filetyp = FileOpen;
        r.dateiname = "FREMD.prog";
        r.typ = 1;
        r.text = "FREMD\n";
        ASSERT_TRUE(other.keep(r));
        // The window goes away without its end (as in a crash): its record stays.
        frm->Destroy();
        frm = nullptr;
        pump();
        std::string asked;
        wxTEST_DIALOG(makeframe(), Answer(wxID_YES, &asked));
        EXPECT_NE(std::string::npos, asked.find("KONTUR")) << asked;
        EXPECT_NE(std::string::npos, asked.find("im HD-Speicher")) << asked;
        EXPECT_EQ(FileHD, frm->filetyp);
        EXPECT_STREQ("prj:hdprj/KONTUR", frm->filename);
        EXPECT_EQ(kept, S(frm->txt_edit->GetValue()));
        EXPECT_EQ(1, frm->changed);
        EXPECT_TRUE(frm->last_treeview.IsOk());
        EXPECT_EQ(U("*KONTUR – Zov Floppy"), frm->GetTitle());
        // The other window's record is still there, unasked.
        EXPECT_EQ(frm->recovery->has_record() ? 2u : 1u, files_in(recdir(), ".rec").size());
        other.end();
    }
    // Saving removes the record; a clean end leaves nothing.
    send(frm, ID_MNU_SPEICHERN_1015);
    EXPECT_TRUE(closeframe());
    EXPECT_TRUE(files_in(recdir(), ".rec").empty());
    EXPECT_TRUE(files_in(recdir(), ".lock").empty());
}

TEST_F(DeskTest, DamagedHugeAndUnwritableRecoveryFiles) {
    ::mkdir((dir + "/.local").c_str(), 0700);
    ::mkdir((dir + "/.local/share").c_str(), 0700);
    ::mkdir((dir + "/.local/share/zovfloppy").c_str(), 0700);
    ::mkdir(recdir().c_str(), 0700);
    {
        zov::RecoveryRecord r;
        r.filetyp = FileOpen;
        r.dateiname = "NEU.prog";
        r.text = "N1\n";
        std::string bytes = zov::encode_record(r);
        bytes[bytes.size() / 2] ^= 1;
        spit(recdir() + "/1-a.rec", bytes);
        const int fd = ::open((recdir() + "/2-b.rec").c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_EQ(0, ::ftruncate(fd, off_t(1) << 34));
        ::close(fd);
    }
    std::string a, b;
    wxTEST_DIALOG(makeframe(), Answer(wxID_OK, &a), Answer(wxID_OK, &b));
    EXPECT_NE(std::string::npos, (a + b).find("1-a.rec.defekt")) << a;
    EXPECT_NE(std::string::npos, (a + b).find("2-b.rec.defekt")) << b;
    EXPECT_TRUE(exists(recdir() + "/1-a.rec.defekt"));
    EXPECT_EQ(FileClosed, frm->filetyp);

    // A folder that cannot be written: said once in the status bar, the work goes on.
    ASSERT_EQ(0, ::chmod(recdir().c_str(), 0500));
    spit(dir + "/T.prog", progfile(1, "N1\n"));
    frm->file_open((dir + "/T.prog").c_str());
    type_line("N2\n");
    timer_fires();
    if (::geteuid() != 0) {
        EXPECT_NE(std::string::npos, S(frm->WxStatusBar1->GetStatusText(1)).find("nicht gesichert"))
            << S(frm->WxStatusBar1->GetStatusText(1));
    }
    ::chmod(recdir().c_str(), 0700);
    timer_fires();
    EXPECT_FALSE(files_in(recdir(), ".rec").empty());
}
