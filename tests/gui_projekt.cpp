// Projekt_files: its messages, the overwrite question, saving and the tree branch it builds.
#include "tests/support/gui_fixture.h"
#include "app/latin1.h"

#include <wx/treectrl.h>

#include "project/projekt.h"

namespace {

using guitest::slurp;
using guitest::spit;

// Answers one message box after checking its text, caption and icon.
class ExpectBox : public wxExpectModalBase<wxMessageDialog> {
  public:
    // The defaults describe the plain error report, an error icon with one OK. A question has to
    // pass both its answer and wxICON_QUESTION.
    ExpectBox(const char* text, const char* caption, int answer = wxID_OK, long icon = wxICON_ERROR)
        : text_(wxString::FromUTF8(text)),
          caption_(wxString::FromUTF8(caption)),
          answer_(answer),
          icon_(icon) {}

  protected:
    // The returned id becomes the result of the box's ShowModal, so it decides which branch the
    // project code takes next.
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(std::string(dlg->GetMessage().utf8_str()), std::string(text_.utf8_str()));
        EXPECT_EQ(std::string(dlg->GetTitle().utf8_str()), std::string(caption_.utf8_str()));
        // The icon is one bit among the style flags, so it is tested with a mask and the buttons
        // stay unchecked.
        EXPECT_TRUE(dlg->GetMessageDialogStyle() & icon_);
        EXPECT_EQ(dlg->GetParent(), nullptr);
        return answer_;
    }

  private:
    wxString text_, caption_;
    int answer_;
    long icon_;
};

class ProjektTest : public guitest::GuiTest {
  protected:
    std::string path(const char* name) { return dir + "/" + name; }
};

// Byte layout: signature 0-10, project name with its terminator 11-12, file count 13-16, start of
// the data area 17-20 (0x29 = 41), then one entry with an 11-byte space-padded name 21-31, type
// 32, position 33-36 and length 37-40, and the data "abc" at 41-43. The embedded zeros mean it
// must be copied with an explicit length of 44; the literal's own terminator is not part of the
// file.
const char kExample[] = "vkprj_v100\0X\0\x01\0\0\0\x29\0\0\0A          \x01\0\0\0\0\x03\0\0\0abc";

// One object is reused for every open, so the checks also show what a failed open leaves behind:
// no files, and still the path of the last successful open.
TEST_F(ProjektTest, OpenReportsDamagedFiles) {
    Projekt_files p(0, 1, 2);
    spit(path("good.prj"), std::string(kExample, 44));
    ASSERT_TRUE(p.open(path("good.prj").c_str()));
    EXPECT_EQ(p.getDatenanz(), 1);
    EXPECT_STREQ(p.getname(), "X");
    EXPECT_FALSE(p.getChange());

    // 128 blanks hold no signature, so this open fails before a name is read and "X" survives.
    std::string prog(128, ' ');
    spit(path("a.prog"), prog);
    wxTEST_DIALOG(EXPECT_FALSE(p.open(path("a.prog").c_str())),
                  ExpectBox("Dies ist keine Lesbare Projektdatei", "Ungültiges Dateiformat"));
    EXPECT_EQ(p.getDatenanz(), 0);
    EXPECT_STREQ(p.getFilename(), path("good.prj").c_str());
    EXPECT_STREQ(p.getname(), "X");

    // One byte short, the file ends inside the data of A. Replacing byte 11 changes the project
    // name, which shows how far reading got.
    spit(path("cut.prj"), std::string(kExample, 43).replace(11, 1, "Y"));
    wxTEST_DIALOG(EXPECT_FALSE(p.open(path("cut.prj").c_str())),
                  ExpectBox("Projektdatei ist unvollständig!", "Fehler"));
    EXPECT_EQ(p.getDatenanz(), 0);
    EXPECT_STREQ(p.getname(), "Y");  // the name read before the failure

    std::string far(kExample, 44);
    // Positions count from the data area, so this one points to 41 + 127 = 168 in a file of 44
    // bytes.
    far[33] = 0x7F;  // pos of A far past the end
    spit(path("far.prj"), far);
    wxTEST_DIALOG(EXPECT_FALSE(p.open(path("far.prj").c_str())),
                  ExpectBox("Dateiposition konnte nicht gefunden werden!", "Interner Fehler"));

    EXPECT_FALSE(p.open(path("missing.prj").c_str()));  // no message: the caller reports it
    EXPECT_STREQ(p.getFilename(), path("good.prj").c_str());
}

