// The tree of stores, the project commands, the file commands between stores and the
// project properties dialog, driven through the main window.
#include "tests/support/gui_fixture.h"
#include "app/latin1.h"

#include <wx/filedlg.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>

#include "editor/progfile.h"
#include "project/Prjsettings.h"
#include "project/container.h"
#include "project/projekt.h"

using namespace guitest;

namespace {

std::string S(const wxString& s) { return std::string(s.utf8_str()); }

struct Entry {
    std::string name;
    char typ;
    std::string data;
};

// A program record with a 53-byte header (52 for other types) and the given text.
std::string record(char t, const std::string& text) {
    std::string h(zov::text_offset(t), ' ');
    h[0] = '%';
    std::vector<unsigned char> v = zov::build_store_record(h.data(), static_cast<int>(h.size()), t, text);
    return std::string(v.begin(), v.end());
}

void writestore(const std::string& path, const std::string& projektname, const std::vector<Entry>& entries) {
    zov::Container c;
    c.projektname = projektname;
    for (const Entry& e : entries)
        c.entries.push_back(
            zov::ContainerEntry{e.name, e.typ, std::vector<unsigned char>(e.data.begin(), e.data.end())});
    ASSERT_TRUE(zov::save_container(path, c));
}

// name -> bytes of a container file; "<unreadable>" when it cannot be read.
std::map<std::string, std::string> readstore(const std::string& path, std::string* projektname = nullptr) {
    zov::Container c;
    std::map<std::string, std::string> out;
    if (zov::load_container(path, c) != zov::ContainerError::None) {
        out["<unreadable>"] = "";
        return out;
    }
    if (projektname) *projektname = c.projektname;
    for (const zov::ContainerEntry& e : c.entries) out[e.name] = std::string(e.data.begin(), e.data.end());
    return out;
}

// A message box returns the dialog's id for its button.
int button_id(int answer) {
    switch (answer) {
        case wxYES:
            return wxID_YES;
        case wxNO:
            return wxID_NO;
        case wxCANCEL:
            return wxID_CANCEL;
        case wxOK:
            return wxID_OK;
        default:
            return answer;
    }
}

// Answers one message box after checking its text (exact) and caption.
class Box : public wxExpectModalBase<wxMessageDialog, Box> {
  public:
    Box(const char* text, const char* caption, int answer = wxID_OK, long icon = 0)
        : text_(text), caption_(caption), answer_(answer), icon_(icon) {}

  protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(text_, S(dlg->GetMessage()));
        EXPECT_EQ(caption_, S(dlg->GetTitle()));
        if (icon_) EXPECT_TRUE(dlg->GetMessageDialogStyle() & icon_) << text_;
        return button_id(answer_);
    }

  private:
    std::string text_, caption_;
    int answer_;
    long icon_;
};

// The same for a message whose whole text is not fixed: checks that it holds `part`.
class BoxWith : public wxExpectModalBase<wxMessageDialog, BoxWith> {
  public:
    BoxWith(const char* part, const char* caption, int answer = wxID_OK)
        : part_(part), caption_(caption), answer_(answer) {}

  protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_NE(std::string::npos, S(dlg->GetMessage()).find(part_)) << S(dlg->GetMessage());
        EXPECT_EQ(caption_, S(dlg->GetTitle()));
        return button_id(answer_);
    }

  private:
    std::string part_, caption_;
    int answer_;
};

const char* kOverwrite =
    "Ex existiert bereits eine Datei mit den Namen \"%s\" soll sie überschrieben werden?";
std::string overwrite_text(const char* name) {
    char buf[200];
    std::snprintf(buf, sizeof buf, kOverwrite, name);
    return buf;
}
const char* kRule = "\nDer Name darf nicht länger als 11 Zeichen sein. Erlaubte Zeichen: A-Z, 0-9, _";

class ProjectTest : public GuiTest {
  protected:
    std::vector<std::string> labels(wxTreeItemId parent) {
        std::vector<std::string> out;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = frm->filetree->GetFirstChild(parent, cookie); c.IsOk();
             c = frm->filetree->GetNextChild(parent, cookie))
            out.push_back(S(frm->filetree->GetItemText(c)));
        return out;
    }
    // The file item of `name` in a store branch (either folder).
    wxTreeItemId file(wxTreeItemId store, const std::string& name) {
        for (const char* folder : {"Programme", "Unterprogramme"}) {
            wxTreeItemId f = child(store, folder);
            if (!f.IsOk()) continue;
            wxTreeItemId it = child(f, name);
            if (it.IsOk()) return it;
        }
        return wxTreeItemId();
    }
    std::vector<std::string> files_in(wxTreeItemId store, const char* folder) {
        wxTreeItemId f = child(store, folder);
        return f.IsOk() ? labels(f) : std::vector<std::string>{"<no folder>"};
    }
    bool treeevent(wxEventType type, wxTreeItemId item, const wxString* label = nullptr, int key = 0) {
        wxTreeEvent ev(type, frm->filetree, item);
        if (label) {
            ev.SetLabel(*label);
            ev.SetEditCanceled(false);
        }
        if (key) {
            wxKeyEvent k(wxEVT_KEY_DOWN);
            k.m_keyCode = key;
            ev.SetKeyEvent(k);
        }
        frm->filetree->GetEventHandler()->ProcessEvent(ev);
        return ev.IsAllowed();
    }
    void keydown(wxTreeItemId item, int key) {
        frm->filetree->SelectItem(item);
        treeevent(wxEVT_TREE_KEY_DOWN, wxTreeItemId(), nullptr, key);
    }
    bool endedit(wxTreeItemId item, const char* label) {
        wxString l = U(label);
        return treeevent(wxEVT_TREE_END_LABEL_EDIT, item, &l);
    }
    bool beginedit(wxTreeItemId item) { return treeevent(wxEVT_TREE_BEGIN_LABEL_EDIT, item); }
    void activate(wxTreeItemId item) { treeevent(wxEVT_TREE_ITEM_ACTIVATED, item); }
    bool enabled(int id) { return frm->WxMenuBar1->IsEnabled(id); }
    void expect_project_entries(bool open, int line) {
        SCOPED_TRACE(line);
        for (int id : {1048, 1049, 1050, 1052, 1054}) EXPECT_EQ(open, enabled(id)) << id;
        EXPECT_EQ(open, frm->WxToolBar1->GetToolEnabled(1067));
        EXPECT_TRUE(enabled(1043));
        EXPECT_TRUE(enabled(1045));
    }
    std::string label(wxTreeItemId item) { return S(frm->filetree->GetItemText(item)); }

    // Stores used by most tests: floppy P1, P2 (programs) and U1 (subprogram); HD H1 and P2.
    void standard_stores() {
        writestore(dir + "/floppy.prj", "neues Projekt",
                   {{"P1", 1, record(1, "P1 TEXT\n")},
                    {"P2", 1, record(1, "P2 NEU\n")},
                    {"U1", 2, record(2, "U\n")}});
        writestore(dir + "/hd.prj", "neues Projekt",
                   {{"H1", 1, record(1, "H1 TEXT\n")}, {"P2", 1, record(1, "P2 ALT\n")}});
    }
};

// ---------------------------------------------------------------- tree

TEST_F(ProjectTest, BranchesListFilesByTypeInByteOrder) {
    writestore(
        dir + "/hd.prj", "neues Projekt",
        {{"B1", 1, "b"}, {"A2", 1, "a"}, {"C", 2, "c"}, {"X5", 5, "x"}, {"_Z", 1, "z"}, {"9", 1, "9"}});
    makeframe();
    EXPECT_EQ((std::vector<std::string>{"Programme", "Unterprogramme"}), labels(frm->hd));
    EXPECT_EQ((std::vector<std::string>{"9", "A2", "B1", "_Z"}), files_in(frm->hd, "Programme"));
    EXPECT_EQ((std::vector<std::string>{"C"}), files_in(frm->hd, "Unterprogramme"));
    EXPECT_EQ(6, frm->hdprj->getDatenanz());  // the type 5 entry is kept, only not shown
    EXPECT_TRUE(frm->filetree->IsExpanded(frm->hd));
    EXPECT_TRUE(frm->filetree->IsExpanded(child(frm->hd, "Programme")));
    // No floppy.prj: the floppy branch stays empty; no project: no project branch.
    EXPECT_TRUE(labels(frm->floppy).empty());
    EXPECT_TRUE(labels(frm->projekt).empty());

    // An empty project shows both folders without children.
    send(frm, 1043);
    EXPECT_EQ((std::vector<std::string>{"Programme", "Unterprogramme"}), labels(frm->projekt));
    EXPECT_TRUE(files_in(frm->projekt, "Programme").empty());
    EXPECT_TRUE(files_in(frm->projekt, "Unterprogramme").empty());
}

