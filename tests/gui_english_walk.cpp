// The window in English from start to end: every menu, tool tip, context menu and dialog a user
// reaches from the menus of Datei, Bearbeiten, Projekt and Extras and from the tree, and a few of
// their message boxes, with no German text left. ZOV_SHOTS=DIR also saves screenshots there.
#include "tests/support/gui_fixture.h"
#include "tests/support/store_files.h"

#include <sys/stat.h>
#include <wx/choicdlg.h>
#include <wx/fdrepdlg.h>
#include <wx/print.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/i18n.h"
#include "app/latin1.h"
#include "disk/FloppyDisk.h"
#include "disk/writer.h"
#include "editor/AboutDLG.h"
#include "editor/AppSettings.h"
#include "editor/CompareDLG.h"
#include "editor/Filesettings.h"
#include "editor/Satznummern.h"
#include "editor/preview.h"
#include "editor/progfile.h"
#include "project/Prjsettings.h"
#include "project/ReviewDLG.h"
#include "project/VersionenDLG.h"
#include "project/container.h"
#include "project/projekt.h"
#include "tests/core_disk_support.h"
#include "tests/support/english_check.h"

using namespace guitest;

namespace {

// Runs before main: the configuration the program's start reads says English.
const bool english_configured = english_check::configure_english_start();

english_check::Detector& german() {
    static english_check::Detector d;
    return d;
}

// What a dialog shows that is still German, "" when nothing, after `more` worked the dialog.
template <class T>
class Seen : public wxExpectModalBase<T, Seen<T>> {
  public:
    explicit Seen(std::string* found, std::function<int(T*)> more = nullptr) : found_(found), more_(more) {}

  protected:
    int OnInvoked(T* d) const override {
        const int answer = more_ ? more_(d) : wxID_CANCEL;
        *found_ += german().report(d);
        return answer;
    }

  public:
    // With ZOV_SHOTS set: the screen with the dialog on it, saved as DIR/en-NAME.png.
    static void shot(wxWindow* w, const char* name) {
        const char* dir = std::getenv("ZOV_SHOTS");
        if (!dir || !*name) return;
        w->Show();
        w->Raise();
        for (int i = 0; i < 30; ++i) {
            pump(2);
            wxMilliSleep(10);
        }
        const std::string cmd = std::string("import -window root '") + dir + "/en-" + name + ".png'";
        EXPECT_EQ(0, std::system(cmd.c_str()));
    }

  private:
    std::string* found_;
    std::function<int(T*)> more_;
};

// A message box: its title and text are checked and it is answered with `answer`.
class Message : public wxExpectModalBase<wxMessageDialog, Message> {
  public:
    Message(std::string* found, int answer, wxString* text = nullptr)
        : found_(found), answer_(answer), text_(text) {}

  protected:
    int OnInvoked(wxMessageDialog* d) const override {
        for (const wxString& t : {d->GetTitle(), d->GetMessage(), d->GetExtendedMessage()})
            if (german().is_german(t)) *found_ += "message box: " + std::string(t.utf8_str()) + "\n";
        if (text_) *text_ = d->GetMessage();
        return answer_;
    }