TEST_F(ProjektTest, SaveWritesExactBytesAndKeepsChangedOnFailure) {
    Projekt_files p(0, 1, 2);
    // A null path means the stored file name, and a new object has none yet.
    wxTEST_DIALOG(EXPECT_FALSE(p.save_as(nullptr)),
                  ExpectBox("Projekt kann nicht gespeichert werden da kein Name angegeben wurde!", "Fehler"));

    p.setname("X");
    p.addfile("A", "abc", 3, 1, 0);
    EXPECT_TRUE(p.getChange());
    const std::string bad = path("no/such/dir.prj");
    wxTEST_DIALOG(
        EXPECT_FALSE(p.save_as(bad.c_str())),
        ExpectBox("Projekt konnte nicht gespeichert werden, da die Datei nicht geöffnet werden konnte.\n"
                  "Datei oder Verzeichnis nicht gefunden",
                  "Fehler"));
    // The change flag may only be cleared by a successful save, otherwise unsaved work would look
    // saved.
    EXPECT_TRUE(p.getChange());
    EXPECT_FALSE(p.last_error().empty());

    // The 520 letters alone exceed the limit of 511, whatever the length of dir.
    std::string longpath = dir + "/" + std::string(520, 'l');
    wxTEST_DIALOG(EXPECT_FALSE(p.save_as(longpath.c_str())),
                  ExpectBox("Der Pfad ist zu lang! Es sind höchstens 511 Zeichen erlaubt.", "Fehler"));
    // The earlier failed save did store its path; the length check comes before that step, so the
    // long one never gets in.
    EXPECT_STREQ(p.getFilename(), bad.c_str());  // not replaced by a cut path

    ASSERT_TRUE(p.save_as(path("x.prj").c_str()));
    EXPECT_FALSE(p.getChange());
    // Saving yields the same bytes the open test reads, which ties both directions to one layout.
    EXPECT_EQ(slurp(path("x.prj")), std::string(kExample, 44));
    // Now the null path finds the name stored by the save before.
    ASSERT_TRUE(p.save_as(nullptr));
    EXPECT_EQ(slurp(path("x.prj")), std::string(kExample, 44));
}

TEST_F(ProjektTest, AddfileAsksBeforeReplacing) {
    Projekt_files p(0, 1, 2);
    p.addfile("LONGNAME_1234", "a", 1, 1, 0);  // cut to 11 characters
    p.addfile("B", "bb", 2, 2, 0);
    EXPECT_STREQ(p.getName(0), "LONGNAME_12");
    // Adding set the flag; clearing it here lets the check after the refusal prove that "no"
    // alters nothing.
    p.changed = FALSE;
    wxTEST_DIALOG(
        p.addfile("LONGNAME_12", "new", 3, 2, 0),
        ExpectBox("Ex existiert bereits eine Datei mit den Namen \"LONGNAME_12\" soll sie überschrieben "
                  "werden?",
                  "Überschreiben", wxID_NO, wxICON_QUESTION));
    EXPECT_EQ(p.getDatenanz(), 2);
    EXPECT_FALSE(p.getChange());
    wxTEST_DIALOG(
        p.addfile("LONGNAME_12", "new", 3, 2, 0),
        ExpectBox("Ex existiert bereits eine Datei mit den Namen \"LONGNAME_12\" soll sie überschrieben "
                  "werden?",
                  "Überschreiben", wxID_YES, wxICON_QUESTION));
    EXPECT_EQ(p.getDatenanz(), 2);
    // Replacing removes the old entry and appends the new one, so B moves from index 0's neighbour
    // to the front and this name lands at 1.
    EXPECT_STREQ(p.getName(1), "LONGNAME_12");
    // Room for the 11 characters of a stored name and the terminator.
    char name[12];
    int len = 0;
    char typ = 0;
    const char* d = p.getfile(1, name, &len, &typ);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(d, len), "new");
    EXPECT_EQ(typ, 2);
    // Valid indexes run from 0 to count - 1, so 2 is already outside.
    EXPECT_EQ(p.getfile(2, name, &len, &typ), nullptr);

    // An unknown name is reported and not added.
    wxTEST_DIALOG(p.overwrite("NONE", "x", 1),
                  ExpectBox("Datei konnte nicht im Projekt gespeichert werden!", "Fehler"));
    p.changed = FALSE;
    p.overwrite("B", "replaced", 8);
    // Unlike addfile, overwrite leaves the change flag alone, even when the length grows from 2 to
    // 8.
    EXPECT_FALSE(p.getChange());
    d = p.getfile("B", &len, &typ);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(d, len), "replaced");
}