// Marker lines of reading the floppy store: before and after making it, after reading its
// file and before building its branch; a missing file ends after the second.
TEST_F(ProjectTest, FloppyStoreMarkersInTheTraceLog) {
    auto markers = [&]() {
        std::string log = slurp(dir + "/access.log");
        int n = 0;
        size_t p = 0;
        while ((p = log.find("frm_project.cpp:", p)) != std::string::npos) {
            size_t e = log.find('\n', p);
            if (log.substr(p, e - p).find('(') == std::string::npos) ++n;
            p = e;
        }
        return n;
    };
    makeframe();
    EXPECT_EQ(2, markers());
    ASSERT_TRUE(closeframe());
    ::unlink((dir + "/access.log").c_str());
    standard_stores();
    makeframe();
    EXPECT_EQ(4, markers());
    frm->load_floppy_prj();  // the store exists: only the marker before the branch
    EXPECT_EQ(5, markers());
}

TEST_F(ProjectTest, ContextMenuDependsOnStore) {
    standard_stores();
    makeframe();
    struct Case {
        const char* what;
        wxTreeItemId item;
        bool can_edit;  // "&Löschen" and "&Umbennen" enabled
        bool has_hd, has_prj, prj_enabled;
    };
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<wxMenu> m(frm->tree_popup(c.item));
        ASSERT_TRUE(m);
        // The four items of the store, then the compare of the editor tools; "Versionen..." for
        // the stores that keep a history (HD and project).
        ASSERT_EQ(c.can_edit ? 6u : 5u, m->GetMenuItemCount());
        std::vector<wxMenuItem*> items;
        for (wxMenuItemList::compatibility_iterator n = m->GetMenuItems().GetFirst(); n; n = n->GetNext())
            items.push_back(n->GetData());
        EXPECT_EQ(1080, items[0]->GetId());
        EXPECT_EQ(S(U("&Öffnen\tEnter")), S(items[0]->GetItemLabel()));
        EXPECT_EQ(S(U("Öffnet die Datei")), S(items[0]->GetHelp()));
        EXPECT_TRUE(items[0]->IsEnabled());
        EXPECT_EQ(1077, items[1]->GetId());
        EXPECT_EQ(S(U("&Löschen\tDel")), S(items[1]->GetItemLabel()));
        EXPECT_EQ(c.can_edit, items[1]->IsEnabled());
        EXPECT_EQ(1079, items[2]->GetId());
        EXPECT_EQ("&Umbennen\tF2", S(items[2]->GetItemLabel()));
        EXPECT_EQ(c.can_edit, items[2]->IsEnabled());
        EXPECT_EQ(1078, items[3]->GetId());
        EXPECT_EQ("&Kopieren nach", S(items[3]->GetItemLabel()));
        EXPECT_EQ(1305, items[4]->GetId());
        EXPECT_EQ("&Vergleichen mit...", S(items[4]->GetItemLabel()));
        wxMenu* sub = items[3]->GetSubMenu();
        ASSERT_TRUE(sub);
        EXPECT_EQ(c.has_hd, sub->FindItem(1081) != nullptr);
        EXPECT_EQ(c.has_prj, sub->FindItem(1082) != nullptr);
        if (c.has_hd) EXPECT_EQ(S(U("Kopiert die Datei auf die HD")), S(sub->FindItem(1081)->GetHelp()));
        if (c.has_prj) EXPECT_EQ(c.prj_enabled, sub->FindItem(1082)->IsEnabled());
        for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(items[i]->GetBitmap().IsOk()) << i;
    };
    check({"floppy, no project", file(frm->floppy, "P1"), false, true, true, false});
    check({"floppy subprogram", file(frm->floppy, "U1"), false, true, true, false});
    check({"hd, no project", file(frm->hd, "H1"), true, false, true, false});
    send(frm, 1043);
    check({"floppy, project open", file(frm->floppy, "P1"), false, true, true, true});
    check({"hd, project open", file(frm->hd, "H1"), true, false, true, true});
    // A project file.
    popup(file(frm->hd, "H1"), 2, 1082);
    check({"project file", file(frm->projekt, "H1"), true, true, false, false});

    // Store items and folders: the disk menu, the project menu, or nothing.
    std::unique_ptr<wxMenu> disk(frm->tree_popup(frm->floppy));
    ASSERT_TRUE(disk);
    EXPECT_TRUE(disk->FindItem(1007));
    EXPECT_TRUE(disk->FindItem(1005));
    std::unique_ptr<wxMenu> pm;
    EXPECT_TRUE(frm->prj);
    wxTEST_DIALOG(send(frm, 1050),
                  Box("Sollen die Änderungen im Projekt gespeichert werden?", "Änderungen speichern", wxNO));
    EXPECT_FALSE(frm->prj);
    pm.reset(frm->tree_popup(frm->projekt));  // also without a project
    ASSERT_TRUE(pm);
    EXPECT_TRUE(pm->FindItem(1043));
    EXPECT_FALSE(pm->IsEnabled(1050));  // states copied from the menu bar
    EXPECT_TRUE(pm->FindItem(1055));    // the "D&atei" submenu comes along
    EXPECT_EQ(nullptr, frm->tree_popup(frm->hd));
    EXPECT_EQ(nullptr, frm->tree_popup(frm->root));
    EXPECT_EQ(nullptr, frm->tree_popup(child(frm->hd, "Programme")));
}

TEST_F(ProjectTest, CopyFloppyFileToHdWritesAtOnceAndAsksBeforeReplacing) {
    standard_stores();
    makeframe();
    popup(file(frm->floppy, "P1"), 1, 1081);
    auto hd = readstore(dir + "/hd.prj");
    ASSERT_EQ(3u, hd.size());
    EXPECT_EQ(record(1, "P1 TEXT\n"), hd["P1"]);
    EXPECT_TRUE(file(frm->hd, "P1").IsOk());

    // P2 exists on the HD: No keeps the old bytes (the file is still written, unchanged).
    wxTEST_DIALOG(popup(file(frm->floppy, "P2"), 1, 1081),
                  Box(overwrite_text("P2").c_str(), "Überschreiben", wxNO));
    EXPECT_EQ(record(1, "P2 ALT\n"), readstore(dir + "/hd.prj")["P2"]);
    // Yes replaces them; the branch shows P2 once.
    wxTEST_DIALOG(popup(file(frm->floppy, "P2"), 1, 1081),
                  Box(overwrite_text("P2").c_str(), "Überschreiben", wxYES));
    EXPECT_EQ(record(1, "P2 NEU\n"), readstore(dir + "/hd.prj")["P2"]);
    EXPECT_EQ((std::vector<std::string>{"H1", "P1", "P2"}), files_in(frm->hd, "Programme"));
    // The floppy store and its branch stay as they were.
    EXPECT_EQ(3, frm->flpprj->getDatenanz());
    EXPECT_EQ((std::vector<std::string>{"P1", "P2"}), files_in(frm->floppy, "Programme"));

    // Commands that the table leaves out do nothing: copy HD -> HD, delete or rename a floppy file.
    popup(file(frm->hd, "H1"), 2, 1081);
    popup(file(frm->floppy, "P1"), 1, 1077);
    popup(file(frm->floppy, "P1"), 1, 1079);
    EXPECT_EQ(3, frm->flpprj->getDatenanz());
    EXPECT_EQ(3, frm->hdprj->getDatenanz());
    EXPECT_FALSE(frm->filetree->GetEditControl());
}