  private:
    std::string* found_;
    int answer_;
    wxString* text_;
};

class EnglishWalk : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(english_configured);
        // Data the window shows as it is: names of programs, files and folders.
        for (const char* data : {"SHAFT", "PLATE", "COVER", "NEW1", "job.prj", "job", "part.prog",
                                 "Zov Floppy", "English", "Deutsch"})
            german().allow(data);
        german().allow(wxString::FromUTF8(dir.c_str()));
    }
    // A disk image with SHAFT (changed against the HD store) and COVER, as the drive; the HD
    // store has SHAFT and PLATE; a project job.prj with SHAFT.
    void stores() {
        const std::string img = dir + "/disk.img";
        zov::MemoryDevice d = zovtest::formatted_disk(2);
        ASSERT_EQ(zov::WriteStatus::Ok,
                  zov::write_disk(d, 2,
                                  {zov::WriteFile{"SHAFT", 1, zovtest::pattern(256, 3)},
                                   zov::WriteFile{"COVER", 1, zovtest::pattern(128, 4)}})
                      .status);
        zovtest::spit(img, d.bytes);
        writestore(dir + "/hd.prj",
                   {{"PLATE", 1, rec("N10 G0 X5\n")}, {"SHAFT", 1, rec("N10 G1 X1\nN20 M30\n")}}, "job");
        writestore(dir + "/floppy.prj", {{"SHAFT", 1, rec("N10 G1 X2\nN20 M30\n")}}, "job");
        writestore(dir + "/job.prj", {{"SHAFT", 1, rec("N10 G1 X3\nN20 M30\n")}}, "job");
        setconfig("Path", wxString::FromUTF8(dir.c_str()));
        setconfig("drive", "x");
        setconfig("virtuellpath", wxString::FromUTF8(img.c_str()));
        setconfig("1.44MB", "x");
        CFloppyDisk::CloseFloppyDisk();
    }
    wxTreeItemId program(wxTreeItemId store, const std::string& name) {
        wxTreeItemIdValue c1, c2;
        wxTreeCtrl* t = frm->filetree;
        for (wxTreeItemId f = t->GetFirstChild(store, c1); f.IsOk(); f = t->GetNextChild(store, c1))
            for (wxTreeItemId i = t->GetFirstChild(f, c2); i.IsOk(); i = t->GetNextChild(f, c2))
                if (t->GetItemText(i).utf8_string() == name) return i;
        return wxTreeItemId();
    }
    // A command of the tree's context menu on `item` of store 1 (floppy), 2 (HD) or 3 (project).
    void popup(wxTreeItemId item, char store, int id) {
        frm->popupmenuid = store;
        frm->popupmenuitem = treeitem_to_id(item);
        send(frm, id);
        frm->popupmenuid = 0;
        frm->popupmenuitem = 0;
    }
    void opendocument() {
        const std::string hdr(53, ' ');
        std::vector<unsigned char> v =
            zov::build_program_file(hdr.data(), 53, 1, "N10 G0 X0 Y0\nN20 G1 X50 F300\nN30 M30\n");
        const std::string path = dir + "/part.prog";
        spit(path, std::string(v.begin(), v.end()));
        frm->file_open(path.c_str());
        ASSERT_EQ(FileOpen, frm->filetyp);
        pump();
    }
};

TEST_F(EnglishWalk, MenusToolBarTreeAndContextMenus) {
    stores();
    makeframe();
    frm->openprj((dir + "/job.prj").c_str());
    frm->show_branch(frm->hdprj, frm->hd);
    frm->show_branch(frm->flpprj, frm->floppy);
    pump();
    opendocument();
    EXPECT_EQ("en", zov::language());
    // Menu bar (labels and help strings), tool bar tips, status bar, tree and title.
    const std::vector<english_check::Seen> seen = german().texts(frm);
    EXPECT_GT(seen.size(), 100u);
    EXPECT_EQ("", german().report(seen));
    EXPECT_EQ("&File", frm->WxMenuBar1->GetMenuLabel(0));
    // The tree's context menus of a program in each store.
    struct Store {
        wxTreeItemId branch;
        char code;
        const char* name;
    } const stores[] = {{frm->floppy, 1, "floppy"}, {frm->hd, 2, "HD"}, {frm->projekt, 3, "project"}};
    for (const Store& s : stores) {
        const wxTreeItemId item = program(s.branch, "SHAFT");
        ASSERT_TRUE(item.IsOk()) << s.name;
        std::unique_ptr<wxMenu> menu(frm->tree_popup(item));
        ASSERT_TRUE(menu);
        EXPECT_GT(menu->GetMenuItemCount(), 3u) << s.name;
        EXPECT_EQ("", german().report(menu.get(), std::string("popup ") + s.name));
    }
    if (std::getenv("ZOV_SHOTS")) {
        frm->SetSize(1000, 700);
        Seen<wxDialog>::shot(frm, "ui-main");
        // Each menu of the menu bar opened by the keyboard (F10, then right arrow).
        wxUIActionSimulator keys;
        frm->Raise();
        keys.Char(WXK_F10);
        const char* names[] = {"ui-menu-file", "ui-menu-edit", "ui-menu-disk", "ui-menu-project",
                               "ui-menu-tools"};
        for (const char* name : names) {
            Seen<wxDialog>::shot(frm, name);
            keys.Char(WXK_RIGHT);
        }
        keys.Char(WXK_ESCAPE);
        pump(10);
    }
}