TEST_F(ProjektTest, ShowFilesBuildsSortedFolders) {
    wxFrame* f = new wxFrame(nullptr, wxID_ANY, "t");
    wxTreeCtrl* tree = new wxTreeCtrl(f, wxID_ANY);
    wxTreeItemId root = tree->AddRoot("root");
    wxTreeItemId store = tree->AppendItem(root, "HD");

    Projekt_files p(4, 5, 6);
    // The constructor's numbers are tree images: 4 for a selected folder, 5 for a folder
    // otherwise, 6 for a file.
    p.show_files(tree, store);  // empty store: both folders without children
    ASSERT_EQ(tree->GetChildrenCount(store, false), 2u);
    // The recursive count equals the direct one, so neither folder has children.
    EXPECT_EQ(tree->GetChildrenCount(store, true), 2u);

    p.addfile("B1", "b", 1, 1, 0);
    // 0xC4 is 196 as an unsigned byte; compared as signed char it would be -60 and come first.
    p.addfile("\xC4X", "u", 1, 1, 0);  // byte above 127 sorts after the capitals
    p.addfile("C", "c", 1, 2, 0);
    p.addfile("A2", "a", 1, 1, 0);
    p.addfile("T5", "t", 1, 5, 0);
    p.addfile("_Z", "z", 1, 1, 0);
    // The second call must not leave the empty folders in front, as the first child read below
    // would then have no files.
    p.show_files(tree, store);

    wxTreeItemIdValue cookie;
    wxTreeItemId progs = tree->GetFirstChild(store, cookie);
    wxTreeItemId uprogs = tree->GetNextChild(store, cookie);
    EXPECT_EQ(tree->GetItemText(progs), "Programme");
    EXPECT_EQ(tree->GetItemText(uprogs), "Unterprogramme");
    EXPECT_EQ(tree->GetItemImage(progs), 5);
    EXPECT_EQ(tree->GetItemImage(progs, wxTreeItemIcon_Selected), 4);
    EXPECT_TRUE(tree->IsExpanded(store));
    EXPECT_TRUE(tree->IsExpanded(progs));

    std::vector<std::string> labels;
    for (wxTreeItemId it = tree->GetFirstChild(progs, cookie); it.IsOk();
         it = tree->GetNextChild(progs, cookie)) {
        labels.push_back(to_bytes(tree->GetItemText(it)));
        EXPECT_EQ(tree->GetItemImage(it), 6);
        int cid = -1;
        // Maps a tree item back to its index in the table. This relies on show_files having stored
        // the item ids after sorting.
        ASSERT_TRUE(p.getfilenameid(treeitem_to_id(it), &cid));
        EXPECT_EQ(labels.back(), p.getName(cid));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"A2", "B1", "_Z", "\xC4X"}));
    ASSERT_EQ(tree->GetChildrenCount(uprogs, false), 1u);
    EXPECT_EQ(tree->GetItemText(tree->GetFirstChild(uprogs, cookie)), "C");

    // The table is sorted; the type-5 entry has no item.
    EXPECT_STREQ(p.getName(0), "A2");
    // Byte order gives A2, B1, C, T5, _Z, \xC4X, so T5 keeps its place at 3 although the tree
    // omits it.
    EXPECT_STREQ(p.getName(3), "T5");
    EXPECT_EQ(p.daten[3].id, 0);
    // Destroying a frame is deferred, so events are pumped to let it and its tree go before the
    // test ends.
    f->Destroy();
    guitest::pump();
}

}  // namespace