TEST_F(ProjectTest, CopiesIntoTheProjectMarkItChangedAndClosingAsks) {
    standard_stores();
    makeframe();
    send(frm, 1043);
    EXPECT_EQ(0, frm->prj->getChange());
    popup(file(frm->hd, "H1"), 2, 1082);
    popup(file(frm->floppy, "U1"), 1, 1082);
    EXPECT_EQ(1, frm->prj->getChange());
    EXPECT_EQ((std::vector<std::string>{"H1"}), files_in(frm->projekt, "Programme"));
    EXPECT_EQ((std::vector<std::string>{"U1"}), files_in(frm->projekt, "Unterprogramme"));
    // Copy a project file to the HD: written at once.
    wxTEST_DIALOG(popup(file(frm->projekt, "H1"), 3, 1081),
                  Box(overwrite_text("H1").c_str(), "Überschreiben", wxYES));
    popup(file(frm->projekt, "U1"), 3, 1081);
    auto hd = readstore(dir + "/hd.prj");
    EXPECT_EQ(3u, hd.size());
    EXPECT_EQ(record(2, "U\n"), hd["U1"]);

    wxTEST_DIALOG(send(frm, 1050), Box("Sollen die Änderungen im Projekt gespeichert werden?",
                                       "Änderungen speichern", wxCANCEL, wxICON_QUESTION));
    EXPECT_TRUE(frm->prj);
    EXPECT_EQ("neues Projekt", label(frm->projekt));
    wxTEST_DIALOG(send(frm, 1050),
                  Box("Sollen die Änderungen im Projekt gespeichert werden?", "Änderungen speichern", wxNO));
    EXPECT_FALSE(frm->prj);
    EXPECT_EQ("<kein Projekt>", label(frm->projekt));
    EXPECT_TRUE(labels(frm->projekt).empty());
    expect_project_entries(false, __LINE__);

    // Without a project, "Projekt" reports the missing store (its entry is disabled in the menu).
    wxTEST_DIALOG(popup(file(frm->hd, "H1"), 2, 1082), Box("Klasse nicht geladen!", "Interner Fehler!"));
}

TEST_F(ProjectTest, DeletingAsksAndTheHdStoreIsWrittenWhateverTheAnswer) {
    standard_stores();
    makeframe();
    const std::string q = "Soll \"H1\" wirklich gelöscht werden?";
    // Context menu, No: nothing changes; "hd.prj" is written again with the same content.
    ::unlink((dir + "/hd.prj").c_str());
    wxTEST_DIALOG(popup(file(frm->hd, "H1"), 2, 1077), Box(q.c_str(), "Löschen bestätigen", wxNO));
    EXPECT_EQ(2u, readstore(dir + "/hd.prj").size());
    EXPECT_TRUE(file(frm->hd, "H1").IsOk());
    // Delete key, Yes: removed, branch rebuilt, file written.
    wxTEST_DIALOG(keydown(file(frm->hd, "H1"), WXK_DELETE), Box(q.c_str(), "Löschen bestätigen", wxYES));
    EXPECT_FALSE(file(frm->hd, "H1").IsOk());
    auto hd = readstore(dir + "/hd.prj");
    EXPECT_EQ(1u, hd.size());
    EXPECT_EQ(0u, hd.count("H1"));
    // Floppy files, folders and store items: Delete and Backspace do nothing (no question).
    keydown(file(frm->floppy, "P1"), WXK_DELETE);
    keydown(file(frm->floppy, "P1"), WXK_BACK);
    keydown(child(frm->hd, "Programme"), WXK_DELETE);
    keydown(frm->hd, WXK_BACK);
    EXPECT_EQ(3, frm->flpprj->getDatenanz());
    EXPECT_EQ(1, frm->hdprj->getDatenanz());
    // Backspace on a project file asks too; the project is not saved.
    send(frm, 1043);
    popup(file(frm->hd, "P2"), 2, 1082);
    wxTEST_DIALOG(keydown(file(frm->projekt, "P2"), WXK_BACK),
                  Box("Soll \"P2\" wirklich gelöscht werden?", "Löschen bestätigen", wxYES));
    EXPECT_EQ(0, frm->prj->getDatenanz());
    EXPECT_FALSE(frm->prj->isFilename());
}

TEST_F(ProjectTest, F2EditsOnlyHdFilesProjectFilesAndTheOpenProjectsItem) {
    standard_stores();
    makeframe();
    auto edits = [&](wxTreeItemId item) {
        keydown(item, WXK_F2);
        bool started = frm->filetree->GetEditControl() != nullptr;
        if (started) frm->filetree->EndEditLabel(item, true);
        pump(1);
        return started;
    };
    EXPECT_TRUE(edits(file(frm->hd, "H1")));
    EXPECT_FALSE(edits(file(frm->floppy, "P1")));
    EXPECT_FALSE(edits(child(frm->hd, "Programme")));
    EXPECT_FALSE(edits(frm->hd));
    EXPECT_FALSE(edits(frm->floppy));
    EXPECT_FALSE(edits(frm->projekt));  // no project open
    send(frm, 1043);
    popup(file(frm->hd, "H1"), 2, 1082);
    EXPECT_TRUE(edits(frm->projekt));
    EXPECT_TRUE(edits(file(frm->projekt, "H1")));
    // The begin-edit rule alone, as the tree asks it.
    EXPECT_TRUE(beginedit(file(frm->hd, "P2")));
    EXPECT_FALSE(beginedit(file(frm->floppy, "P2")));
    EXPECT_FALSE(beginedit(frm->root));
    // Menu entries that start an edit: the context menu's "&Umbennen" and the project menu's.
    popup(file(frm->hd, "H1"), 2, 1079);
    EXPECT_TRUE(frm->filetree->GetEditControl());
    frm->filetree->EndEditLabel(file(frm->hd, "H1"), true);
    pump(1);
    frm->filetree->SelectItem(file(frm->projekt, "H1"));
    send(frm, 1057);
    EXPECT_TRUE(frm->filetree->GetEditControl());
    frm->filetree->EndEditLabel(file(frm->projekt, "H1"), true);
    pump(1);
    frm->filetree->SelectItem(file(frm->hd, "H1"));
    send(frm, 1057);
    EXPECT_FALSE(frm->filetree->GetEditControl());
}