TEST_F(EnglishWalk, DialogsOfTheMenus) {
    stores();
    makeframe();
    frm->SetSize(1000, 700);
    frm->openprj((dir + "/job.prj").c_str());
    opendocument();
    std::string found;

    // Datei > Eigenschaften, Extras > Einstellungen and Info, Projekt > Eigenschaften.
    wxTEST_DIALOG(send(frm, ID_MNU_EIGENSCHAFTEN_1025), Seen<Filesettings>(&found, [](Filesettings* d) {
                      Seen<wxDialog>::shot(d, "ui-file-properties");
                      return wxID_CANCEL;
                  }));
    wxTEST_DIALOG(send(frm, ID_MNU_EINSTELLUNGEN_1072), Seen<AppSettings>(&found, [&](AppSettings* d) {
                      Seen<wxDialog>::shot(d, "ui-settings");
                      // A rapid rate that is no number: the error box is English too.
                      d->txt_rapid->ChangeValue("fast");
                      wxCommandEvent ok(wxEVT_BUTTON, AppSettings::ID_BT_OK);
                      wxTEST_DIALOG(d->GetEventHandler()->ProcessEvent(ok), Message(&found, wxID_OK));
                      return wxID_CANCEL;
                  }));
    wxTEST_DIALOG(send(frm, ID_MNU_INFO_1074), Seen<AboutDLG>(&found, [](AboutDLG* d) {
                      Seen<wxDialog>::shot(d, "ui-about");
                      return wxID_CANCEL;
                  }));
    // The size field says per disk size whether the project fits, in English too.
    wxTEST_DIALOG(send(frm, ID_MNU_PRJ_EIGENSCHAFTEN_1054), Seen<Prjproperties>(&found, [](Prjproperties* d) {
                      const wxString size = d->txt_size->GetValue();
                      EXPECT_TRUE(size.StartsWith("128 bytes\n720k disk: ")) << size;
                      EXPECT_TRUE(size.Contains("\n1.44MB disk: ")) << size;
                      Seen<wxDialog>::shot(d, "ui-project-properties");
                      return wxID_CANCEL;
                  }));

    // Bearbeiten: go to line (and its refusal), renumber, compare with another program.
    auto entry = [&](const wxString& value, int answer) {
        return Seen<wxTextEntryDialog>(&found, [value, answer](wxTextEntryDialog* d) {
            d->SetValue(value);
            return answer;
        });
    };
    // A line beyond the end is refused and asked again.
    wxTEST_DIALOG(send(frm, Project2Frm::ID_MNU_GEHEZUZEILE_1302), entry("999", wxID_OK),
                  Message(&found, wxID_OK), entry("2", wxID_OK));
    wxTEST_DIALOG(send(frm, Project2Frm::ID_MNU_SATZNUMMERN_1303),
                  Seen<Satznummern>(&found, [](Satznummern* d) {
                      d->update_preview();
                      Seen<wxDialog>::shot(d, "ui-renumber");
                      return wxID_CANCEL;
                  }));
    wxTEST_DIALOG(send(frm, Project2Frm::ID_MNU_VERGLEICHEN_1304),
                  Seen<wxSingleChoiceDialog>(&found,
                                             [](wxSingleChoiceDialog* d) {
                                                 d->SetSelection(0);
                                                 return wxID_OK;
                                             }),
                  Seen<CompareDLG>(&found, [](CompareDLG* d) {
                      Seen<wxDialog>::shot(d, "ui-compare");
                      return wxID_CANCEL;
                  }));

    // Suchen and Suchen ersetzen: the toolkit's find dialog with the program's title and check box.
    send(frm, ID_MNU_SUCHENERSETZEN_1036);
    ASSERT_TRUE(frm->searchwin);
    found += german().report(frm->searchwin);
    // A pattern the regular expressions refuse, and a search that finds nothing: both say so.
    for (wxWindow* w : frm->searchwin->GetChildren()) {
        if (wxCheckBox* c = dynamic_cast<wxCheckBox*>(w))
            c->SetValue(c->GetLabelText() == "Regular expressions");
        if (wxTextCtrl* t = dynamic_cast<wxTextCtrl*>(w)) t->SetValue("X(");
    }
    wxString said;
    wxCommandEvent find(wxEVT_BUTTON, wxID_FIND);
    find.SetEventObject(frm->searchwin);
    wxTEST_DIALOG(frm->searchwin->GetEventHandler()->ProcessEvent(find), Message(&found, wxID_OK, &said));
    EXPECT_TRUE(said.StartsWith("Invalid regular expression \"X(\"")) << said;
    for (wxWindow* w : frm->searchwin->GetChildren())
        if (wxTextCtrl* t = dynamic_cast<wxTextCtrl*>(w)) t->SetValue("Q77");
    wxTEST_DIALOG(frm->searchwin->GetEventHandler()->ProcessEvent(find), Message(&found, wxID_OK, &said));
    EXPECT_EQ("Nothing found.", said);
    frm->searchwin->Close();
    pump();

    // Extras > Vorschau: the toolpath window with its list and status bar.
    send(frm, Project2Frm::ID_MNU_VORSCHAU_1201);
    ASSERT_TRUE(frm->preview);
    pump(5);
    found += german().report(frm->preview);
    Seen<wxDialog>::shot(frm->preview, "ui-preview");
    frm->preview->Close();
    pump();

    // Datei > Seitenansicht: the print preview's window.
    send(frm, Project2Frm::ID_MNU_SEITENANSICHT_1604);
    wxPreviewFrame* print_preview = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* p = dynamic_cast<wxPreviewFrame*>(w)) print_preview = p;
    ASSERT_TRUE(print_preview);
    found += german().report(print_preview);
    print_preview->Close();
    pump();

    // Datei > Schliessen of a changed document asks; the project's delete asks.
    frm->txt_edit->AppendText("N40 M2\n");
    pump();
    wxTEST_DIALOG(send(frm, ID_MNU_SCHLIESSEN_1019), Message(&found, wxID_NO));
    EXPECT_EQ(FileClosed, frm->filetyp);
    EXPECT_EQ("", found);
}