TEST_F(ProjectTest, RenamingFollowsTheNameRule) {
    standard_stores();
    makeframe();
    wxTreeItemId h1 = file(frm->hd, "H1");
    struct Bad {
        const char* typed;
        const char* problem;
    };
    const Bad bad[] = {
        {"abc.prog", "Der Name enthält das Ungültige Zeichen \".\"!"},
        {"abcdefghijkl", "Der Name ist zu lang! (12 Zeichen)"},
        {"", "Der Name muss mindestens ein Zeichen lang sein!"},
        {"a b", "Der Name enthält das Ungültige Zeichen \" \"!"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.typed);
        bool allowed = true;
        wxTEST_DIALOG(allowed = endedit(h1, b.typed), Box((std::string(b.problem) + kRule).c_str(),
                                                          "Ungültiger Name", wxID_OK, wxICON_ERROR));
        EXPECT_FALSE(allowed);
        EXPECT_EQ("H1", label(h1));
        EXPECT_STREQ("H1", frm->hdprj->getName(0));
    }
    // Another file of the store has that name already.
    bool allowed = true;
    wxTEST_DIALOG(allowed = endedit(h1, "p2"), BoxWith("\"P2\"", "Ungültiger Name"));
    EXPECT_FALSE(allowed);
    EXPECT_EQ("H1", label(h1));
    EXPECT_EQ(1u, readstore(dir + "/hd.prj").count("H1"));

    // Accepted: upper-cased, label set, "hd.prj" written at once; the tree keeps the item.
    EXPECT_FALSE(endedit(h1, "abc_1"));  // vetoed so that the tree shows the upper-cased label
    EXPECT_EQ("ABC_1", label(h1));
    auto hd = readstore(dir + "/hd.prj");
    EXPECT_EQ(1u, hd.count("ABC_1"));
    EXPECT_EQ(0u, hd.count("H1"));
    // Its own name again is no clash.
    EXPECT_FALSE(endedit(h1, "ABC_1"));
    EXPECT_EQ("ABC_1", label(h1));

    // A cancelled edit does nothing.
    wxTreeEvent ev(wxEVT_TREE_END_LABEL_EDIT, frm->filetree, h1);
    ev.SetLabel("xx");
    ev.SetEditCanceled(true);
    frm->filetree->GetEventHandler()->ProcessEvent(ev);
    EXPECT_EQ("ABC_1", label(h1));

    // Project files: renamed in the project, which counts as changed and is not saved.
    send(frm, 1043);
    popup(h1, 2, 1082);
    wxTreeItemId pf = file(frm->projekt, "ABC_1");
    frm->prj->changed = 0;
    EXPECT_FALSE(endedit(pf, "neu_1"));
    EXPECT_EQ("NEU_1", label(pf));
    EXPECT_STREQ("NEU_1", frm->prj->getName(0));
    EXPECT_EQ(1, frm->prj->getChange());

    // The project item takes any text as the project's name, unchanged.
    frm->prj->changed = 0;
    EXPECT_TRUE(endedit(frm->projekt, "mein projekt.x"));
    EXPECT_STREQ("mein projekt.x", frm->prj->getname());
    EXPECT_EQ(1, frm->prj->getChange());
    EXPECT_TRUE(endedit(frm->projekt, ""));
    EXPECT_STREQ("", frm->prj->getname());
}

TEST_F(ProjectTest, OpeningFromTheTreeAndTheBoldItemAcrossRebuilds) {
    standard_stores();
    makeframe();
    // Folders and store items open nothing.
    activate(child(frm->hd, "Programme"));
    activate(frm->hd);
    activate(frm->root);
    EXPECT_EQ(FileClosed, frm->filetyp);

    wxTreeItemId p2 = file(frm->hd, "P2");
    activate(p2);
    EXPECT_EQ(FileHD, frm->filetyp);
    EXPECT_EQ(1, frm->typ);
    EXPECT_EQ("P2 ALT\n", S(frm->txt_edit->GetValue()));
    EXPECT_EQ(0, frm->changed);
    EXPECT_STREQ("prj:hdprj/P2", frm->filename);
    EXPECT_STREQ("P2", frm->dateiname);
    EXPECT_EQ(p2, frm->last_treeview);
    EXPECT_TRUE(frm->filetree->IsBold(p2));

    // The open file cannot be renamed.
    bool allowed = true;
    wxTEST_DIALOG(allowed = beginedit(p2), Box("Sie können die geöffnete Datei nicht umbennen!",
                                               "Zugriff verweigert", wxID_OK, wxICON_INFORMATION));
    EXPECT_FALSE(allowed);

    // A rebuild of the HD branch: the new item of P2 is the bold one.
    popup(file(frm->floppy, "P1"), 1, 1081);
    wxTreeItemId p2new = file(frm->hd, "P2");
    ASSERT_TRUE(frm->last_treeview.IsOk());
    EXPECT_EQ(p2new, frm->last_treeview);
    EXPECT_TRUE(frm->filetree->IsBold(p2new));
    EXPECT_FALSE(frm->filetree->IsBold(file(frm->hd, "P1")));
    // A rebuild of another branch leaves it alone.
    send(frm, 1043);
    popup(file(frm->floppy, "P1"), 1, 1082);
    EXPECT_EQ(p2new, frm->last_treeview);
    // Deleting the open file's entry drops the mark; the document stays open.
    wxTEST_DIALOG(keydown(p2new, WXK_DELETE),
                  Box("Soll \"P2\" wirklich gelöscht werden?", "Löschen bestätigen", wxYES));
    EXPECT_FALSE(frm->last_treeview.IsOk());
    EXPECT_EQ(FileHD, frm->filetyp);

    // Opening a project file and a floppy file through the context menu's "&Öffnen".
    popup(file(frm->projekt, "P1"), 3, 1080);
    EXPECT_EQ(FilePRJ, frm->filetyp);
    EXPECT_STREQ("prj:prj/P1", frm->filename);
    EXPECT_EQ("P1 TEXT\n", S(frm->txt_edit->GetValue()));
    popup(file(frm->floppy, "U1"), 1, 1080);
    EXPECT_EQ(FileFloppy, frm->filetyp);
    EXPECT_EQ(2, frm->typ);
    EXPECT_STREQ("", frm->filename);
    EXPECT_STREQ("U1", frm->dateiname);
    EXPECT_EQ("U\n", S(frm->txt_edit->GetValue()));
    EXPECT_TRUE(frm->filetree->IsBold(file(frm->floppy, "U1")));
    EXPECT_FALSE(frm->filetree->IsBold(file(frm->projekt, "P1")));
}

TEST_F(ProjectTest, ShortRecordsOpenWithAnEmptyText) {
    writestore(dir + "/hd.prj", "neues Projekt", {{"KURZ", 1, "%abc"}, {"LEER", 1, ""}});
    makeframe();
    activate(file(frm->hd, "KURZ"));
    EXPECT_EQ(FileHD, frm->filetyp);
    EXPECT_EQ("", S(frm->txt_edit->GetValue()));
    activate(file(frm->hd, "LEER"));
    EXPECT_EQ(FileHD, frm->filetyp);
    EXPECT_EQ("", S(frm->txt_edit->GetValue()));
}

// ---------------------------------------------------------------- project commands

TEST_F(ProjectTest, NewProjectAndTheClosingQuestion) {
    standard_stores();
    makeframe();
    expect_project_entries(false, __LINE__);
    send(frm, 1043);
    EXPECT_EQ("neues Projekt", label(frm->projekt));
    expect_project_entries(true, __LINE__);
    EXPECT_FALSE(enabled(1047));
    // Unchanged: "&Neu" replaces it without a question.
    Projekt_files* first = frm->prj;
    send(frm, 1069);
    EXPECT_NE(nullptr, frm->prj);
    popup(file(frm->hd, "H1"), 2, 1082);
    Projekt_files* changed = frm->prj;
    (void)first;
    // Cancel keeps the changed project; no new one is made.
    wxTEST_DIALOG(send(frm, 1043), Box("Sollen die Änderungen im Projekt gespeichert werden?",
                                       "Änderungen speichern", wxCANCEL));
    EXPECT_EQ(changed, frm->prj);
    EXPECT_EQ(1, frm->prj->getDatenanz());
    // Yes with no file name brings up the save dialog; cancelling it keeps the project open.
    wxTEST_DIALOG(send(frm, 1050),
                  Box("Sollen die Änderungen im Projekt gespeichert werden?", "Änderungen speichern", wxYES),
                  wxExpectModal<wxFileDialog>(wxEmptyString, wxID_CANCEL).Describe("save dialog"));
    EXPECT_EQ(changed, frm->prj);
    EXPECT_EQ("neues Projekt", label(frm->projekt));
    expect_project_entries(true, __LINE__);
    // Yes and a path: saved, then closed.
    std::string path = dir + "/neu.prj";
    wxTEST_DIALOG(send(frm, 1050),
                  Box("Sollen die Änderungen im Projekt gespeichert werden?", "Änderungen speichern", wxYES),
                  wxExpectModal<wxFileDialog>(U(path.c_str())));
    EXPECT_FALSE(frm->prj);
    EXPECT_EQ(1u, readstore(path).count("H1"));
    expect_project_entries(false, __LINE__);
    EXPECT_FALSE(enabled(1047));
}

TEST_F(ProjectTest, AFailedSaveKeepsTheProjectOpen) {
    standard_stores();
    makeframe();
    send(frm, 1043);
    popup(file(frm->hd, "H1"), 2, 1082);
    std::string path = dir + "/fehlt/x.prj";
    wxTEST_DIALOG(send(frm, 1050),
                  Box("Sollen die Änderungen im Projekt gespeichert werden?", "Änderungen speichern", wxYES),
                  wxExpectModal<wxFileDialog>(U(path.c_str())),
                  Box("Projekt konnte nicht gespeichert werden, da die Datei nicht geöffnet werden konnte.\n"
                      "Datei oder Verzeichnis nicht gefunden",
                      "Fehler"));
    ASSERT_TRUE(frm->prj);
    EXPECT_EQ(1, frm->prj->getChange());
    EXPECT_FALSE(enabled(1047));
    expect_project_entries(true, __LINE__);
    EXPECT_EQ("", S(readconfig("Lasproject", "")));
}

TEST_F(ProjectTest, ClosingAProjectWhoseFileIsOpenLetsTheEditorAsk) {
    standard_stores();
    makeframe();
    send(frm, 1043);
    popup(file(frm->hd, "H1"), 2, 1082);
    frm->prj->changed = 0;
    activate(file(frm->projekt, "H1"));
    ASSERT_EQ(FilePRJ, frm->filetyp);
    frm->changed = 1;  // an unsaved edit
    wxTEST_DIALOG(send(frm, 1050),
                  wxExpectModal<wxMessageDialog>(wxCANCEL).Describe("the editor's save question"));
    EXPECT_TRUE(frm->prj);
    EXPECT_EQ("neues Projekt", label(frm->projekt));
    expect_project_entries(true, __LINE__);
    EXPECT_EQ(FilePRJ, frm->filetyp);
    wxTEST_DIALOG(send(frm, 1050),
                  wxExpectModal<wxMessageDialog>(wxNO).Describe("the editor's save question"));
    EXPECT_FALSE(frm->prj);
    EXPECT_EQ(FileClosed, frm->filetyp);
}

TEST_F(ProjectTest, SaveAsEnablesSaveAndTheProjectComesBackAfterARestart) {
    standard_stores();
    makeframe();
    send(frm, 1043);
    popup(file(frm->hd, "H1"), 2, 1082);
    // Cancelled save dialog: nothing written, "&Speichern" stays off.
    wxTEST_DIALOG(send(frm, 1048), wxExpectModal<wxFileDialog>(wxEmptyString, wxID_CANCEL));
    EXPECT_FALSE(enabled(1047));
    EXPECT_EQ(1, frm->prj->getChange());
    std::string path = dir + "/eins.prj";
    wxTEST_DIALOG(send(frm, 1048), wxExpectModal<wxFileDialog>(U(path.c_str())));
    EXPECT_TRUE(enabled(1047));
    EXPECT_EQ(0, frm->prj->getChange());
    EXPECT_STREQ(path.c_str(), frm->prj->getFilename());
    EXPECT_EQ(1u, readstore(path).size());
    // "&Speichern" writes without a dialog.
    popup(file(frm->hd, "P2"), 2, 1082);
    send(frm, 1047);
    EXPECT_EQ(2u, readstore(path).size());
    EXPECT_EQ(0, frm->prj->getChange());

    // Ending the program keeps the project for the next start.
    ASSERT_TRUE(closeframe());
    EXPECT_EQ(S(U(path.c_str())), S(readconfig("Lasproject")));
    makeframe();
    ASSERT_TRUE(frm->prj);
    EXPECT_EQ("neues Projekt", label(frm->projekt));
    EXPECT_EQ((std::vector<std::string>{"H1", "P2"}), files_in(frm->projekt, "Programme"));
    expect_project_entries(true, __LINE__);
    // Closing it by command forgets it.
    send(frm, 1050);
    ASSERT_TRUE(closeframe());
    EXPECT_EQ("", S(readconfig("Lasproject", "x")));
    makeframe();
    EXPECT_FALSE(frm->prj);
    EXPECT_EQ("<kein Projekt>", label(frm->projekt));
}

TEST_F(ProjectTest, OpeningThroughTheDialogAndAMissingLastProject) {
    std::string path = dir + "/zwei.prj";
    writestore(path, "Zwei", {{"Z1", 1, record(1, "Z\n")}, {"Z2", 2, record(2, "Y\n")}});
    makeframe();
    wxTEST_DIALOG(send(frm, 1070), wxExpectModal<wxFileDialog>(U(path.c_str())));
    ASSERT_TRUE(frm->prj);
    EXPECT_EQ("Zwei", label(frm->projekt));
    EXPECT_EQ(0, frm->prj->getChange());
    EXPECT_FALSE(enabled(1047));  // only a successful "Speichern &unter" enables it
    EXPECT_EQ(S(U(path.c_str())), S(readconfig("Lasproject")));
    // A cancelled open dialog: the previous project is closed, none is open.
    wxTEST_DIALOG(send(frm, 1045), wxExpectModal<wxFileDialog>(wxEmptyString, wxID_CANCEL));
    EXPECT_FALSE(frm->prj);
    EXPECT_EQ("", S(readconfig("Lasproject", "x")));
    ASSERT_TRUE(closeframe());

    // The project of the last run is gone: the message, no project, the key cleared.
    setconfig("Lasproject", U(path.c_str()));
    ::unlink(path.c_str());
    wxTEST_DIALOG(makeframe(), Box("Konnte Projekt nicht öffnen!", "Fehler", wxID_OK, wxICON_ERROR));
    EXPECT_FALSE(frm->prj);
    EXPECT_EQ("", S(readconfig("Lasproject", "x")));
}

TEST_F(ProjectTest, OpeningAFileThatIsNoProjectOrDoesNotExist) {
    makeframe();
    spit(dir + "/prog.prj", record(1, "KEIN PROJEKT\n"));
    wxTEST_DIALOG(frm->openprj((dir + "/prog.prj").c_str()),
                  Box("Dies ist keine Lesbare Projektdatei", "Ungültiges Dateiformat"),
                  Box("Konnte Projekt nicht öffnen!", "Fehler"));
    EXPECT_FALSE(frm->prj);
    EXPECT_EQ("<kein Projekt>", label(frm->projekt));
    expect_project_entries(false, __LINE__);
    wxTEST_DIALOG(frm->openprj((dir + "/fehlt.prj").c_str()), Box("Konnte Projekt nicht öffnen!", "Fehler"));
    EXPECT_FALSE(frm->prj);
    // A path longer than 511 characters is refused with its own message, not cut.
    std::string longpath = dir + "/" + std::string(520, 'x') + ".prj";
    wxTEST_DIALOG(frm->openprj(longpath.c_str()), BoxWith("511", "Fehler"),
                  Box("Konnte Projekt nicht öffnen!", "Fehler"));
    EXPECT_FALSE(frm->prj);
}

TEST_F(ProjectTest, PathSettingMovesTheStores) {
    std::string sub = dir + "/ablage";
    ::mkdir(sub.c_str(), 0700);
    writestore(sub + "/floppy.prj", "neues Projekt", {{"F1", 1, "f"}});
    writestore(dir + "/floppy.prj", "neues Projekt", {{"FALSCH", 1, "f"}});
    setconfig("Path", U(sub.c_str()));
    makeframe();
    EXPECT_TRUE(exists(sub + "/hd.prj"));
    EXPECT_FALSE(exists(dir + "/hd.prj"));
    EXPECT_EQ((std::vector<std::string>{"F1"}), files_in(frm->floppy, "Programme"));
    EXPECT_STREQ((sub + "/hd.prj").c_str(), frm->hdprj->getFilename());
    popup(file(frm->floppy, "F1"), 1, 1081);
    EXPECT_EQ(1u, readstore(sub + "/hd.prj").count("F1"));
}