TEST_F(EnglishWalk, HistoryAndReviewOfTheTree) {
    stores();
    setconfig("Abgleich", 1L);
    makeframe();
    std::string found;
    // Diskette einlesen: the review against the HD store lists the differences.
    wxTEST_DIALOG(send(frm, ID_MNU_DISKETTEEINLESEN_1007), Seen<ReviewDLG>(&found));
    // Copy to HD asks before it replaces; the versions of the HD program then list two revisions.
    wxTEST_DIALOG(popup(program(frm->floppy, "SHAFT"), 1, ID_POPUP_HD_1081), Message(&found, wxID_YES));
    wxTEST_DIALOG(popup(program(frm->hd, "SHAFT"), 2, Project2Frm::ID_POPUP_VERSIONEN_1306),
                  Seen<VersionenDLG>(&found, [&](VersionenDLG* d) {
                      EXPECT_GE(d->list->GetItemCount(), 2);
                      for (long i = 0; i < d->list->GetItemCount(); ++i)
                          if (german().is_german(d->list->GetItemText(i, 4)))
                              found += "action: " + d->list->GetItemText(i, 4).utf8_string() + "\n";
                      return wxID_CANCEL;
                  }));
    // Deleting from the HD store asks first.
    wxTEST_DIALOG(popup(program(frm->hd, "PLATE"), 2, ID_POPUP_LOESCHEN_1076), Message(&found, wxID_NO));
    EXPECT_EQ("", found);
}

}  // namespace