TEST_F(ProjectTest, ADamagedHdStoreIsMovedAsideNotOverwritten) {
    spit(dir + "/hd.prj", "vkprj_v10X kaputt");
    spit(dir + "/hd.prj.defekt", "aelter");
    wxTEST_DIALOG(makeframe(), Box("Dies ist keine Lesbare Projektdatei", "Ungültiges Dateiformat"),
                  BoxWith("hd.prj.defekt1", "HD-Speicher"));
    EXPECT_EQ("vkprj_v10X kaputt", slurp(dir + "/hd.prj.defekt1"));
    EXPECT_EQ("aelter", slurp(dir + "/hd.prj.defekt"));
    std::string name;
    EXPECT_TRUE(readstore(dir + "/hd.prj", &name).empty());
    EXPECT_EQ("neues Projekt", name);
    EXPECT_STREQ("./hd.prj", frm->hdprj->getFilename());
    EXPECT_EQ((std::vector<std::string>{"Programme", "Unterprogramme"}), labels(frm->hd));
    ASSERT_TRUE(closeframe());

    // A store cut short: the same.
    writestore(dir + "/full.prj", "neues Projekt", {{"A", 1, std::string(300, 'a')}});
    std::string full = slurp(dir + "/full.prj");
    spit(dir + "/hd.prj", full.substr(0, full.size() - 10));
    wxTEST_DIALOG(makeframe(), Box("Projektdatei ist unvollständig!", "Fehler"),
                  BoxWith("hd.prj.defekt2", "HD-Speicher"));
    EXPECT_EQ(full.substr(0, full.size() - 10), slurp(dir + "/hd.prj.defekt2"));
    EXPECT_TRUE(readstore(dir + "/hd.prj").empty());
}

TEST_F(ProjectTest, FloppyStoreSavedAsProject) {
    standard_stores();
    makeframe();
    std::string path = dir + "/diskette.prj";
    wxTEST_DIALOG(send(frm, 1039), wxExpectModal<wxFileDialog>(U(path.c_str())));
    EXPECT_EQ(3u, readstore(path).size());
    EXPECT_EQ("Diskette als Projekt gespeichert...", S(frm->WxStatusBar1->GetStatusText(1)));
    // Opened, it is a project named like the floppy store.
    frm->openprj(path.c_str());
    EXPECT_EQ("neues Projekt", label(frm->projekt));
    EXPECT_EQ((std::vector<std::string>{"P1", "P2"}), files_in(frm->projekt, "Programme"));
    // Cancel: nothing written, no status.
    frm->setstatus("x");
    wxTEST_DIALOG(send(frm, 1039), wxExpectModal<wxFileDialog>(wxEmptyString, wxID_CANCEL));
    EXPECT_EQ("x", S(frm->WxStatusBar1->GetStatusText(1)));
}

// ---------------------------------------------------------------- project menu "D&atei"

TEST_F(ProjectTest, ProjectMenuDeleteActsOnProjectFilesOnly) {
    standard_stores();
    makeframe();
    send(frm, 1043);
    popup(file(frm->hd, "H1"), 2, 1082);
    for (wxTreeItemId item : {child(frm->projekt, "Programme"), file(frm->hd, "H1"), frm->projekt, frm->hd}) {
        frm->filetree->SelectItem(item);
        send(frm, 1056);
    }
    EXPECT_EQ(1, frm->prj->getDatenanz());
    EXPECT_EQ(2, frm->hdprj->getDatenanz());
    frm->filetree->SelectItem(file(frm->projekt, "H1"));
    wxTEST_DIALOG(send(frm, 1056), Box("Soll \"H1\" wirklich gelöscht werden?", "Löschen bestätigen", wxYES));
    EXPECT_EQ(0, frm->prj->getDatenanz());
    EXPECT_TRUE(files_in(frm->projekt, "Programme").empty());
}

TEST_F(ProjectTest, AddingWithNothingOpenAndTheChooserCancelledAddsNothing) {
    makeframe();
    send(frm, 1043);
    wxTEST_DIALOG(send(frm, 1055), wxExpectModal<wxFileDialog>(wxEmptyString, wxID_CANCEL));
    EXPECT_EQ(0, frm->prj->getDatenanz());
    EXPECT_EQ(0, frm->prj->getChange());
}

TEST_F(ProjectTest, AddingADiskFileBecomesNeuAndAProjectFileKeepsItsName) {
    standard_stores();
    makeframe();
    send(frm, 1043);
    std::string prog = dir + "/ABC.prog";
    std::string h(53, ' ');
    h[0] = '%';
    std::vector<unsigned char> pf = zov::build_program_file(h.data(), 53, 1, "N10 G0\n");
    spit(prog, std::string(pf.begin(), pf.end()));
    frm->file_open(prog.c_str());
    ASSERT_EQ(FileOpen, frm->filetyp);
    const std::string dot = std::string("Der Name enthält das Ungültige Zeichen \".\"!") + kRule;
    wxTEST_DIALOG(send(frm, 1055), Box(dot.c_str(), "Ungültiger Name"));
    ASSERT_EQ(1, frm->prj->getDatenanz());
    EXPECT_STREQ("NEU", frm->prj->getName(0));
    int len = 0;
    char t = 0;
    const char* d = frm->prj->getfile("NEU", &len, &t);
    ASSERT_TRUE(d);
    EXPECT_EQ(1, t);
    // The program as saving it to a file writes it: header, text, end marker and fill.
    EXPECT_EQ(std::string(pf.begin(), pf.end()), std::string(d, static_cast<size_t>(len)));
    EXPECT_EQ((std::vector<std::string>{"NEU"}), files_in(frm->projekt, "Programme"));
    wxTEST_DIALOG(send(frm, 1055), Box(dot.c_str(), "Ungültiger Name"),
                  Box(overwrite_text("NEU").c_str(), "Überschreiben", wxNO));
    EXPECT_EQ(1, frm->prj->getDatenanz());

    // A file of the project itself: added again under its own name.
    popup(file(frm->hd, "P2"), 2, 1082);
    activate(file(frm->projekt, "P2"));
    ASSERT_EQ(FilePRJ, frm->filetyp);
    frm->txt_edit->ChangeValue("P2 GEAENDERT\n");
    wxTEST_DIALOG(send(frm, 1055), Box(overwrite_text("P2").c_str(), "Überschreiben", wxYES));
    d = frm->prj->getfile("P2", &len, &t);
    ASSERT_TRUE(d);
    EXPECT_EQ(std::string("P2 GEAENDERT\n:\x1A "), std::string(d, static_cast<size_t>(len)).substr(53, 16));
    EXPECT_EQ(0, len % 128);
    EXPECT_EQ(2, frm->prj->getDatenanz());
}

TEST_F(ProjectTest, ADeletedOpenFileCannotBeSavedBackButStaysOpen) {
    standard_stores();
    makeframe();
    send(frm, 1043);
    popup(file(frm->hd, "P2"), 2, 1082);
    const std::string path = dir + "/p.prj";
    wxTEST_DIALOG(send(frm, 1048), wxExpectModal<wxFileDialog>(U(path.c_str())));
    ASSERT_EQ(1u, readstore(path).size());
    activate(file(frm->projekt, "P2"));
    ASSERT_EQ(FilePRJ, frm->filetyp);
    wxTEST_DIALOG(popup(file(frm->projekt, "P2"), 3, 1077),
                  Box("Soll \"P2\" wirklich gelöscht werden?", "Löschen bestätigen", wxYES));
    EXPECT_EQ(0, frm->prj->getDatenanz());
    EXPECT_EQ(FilePRJ, frm->filetyp);
    frm->changed = 1;
    // The record is gone: the store reports it and the document stays open and changed.
    wxTEST_DIALOG(send(frm, 1015), Box("Datei konnte nicht im Projekt gespeichert werden!", "Fehler"));
    EXPECT_EQ(FilePRJ, frm->filetyp);
    EXPECT_EQ(1, frm->changed);
    EXPECT_EQ(0, frm->prj->getDatenanz());
    EXPECT_EQ(0u, readstore(path).size());  // the project's file is written as it stands
}

// ---------------------------------------------------------------- properties dialog

// Answers the properties dialog: records what it shows, types a name, presses a button.
class PropsAnswer : public wxExpectModalBase<Prjproperties, PropsAnswer> {
  public:
    PropsAnswer(std::function<int(Prjproperties*)> act) : act_(act) {}

  protected:
    int OnInvoked(Prjproperties* dlg) const override { return act_(dlg); }

  private:
    std::function<int(Prjproperties*)> act_;
};

TEST_F(ProjectTest, PropertiesShowTheProjectAndRenameItOnOk) {
    makeframe();
    send(frm, 1043);
    wxTEST_DIALOG(send(frm, 1054), PropsAnswer([](Prjproperties* d) {
                      EXPECT_EQ("Projekteigenschaften", S(d->GetTitle()));
                      EXPECT_EQ("neues Projekt", S(d->txtPrjName->GetValue()));
                      EXPECT_EQ("0", S(d->txt_files->GetValue()));
                      EXPECT_EQ("", S(d->txt_path->GetValue()));
                      EXPECT_FALSE(d->txt_files->IsEditable());
                      EXPECT_FALSE(d->txt_path->IsEditable());
                      EXPECT_TRUE(d->txt_path->IsMultiLine());
                      EXPECT_TRUE(d->txtPrjName->IsEditable());
                      return wxID_OK;
                  }));
    EXPECT_EQ(0, frm->prj->getChange());  // OK without a change

    // Cancel and the close box change nothing, even with an edited field.
    wxTEST_DIALOG(send(frm, 1054), PropsAnswer([](Prjproperties* d) {
                      d->txtPrjName->SetValue("anders");
                      return wxID_CANCEL;
                  }));
    wxTEST_DIALOG(send(frm, 1054), PropsAnswer([](Prjproperties* d) {
                      d->txtPrjName->SetValue("anders");
                      d->Close();
                      return d->GetReturnCode();
                  }));
    EXPECT_STREQ("neues Projekt", frm->prj->getname());
    EXPECT_EQ(0, frm->prj->getChange());

    // Any text is a project name; the tree item follows; nothing is saved.
    for (const char* name : {"mein Projekt 2", ""}) {
        std::string n = name;
        wxTEST_DIALOG(send(frm, 1054), PropsAnswer([n](Prjproperties* d) {
                          d->txtPrjName->SetValue(wxString::FromUTF8(n.c_str()));
                          return wxID_OK;
                      }));
        EXPECT_EQ(n, frm->prj->getname());
        EXPECT_EQ(n, label(frm->projekt));
        EXPECT_EQ(1, frm->prj->getChange());
    }

    // A saved project shows its path and the number of its files.
    std::string path = dir + "/" + std::string(200, 'p') + ".prj";
    frm->prj->addfile("A", "a", 1, 1, 0);
    frm->prj->addfile("B", "b", 1, 5, 0);
    wxTEST_DIALOG(send(frm, 1048), wxExpectModal<wxFileDialog>(U(path.c_str())));
    wxTEST_DIALOG(send(frm, 1054), PropsAnswer([path](Prjproperties* d) {
                      EXPECT_EQ("2", S(d->txt_files->GetValue()));
                      EXPECT_EQ(path, S(d->txt_path->GetValue()));
                      return wxID_CANCEL;
                  }));
}

TEST_F(ProjectTest, PropertiesDialogControls) {
    makeframe();
    Prjproperties* d = new Prjproperties(frm, 1, "Projekteigenschaften", wxDefaultPosition, wxDefaultSize,
                                         wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    EXPECT_EQ("dialog", S(d->GetName()));
    EXPECT_EQ(wxSize(320, 266), d->GetSize());
    // The dialog carries the main window's icon at 32 x 32.
    {
        wxIcon di = d->GetIcon();
        ASSERT_TRUE(di.IsOk());
        EXPECT_EQ(32, di.GetWidth());
        EXPECT_EQ(32, di.GetHeight());
        ASSERT_EQ(1u, frm->GetIcons().GetIconCount());
        wxBitmap fb, db;
        fb.CopyFromIcon(frm->GetIcons().GetIconByIndex(0));
        db.CopyFromIcon(di);
        wxImage want = fb.ConvertToImage();
        if (want.GetWidth() != 32 || want.GetHeight() != 32) want.Rescale(32, 32, wxIMAGE_QUALITY_HIGH);
        wxImage got = db.ConvertToImage();
        ASSERT_EQ(want.GetSize(), got.GetSize());
        EXPECT_EQ(0, std::memcmp(want.GetData(), got.GetData(), 32 * 32 * 3));
    }
    struct C {
        wxWindow* w;
        const char* name;
        int id;
        wxPoint pos;
        wxSize size;
        const char* text;  // label of static texts and buttons, null for fields
    };
    const C cs[] = {
        {d->txt_files, "txt_files", 1013, {78, 99}, {226, 21}, nullptr},
        {d->txt_path, "txt_path", 1012, {80, 40}, {226, 45}, nullptr},
        {d->WxStaticText4, "WxStaticText4", 1009, {8, 96}, {43, 18}, "Dateien:"},
        {d->WxStaticText3, "WxStaticText3", 1008, {8, 40}, {29, 18}, "Pfad:"},
        {d->bt_cancel, "bt_cancel", 1006, {185, 196}, {113, 24}, "Abbrechen"},
        {d->bt_ok, "bt_ok", 1005, {8, 196}, {113, 24}, "OK"},
        {d->txtPrjName, "txtPrjName", 1004, {80, 8}, {226, 21}, nullptr},
        {d->WxStaticText1, "WxStaticText1", 1001, {8, 8}, {65, 18}, "Projektname:"},
        {d->WxStaticText5, "WxStaticText5", 1014, {8, 128}, {43, 18}, "Grösse:"},
        {d->txt_size, "txt_size", 1015, {78, 128}, {226, 60}, nullptr},
    };
    std::vector<wxWindow*> kids;
    for (wxWindowList::compatibility_iterator n = d->GetChildren().GetFirst(); n; n = n->GetNext())
        kids.push_back(n->GetData());
    ASSERT_EQ(10u, kids.size());
    size_t i = 0;
    for (const C& c : cs) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.w, kids[i++]);  // creation order
        EXPECT_EQ(c.name, S(c.w->GetName()));
        EXPECT_EQ(c.id, c.w->GetId());
        EXPECT_EQ(c.pos, c.w->GetPosition());
        EXPECT_EQ(c.size, c.w->GetSize());
        if (c.text) EXPECT_EQ(c.text, S(c.w->GetLabel()));
        if (c.text && dynamic_cast<wxStaticText*>(c.w)) {
            wxFont f = c.w->GetFont();
            EXPECT_EQ(8, f.GetPointSize());
            EXPECT_EQ("Arial", S(f.GetFaceName()));
            EXPECT_EQ(wxFONTWEIGHT_NORMAL, f.GetWeight());
            EXPECT_FALSE(f.GetUnderlined());
        }
    }
    for (wxTextCtrl* t : {d->txt_files, d->txt_path, d->txtPrjName}) EXPECT_EQ("", S(t->GetValue()));
    char* n = d->getPrjname();
    EXPECT_STREQ("", n);
    delete[] n;
    d->Destroy();
    pump(1);
}

// ---------------------------------------------------------------- a store shared with zovdisk

#ifdef ZOVDISK_PATH
// zovdisk as another program changing the same files meanwhile.
int zovdisk(const std::string& args) {
    return std::system((std::string(ZOVDISK_PATH) + " " + args + " >/dev/null 2>&1").c_str());
}

TEST_F(ProjectTest, HdChangesOfTheWindowKeepWhatZovdiskDidMeanwhile) {
    standard_stores();
    makeframe();
    const std::string hd = dir + "/hd.prj";
    spit(dir + "/Z9.prog", record(1, "Z9\n"));
    ASSERT_EQ(0, zovdisk("prj put " + hd + " " + dir + "/Z9.prog"));
    EXPECT_FALSE(file(frm->hd, "Z9").IsOk());  // not seen yet
    // Copy to HD: applied to hd.prj as it is now; the tree shows zovdisk's program too.
    popup(file(frm->floppy, "P1"), 1, 1081);
    auto on_disk = readstore(hd);
    EXPECT_EQ((std::map<std::string, std::string>{{"H1", record(1, "H1 TEXT\n")},
                                                  {"P1", record(1, "P1 TEXT\n")},
                                                  {"P2", record(1, "P2 ALT\n")},
                                                  {"Z9", record(1, "Z9\n")}}),
              on_disk);
    EXPECT_EQ((std::vector<std::string>{"H1", "P1", "P2", "Z9"}), files_in(frm->hd, "Programme"));

    // Delete after zovdisk removed P2 and added Z8: both changes stay, H1 goes.
    spit(dir + "/Z8.prog", record(1, "Z8\n"));
    ASSERT_EQ(0, zovdisk("prj put " + hd + " " + dir + "/Z8.prog"));
    ASSERT_EQ(0, zovdisk("prj rm " + hd + " P2"));
    wxTEST_DIALOG(keydown(file(frm->hd, "H1"), WXK_DELETE),
                  Box("Soll \"H1\" wirklich gelöscht werden?", "Löschen bestätigen", wxYES));
    on_disk = readstore(hd);
    EXPECT_EQ(3u, on_disk.size());
    EXPECT_EQ(1u, on_disk.count("Z8"));
    EXPECT_EQ((std::vector<std::string>{"P1", "Z8", "Z9"}), files_in(frm->hd, "Programme"));

    // The overwrite question is asked against hd.prj as it is now: P2 is gone there, so a copy
    // of the floppy's P2 asks nothing (an unexpected box fails the test); the same for P1,
    // which the window still shows but zovdisk has removed.
    popup(file(frm->floppy, "P2"), 1, 1081);
    EXPECT_EQ(record(1, "P2 NEU\n"), readstore(hd)["P2"]);
    ASSERT_EQ(0, zovdisk("prj rm " + hd + " P1"));
    EXPECT_TRUE(file(frm->hd, "P1").IsOk());
    popup(file(frm->floppy, "P1"), 1, 1081);
    EXPECT_EQ(record(1, "P1 TEXT\n"), readstore(hd)["P1"]);
    EXPECT_EQ(4u, readstore(hd).size());
}

TEST_F(ProjectTest, SavingAProjectThatAnotherProgramChangedAsks) {
    standard_stores();
    const std::string path = dir + "/p.prj";
    writestore(path, "Werkstatt", {{"A", 1, record(1, "A\n")}});
    makeframe();
    frm->openprj(path.c_str());
    ASSERT_TRUE(frm->prj);
    popup(file(frm->floppy, "P1"), 1, 1082);
    EXPECT_EQ(1, frm->prj->getChange());
    spit(dir + "/X.prog", record(1, "X\n"));
    ASSERT_EQ(0, zovdisk("prj put " + path + " " + dir + "/X.prog"));

    const std::string q = "Die Datei \"" + path +
                          "\" wurde seit dem Öffnen oder letzten Speichern von einem anderen Programm "
                          "geändert.\nSoll sie überschrieben werden?";
    // "Nein": nothing is written; the project stays open and changed.
    wxTEST_DIALOG(send(frm, 1047), Box(q.c_str(), "Datei geändert", wxNO, wxICON_QUESTION));
    EXPECT_EQ((std::vector<std::string>{"A", "X"}), [&] {
        std::vector<std::string> n;
        for (auto& e : readstore(path)) n.push_back(e.first);
        return n;
    }());
    ASSERT_TRUE(frm->prj);
    EXPECT_EQ(1, frm->prj->getChange());
    EXPECT_EQ((std::vector<std::string>{"A", "P1"}), files_in(frm->projekt, "Programme"));
    // Closing asks to save; "Nein" to the overwrite keeps the project open.
    wxTEST_DIALOG(send(frm, 1050),
                  Box("Sollen die Änderungen im Projekt gespeichert werden?", "Änderungen speichern", wxYES),
                  Box(q.c_str(), "Datei geändert", wxNO));
    ASSERT_TRUE(frm->prj);
    // "Ja": the project as the window holds it replaces the file.
    wxTEST_DIALOG(send(frm, 1047), Box(q.c_str(), "Datei geändert", wxYES));
    EXPECT_EQ(0, frm->prj->getChange());
    auto saved = readstore(path);
    EXPECT_EQ(2u, saved.size());
    EXPECT_EQ(1u, saved.count("P1"));
    // Saved again without a change by anyone else: no question.
    popup(file(frm->floppy, "U1"), 1, 1082);
    send(frm, 1047);
    EXPECT_EQ(3u, readstore(path).size());
}

// A program file open in the window that `zovdisk renumber` rewrote meanwhile: "Speichern" asks;
// "Nein" keeps both the file and the document's changes, "Ja" writes the document.
TEST_F(ProjectTest, SavingAProgramFileThatAnotherProgramChangedAsks) {
    standard_stores();
    makeframe();
    const std::string prog = dir + "/WELLE.prog";
    std::string h(53, ' ');
    h[0] = '%';
    const std::vector<unsigned char> pf = zov::build_program_file(h.data(), 53, 1, "N10 G0\nN20 G1 X5\n");
    spit(prog, std::string(pf.begin(), pf.end()));
    frm->file_open(prog.c_str());
    ASSERT_EQ(FileOpen, frm->filetyp);
    frm->txt_edit->SetInsertionPointEnd();
    frm->txt_edit->WriteText("N30 M30\n");
    ASSERT_EQ(1, frm->changed);
    ASSERT_EQ(0, zovdisk("renumber " + prog + " --start 100 --all"));
    const std::string theirs = slurp(prog);
    ASSERT_NE(std::string(pf.begin(), pf.end()), theirs);

    const std::string q = "Die Datei \"" + prog +
                          "\" wurde seit dem Öffnen oder letzten Speichern von einem anderen Programm "
                          "geändert.\nSoll sie überschrieben werden?";
    wxTEST_DIALOG(send(frm, ID_MNU_SPEICHERN_1015), Box(q.c_str(), "Datei geändert", wxNO, wxICON_QUESTION));
    EXPECT_EQ(theirs, slurp(prog));
    EXPECT_EQ(1, frm->changed);
    EXPECT_TRUE(frm->txt_edit->GetValue().EndsWith("N30 M30\n"));
    EXPECT_EQ(U("Datei nicht gespeichert..."), frm->WxStatusBar1->GetStatusText(1));

    wxTEST_DIALOG(send(frm, ID_MNU_SPEICHERN_1015), Box(q.c_str(), "Datei geändert", wxYES));
    EXPECT_EQ(0, frm->changed);
    const std::string ours = slurp(prog);
    EXPECT_NE(std::string::npos, ours.find("N10 G0\nN20 G1 X5\nN30 M30\n"));
    // Saved again with no change by anyone else: no question (an unexpected box fails the test).
    frm->txt_edit->WriteText("M2\n");
    send(frm, ID_MNU_SPEICHERN_1015);
    EXPECT_EQ(0, frm->changed);
    EXPECT_NE(std::string::npos, slurp(prog).find("N30 M30\nM2\n"));
}
#endif

// Names a disk allows ("  AB", eleven spaces, one starting with a zero byte) are kept through
// floppy.prj and shown again after a restart.
TEST_F(ProjectTest, OddDiskNamesSurviveFloppyPrjAndARestart) {
    {
        Projekt_files f(0, 1, 2);
        f.addfile("  AB", "a", 1, 1, 0);
        f.addfile("           ", "s", 1, 1, 0);
        f.addfile("", "z", 1, 1, 0);  // the name of an entry starting with a zero byte
        f.addfile("N1", "n", 1, 1, 0);
        ASSERT_TRUE(f.save_as((dir + "/floppy.prj").c_str()));
    }
    makeframe();
    const std::vector<std::string> expect{"", "           ", "  AB", "N1"};
    EXPECT_EQ(expect, files_in(frm->floppy, "Programme"));
    ASSERT_TRUE(closeframe());
    makeframe();
    EXPECT_EQ(expect, files_in(frm->floppy, "Programme"));
    EXPECT_STREQ("  AB", frm->flpprj->getName(2));
}

}  // namespace
