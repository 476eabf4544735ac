// Start-up, window structure, geometry, closing, command line and the trace log.
#include "tests/support/gui_fixture.h"

#include <wx/display.h>

#include <algorithm>

#include <wx/splitter.h>
#include <wx/stockitem.h>

#include <gtk/gtk.h>
#include <sys/stat.h>

#include "project/container.h"

#include <memory>
#include <set>

using namespace guitest;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t p = 0;
    while (p < text.size()) {
        size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        out.push_back(text.substr(p, e - p));
        p = e + 1;
    }
    return out;
}

class AppTest : public GuiTest {};

TEST_F(AppTest, FirstStartWithEmptyConfiguration) {
    Project2Frm* f = makeframe();
    int x, y, w, h;
    f->GetPosition(&x, &y);
    f->GetSize(&w, &h);
    // No stored geometry: 80 % of the screen (1280 x 1024 here), at least 1000 x 700, centred.
    const wxRect area = wxDisplay(0u).GetClientArea();
    const int want_w = std::max(area.GetWidth() * 8 / 10, std::min(1000, area.GetWidth()));
    const int want_h = std::max(area.GetHeight() * 8 / 10, std::min(700, area.GetHeight()));
    EXPECT_EQ(want_w, w);
    EXPECT_EQ(want_h, h);
    EXPECT_GE(w, 1000);
    EXPECT_GE(h, 700);
    EXPECT_EQ(area.GetLeft() + (area.GetWidth() - want_w) / 2, x);
    EXPECT_EQ(area.GetTop() + (area.GetHeight() - want_h) / 2, y);
    // The tree's pane is wide enough for an 11-character name three levels down.
    const int sash = f->mainsplitter->GetSashPosition();
    EXPECT_GT(sash, 3 * 16 + f->filetree->GetTextExtent(wxT("WWWWWWWWWWW")).GetWidth());
    EXPECT_LE(sash, w * 2 / 5);

    wxTreeCtrl* t = f->filetree;
    EXPECT_EQ("Dateien", t->GetItemText(f->root));
    EXPECT_EQ("Floppy", t->GetItemText(f->floppy));
    EXPECT_EQ("HD", t->GetItemText(f->hd));
    EXPECT_EQ("<kein Projekt>", t->GetItemText(f->projekt));
    EXPECT_EQ(f->root, t->GetItemParent(f->floppy));
    EXPECT_TRUE(t->IsExpanded(f->root));
    EXPECT_EQ("gestartet...", f->WxStatusBar1->GetStatusText(1));
    EXPECT_EQ("", f->WxStatusBar1->GetStatusText(0));
    EXPECT_EQ(FileClosed, f->filetyp);
    EXPECT_EQ(0, f->changed);

    // Exactly these items and buttons are disabled after start-up.
    const int disabled[] = {1015, 1016, 1019, 1025, 1047, 1048, 1049, 1050, 1052, 1054};
    const int enabled[] = {1084, 1083, 1013, 1031, 1075, 1076, 1027, 1032, 1033, 1035, 1036, 1038, 1007,
                           1039, 1003, 1004, 1006, 1005, 1043, 1045, 1055, 1056, 1057, 1072, 1074};
    for (int id : disabled) EXPECT_FALSE(f->WxMenuBar1->IsEnabled(id)) << id;
    // Items of a disabled submenu keep their own state; the submenu itself is what is disabled.
    for (int id : enabled) {
        if (id == 1055 || id == 1056 || id == 1057) continue;
        EXPECT_TRUE(f->WxMenuBar1->IsEnabled(id)) << id;
    }
    const int tools_off[] = {1020, 1067};
    const int tools_on[] = {1018, 1021, 1058, 1059, 1060, 1061, 1064, 1066, 1069, 1070};
    for (int id : tools_off) EXPECT_FALSE(f->WxToolBar1->GetToolEnabled(id)) << id;
    for (int id : tools_on) EXPECT_TRUE(f->WxToolBar1->GetToolEnabled(id)) << id;
    EXPECT_EQ(18u, f->WxToolBar1->GetToolsCount());  // 12 buttons and 4 separators, then the preview's

    // Window structure: the right pane is made before the left one, the tree has buttons and
    // editable labels and none of the toolkit's further tree styles.
    ASSERT_FALSE(f->mainsplitter->GetChildren().empty());
    EXPECT_EQ(f->right_panel, f->mainsplitter->GetChildren().GetFirst()->GetData());
    EXPECT_EQ(1085, f->left_panel->GetId());
    const long treestyle = t->GetWindowStyleFlag();
    EXPECT_TRUE(treestyle & wxTR_HAS_BUTTONS);
    EXPECT_TRUE(treestyle & wxTR_EDIT_LABELS);
    EXPECT_FALSE(treestyle & (wxTR_NO_LINES | wxTR_LINES_AT_ROOT | wxTR_FULL_ROW_HIGHLIGHT | wxTR_HIDE_ROOT));

    EXPECT_TRUE(exists(dir + "/access.log"));
    EXPECT_TRUE(closeframe());
}

TEST_F(AppTest, MenusCarryLabelsShortcutsAndHelp) {
    Project2Frm* f = makeframe();
    wxMenuBar* mb = f->WxMenuBar1;
    ASSERT_EQ(5u, mb->GetMenuCount());
    EXPECT_EQ(wxString::FromUTF8("&Datei"), mb->GetMenuLabel(0));
    EXPECT_EQ(wxString::FromUTF8("&Bearbeiten"), mb->GetMenuLabel(1));
    EXPECT_EQ(wxString::FromUTF8("D&iskette"), mb->GetMenuLabel(2));
    EXPECT_EQ(wxString::FromUTF8("&Projekt"), mb->GetMenuLabel(3));
    EXPECT_EQ(wxString::FromUTF8("&Extras"), mb->GetMenuLabel(4));
    struct Item {
        int id;
        const char* label;
        const char* help;
    };
    const Item items[] = {
        {1084, "Programm\tCtrl-N", "Erstellt ein neues Programm"},
        {1083, "U&nterprogramm\tCtrl-Shift-N", "Erstellt ein neus Unterprogramm"},
        {1013, "&Öffnen\tCtrl-O", "Öffnen eines Programmes / Unterprogrammes"},
        {1025, "&Eigenschaften\tCtrl-E", "Eingenschaften der geöffneten Dateie anzeigen / ändern"},
        {1075, "&Rückgängig\tCTRL-Z", "Mach die letzte Änderung rückgängig"},
        {1036, "Suchen &ersetzten\tCtrl-R", "Sucht und ersetzt einen Text"},
        {1006, "&Laufwerk wählen", "Wählt das Laufwerk auf das geschrieben / von dem gelesen wird"},
        {1049, "auf &Diskette speichern", "Speichert das Projekt auf die Diskette"},
        {1055, "&Hinzufügen\tCtrl-+", "Fügt eine Datei dem Projekt hinzu"},
        {1074, "&Info", "Info über die Programmversion"},
    };
    for (const Item& it : items) {
        wxMenuItem* mi = mb->FindItem(it.id);
        ASSERT_TRUE(mi) << it.id;
        EXPECT_EQ(wxString::FromUTF8(it.label), mi->GetItemLabel()) << it.id;
        EXPECT_EQ(wxString::FromUTF8(it.help), mi->GetHelp()) << it.id;
        EXPECT_TRUE(mi->GetBitmap().IsOk()) << it.id;
    }
    // "F2 " is shown but is no shortcut.
    wxMenuItem* ren = mb->FindItem(1057);
    ASSERT_TRUE(ren);
    EXPECT_EQ(wxString::FromUTF8("&Umbennen\tF2 "), ren->GetItemLabel());
    f->WxMenuBar1->Enable(1052, true);
    f->WxMenuBar1->Enable(1057, true);
    GObject* win = G_OBJECT(f->GetHandle());
    EXPECT_FALSE(gtk_accel_groups_activate(win, GDK_KEY_F2, (GdkModifierType)0));
    // A real shortcut still acts.
    EXPECT_TRUE(gtk_accel_groups_activate(win, GDK_KEY_a, GDK_CONTROL_MASK));
    // The submenus carry no picture and no command of their own.
    EXPECT_TRUE(mb->FindItem(1081)->IsSubMenu());
    EXPECT_TRUE(mb->FindItem(1052)->IsSubMenu());
    EXPECT_EQ(wxString::FromUTF8("Öffnet ein Projekt"), f->WxToolBar1->GetToolShortHelp(1070));
    EXPECT_TRUE(closeframe());
}

// Every menu item and tool button comes from the command table, and each one's state follows
// the window's state: no document, a document, a project, a project saved under a name.
TEST_F(AppTest, EveryCommandIsBuiltFromTheTableAndFollowsTheState) {
    Project2Frm* f = makeframe();
    wxMenuBar* mb = f->WxMenuBar1;
    size_t n = 0;
    const zov_ui::Command* rows = zov_ui::commands(&n);
    for (size_t i = 0; i < n; ++i) {
        const zov_ui::Command& c = rows[i];
        if (c.kind == zov_ui::Separator || c.place == zov_ui::TreePopup) continue;
        SCOPED_TRACE(c.id);
        if (c.place == zov_ui::Toolbar) {
            ASSERT_TRUE(f->WxToolBar1->FindById(c.id));
            EXPECT_EQ(wxString::FromUTF8(c.help), f->WxToolBar1->GetToolShortHelp(c.id));
            continue;
        }
        wxMenuItem* mi = mb->FindItem(c.id);
        ASSERT_TRUE(mi);
        EXPECT_EQ(wxString::FromUTF8(c.label) + (c.key ? wxT("\t") + wxString::FromUTF8(c.key) : wxString()),
                  mi->GetItemLabel());
        EXPECT_EQ(c.kind == zov_ui::Submenu, mi->IsSubMenu());
        EXPECT_EQ(c.picture != nullptr, mi->GetBitmap().IsOk());
    }

    // The items and buttons that are disabled, read from the menus and the tool bar.
    auto disabled = [&] {
        std::set<int> out;
        for (size_t i = 0; i < n; ++i) {
            const zov_ui::Command& c = rows[i];
            if (c.kind == zov_ui::Separator || c.place == zov_ui::TreePopup) continue;
            const bool on = c.place == zov_ui::Toolbar ? f->WxToolBar1->GetToolEnabled(c.id) : mb->IsEnabled(c.id);
            if (!on) out.insert(c.id);
        }
        return out;
    };
    const std::set<int> document = {1015, 1016, 1019, 1025, 1020, 1303, 1304, 1201, 1202, 1601, 1602, 1604};
    const std::set<int> project = {1048, 1049, 1050, 1052, 1054, 1067};
    auto both = [](std::set<int> a, const std::set<int>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    EXPECT_EQ(both(both(document, project), {1047}), disabled());
    // Without a document F5 opens no preview: a disabled item takes its shortcut along.
    GObject* win = G_OBJECT(f->GetHandle());
    gtk_accel_groups_activate(win, GDK_KEY_F5, (GdkModifierType)0);
    pump();
    EXPECT_FALSE(f->preview);

    const std::string prog = dir + "/TEIL.prog";
    spit(prog, std::string(53, ' ') + "N10 G0\n:\x1A" + std::string(128 - 62, ' '));
    f->file_open(prog.c_str());
    ASSERT_EQ(FileOpen, f->filetyp);
    EXPECT_EQ(both(project, {1047}), disabled());

    send(f, ID_MNU_PRJ_NEU_1043);
    ASSERT_TRUE(f->prj);
    EXPECT_EQ(std::set<int>({1047}), disabled());
    const std::string prj = dir + "/neu.prj";
    wxTEST_DIALOG(send(f, ID_MNU_PRJ_SPEICHERNUNTER_1048), wxExpectModal<wxFileDialog>(wxString::FromUTF8(prj.c_str())));
    EXPECT_EQ(std::set<int>(), disabled());

    send(f, ID_MNU_SCHLIESSEN_1019);
    ASSERT_EQ(FileClosed, f->filetyp);
    EXPECT_EQ(document, disabled());

    // The context menus of the stores follow the same rules.
    std::unique_ptr<wxMenu> pm(f->tree_popup(f->projekt));
    ASSERT_TRUE(pm);
    EXPECT_TRUE(pm->IsEnabled(ID_MNU_PRJ_SPEICHERN_1047));
    EXPECT_TRUE(pm->IsEnabled(ID_MNU_PRJ_AUFDISKETTE_1049));
    EXPECT_TRUE(closeframe());
}

TEST_F(AppTest, GeometryIsStoredOnCloseAndRestored) {
    Project2Frm* f = makeframe();
    f->SetSize(30, 40, 700, 520);
    f->mainsplitter->SetSashPosition(180);
    pump();
    // The editor fills the right pane exactly after a resize.
    EXPECT_EQ(f->right_panel->GetSize(), f->txt_edit->GetSize());
    EXPECT_TRUE(closeframe());
    EXPECT_EQ(700, readconfig("Width", 0L));
    EXPECT_EQ(520, readconfig("Height", 0L));
    EXPECT_EQ(30, readconfig("X", -1L));
    EXPECT_EQ(40, readconfig("Y", -1L));
    EXPECT_EQ(180, readconfig("SashPos", 0L));

    f = makeframe();
    int x, y, w, h;
    f->GetPosition(&x, &y);
    f->GetSize(&w, &h);
    EXPECT_EQ(30, x);
    EXPECT_EQ(40, y);
    EXPECT_EQ(700, w);
    EXPECT_EQ(520, h);
    EXPECT_EQ(180, f->mainsplitter->GetSashPosition());
    EXPECT_TRUE(closeframe());

    // A window that stood partly off the screen comes back there, -1 included.
    setconfig("X", -1L);
    setconfig("Y", -1L);
    f = makeframe();
    f->GetPosition(&x, &y);
    EXPECT_EQ(-1, x);
    EXPECT_EQ(-1, y);
    EXPECT_TRUE(closeframe());
}

// A stored size larger than the screen (edited by hand, or from a bigger screen) is cut to the
// screen's size, and that is what is stored again.
TEST_F(AppTest, StoredSizeLargerThanTheScreenIsCutToIt) {
    const wxSize screen = wxGetDisplaySize();
    ASSERT_GT(screen.GetWidth(), 700);
    setconfig("Width", 20000L);
    setconfig("Height", 20000L);
    setconfig("X", 0L);
    setconfig("Y", 0L);
    Project2Frm* f = makeframe();
    int w, h;
    f->GetSize(&w, &h);
    EXPECT_EQ(screen.GetWidth(), w);
    EXPECT_EQ(screen.GetHeight(), h);
    EXPECT_TRUE(closeframe());
    EXPECT_EQ(screen.GetWidth(), readconfig("Width", 0L));
    EXPECT_EQ(screen.GetHeight(), readconfig("Height", 0L));

    // Only the side that is too large is cut.
    setconfig("Width", 20000L);
    setconfig("Height", 300L);
    f = makeframe();
    f->GetSize(&w, &h);
    EXPECT_EQ(screen.GetWidth(), w);
    EXPECT_EQ(300, h);
    EXPECT_TRUE(closeframe());
}

TEST_F(AppTest, BeendenBehavesLikeClosing) {
    Project2Frm* f = makeframe();
    f->SetSize(10, 20, 600, 450);
    pump();
    send(f, 1031);
    pump();
    bool gone = true;
    for (wxWindowList::compatibility_iterator n = wxTopLevelWindows.GetFirst(); n; n = n->GetNext())
        if (n->GetData() == f) gone = false;
    EXPECT_TRUE(gone);
    if (gone) frm = nullptr;
    EXPECT_EQ(600, readconfig("Width", 0L));
    EXPECT_EQ(20, readconfig("Y", -1L));
    std::vector<std::string> log = lines(slurp(dir + "/access.log"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("Log End", log.back());
}

TEST_F(AppTest, TwoRunsLeaveTwoLogBlocks) {
    makeframe();
    EXPECT_TRUE(closeframe());
    makeframe();
    EXPECT_TRUE(closeframe());
    std::vector<std::string> log = lines(slurp(dir + "/access.log"));
    std::vector<size_t> starts, ends;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == "Log Start") starts.push_back(i);
        if (log[i] == "Log End") ends.push_back(i);
    }
    ASSERT_EQ(2u, starts.size());
    ASSERT_EQ(2u, ends.size());
    EXPECT_LT(starts[0], ends[0]);
    EXPECT_LT(ends[0], starts[1]);
    EXPECT_LT(starts[1], ends[1]);
    EXPECT_EQ("Version: 0.2.1.555", log[starts[0] + 1]);
    EXPECT_EQ("Version: 0.2.1.555", log[starts[1] + 1]);
    // Every trace line has the form file:line(...) or file:line.
    for (size_t i = starts[0] + 2; i < ends[0]; ++i) {
        const std::string& l = log[i];
        size_t colon = l.find(':');
        ASSERT_NE(std::string::npos, colon) << l;
        EXPECT_NE(std::string::npos, l.find(".cpp:")) << l;
    }
    // The close handler's line carries "Exit...", followed by the closing operations.
    size_t exitline = 0;
    for (size_t i = starts[1]; i < ends[1]; ++i) {
        const std::string& l = log[i];
        if (l.size() > 9 && l.compare(l.size() - 9, 9, "(Exit...)") == 0) exitline = i;
    }
    ASSERT_NE(0u, exitline);
    EXPECT_LT(exitline + 1, ends[1]);  // the closing operations follow before "Log End"
}

TEST_F(AppTest, LogSwitchedOffLeavesTheFileUntouched) {
    spit(dir + "/access.log", "alt\n");
    setconfig("Log", 0L);
    makeframe();
    EXPECT_TRUE(closeframe());
    EXPECT_EQ("alt\n", slurp(dir + "/access.log"));
    ::unlink((dir + "/access.log").c_str());
    makeframe();
    EXPECT_TRUE(closeframe());
    EXPECT_FALSE(exists(dir + "/access.log"));
}

TEST_F(AppTest, LogGoesToTheSettingsDirectory) {
    std::string sub = dir + "/einstellungen";
    ::mkdir(sub.c_str(), 0700);
    setconfig("Path", wxString::FromUTF8(sub.c_str()));
    makeframe();
    EXPECT_TRUE(closeframe());
    EXPECT_TRUE(exists(sub + "/access.log"));
    EXPECT_FALSE(exists(dir + "/access.log"));
}

TEST(CommandLine, ProjectByItsEndingInAnyCase) {
    struct Case {
        const char* arg;
        bool project;
    };
    const Case cases[] = {{"x.prj", true},  {"/a/b/hd.prj", true}, {"prj", true}, {"x.PRJ", true},
                          {"x.Prj", true},  {"ab", false},         {"a", false},  {"x.prog", false}};
    for (const Case& c : cases) EXPECT_EQ(c.project, Project2Frm::commandline_is_project(c.arg)) << c.arg;
}

// A project as the desktop hands it over (a double click starts the program with the file's
// path): whatever its name, a file that begins with the container's magic opens as the project
// and is never taken for a program (no question, no document a save could write over it).
TEST_F(AppTest, AProjectOpensAsAProjectWhateverItsName) {
    Project2Frm* f = makeframe();
    zov::Container c;
    c.projektname = "AUFTRAG";
    c.entries = {{"WELLE", 1, std::vector<unsigned char>(128, 'W')}};
    struct Case {
        const char* name;
        bool through_open;  // "Öffnen" instead of the command line
    };
    for (const Case& k : {Case{"AUFTRAG.PRJ", false}, Case{"Auftrag.Prj", false}, Case{"auftrag", false},
                          Case{"auftrag.prog", false}, Case{"auftrag.txt", true}, Case{"AUFTRAG.UPROG", true}}) {
        const std::string path = dir + "/" + k.name;
        ASSERT_TRUE(zov::save_container(path, c));
        const std::string before = slurp(path);
        if (k.through_open)
            f->file_open(path.c_str());
        else
            f->open_commandline(path.c_str());
        pump();
        ASSERT_TRUE(f->prj) << k.name;
        EXPECT_EQ("AUFTRAG", f->filetree->GetItemText(f->projekt)) << k.name;
        EXPECT_EQ(FileClosed, f->filetyp) << k.name << ": not opened as a program, so nothing saves one";
        EXPECT_EQ(before, slurp(path)) << k.name;
    }
    // A FIFO named like a project does not make the start wait.
    const std::string fifo = dir + "/warte.prj";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    EXPECT_FALSE(zov::is_container_file(fifo));
    EXPECT_TRUE(closeframe());
}

TEST_F(AppTest, CommandLineArgumentOpensAProgramOrAProject) {
    Project2Frm* f = makeframe();
    const std::string prog = dir + "/A.prog";
    spit(prog, std::string(53, ' ') + "N10\n:\x1a" + std::string(128 - 53 - 6, ' '));
    f->open_commandline(prog.c_str());
    EXPECT_EQ(FileOpen, f->filetyp);
    EXPECT_EQ("N10\n", f->txt_edit->GetValue());
    // Only the program file's own opening carries the path in its trace line.
    int withpath = 0;
    for (const std::string& l : lines(slurp(dir + "/access.log")))
        if (l.find("(" + prog + ")") != std::string::npos) ++withpath;
    EXPECT_EQ(1, withpath);

    ASSERT_TRUE(f->close_file());
    std::string store =
        std::string("vkprj_v100") + '\0' + "CLI" + '\0' + std::string("\0\0\0\0\x17\0\0\0", 8);
    spit(dir + "/x.prj", store);
    f->open_commandline((dir + "/x.prj").c_str());
    ASSERT_TRUE(f->prj);
    EXPECT_EQ("CLI", f->filetree->GetItemText(f->projekt));
    EXPECT_TRUE(closeframe());
}

}  // namespace

namespace {

class AppTest2 : public guitest::GuiTest {};

TEST_F(AppTest2, UndoAndRedoStepThroughTheUsersChanges) {
    using namespace guitest;
    Project2Frm* f = makeframe();
    spit(dir + "/A.prog", std::string(53, ' ') + "N10\n:\x1a" + std::string(128 - 53 - 6, ' '));
    f->file_open((dir + "/A.prog").c_str());
    ASSERT_EQ(FileOpen, f->filetyp);
    EXPECT_EQ("N10\n", f->txt_edit->GetValue());
    f->txt_edit->SetInsertionPointEnd();
    f->txt_edit->WriteText("G01");
    f->txt_edit->WriteText(" X5");
    EXPECT_EQ("N10\nG01 X5", f->txt_edit->GetValue());
    send(f, 1075);
    EXPECT_EQ("N10\nG01", f->txt_edit->GetValue());
    send(f, 1075);
    EXPECT_EQ("N10\n", f->txt_edit->GetValue());
    send(f, 1075);  // nothing more to undo: loading is no step
    EXPECT_EQ("N10\n", f->txt_edit->GetValue());
    send(f, 1076);
    EXPECT_EQ("N10\nG01", f->txt_edit->GetValue());
    EXPECT_EQ(1, f->changed);
    // A new change ends the redo history.
    f->txt_edit->SetInsertionPointEnd();
    f->txt_edit->WriteText("!");
    send(f, 1076);
    EXPECT_EQ("N10\nG01!", f->txt_edit->GetValue());
    // Opening another program closes this one: nothing of it comes back by undo, and the text
    // a search reads is the new program's.
    f->changed = 0;
    spit(dir + "/B.prog", std::string(53, ' ') + "N20 X1\n:\x1a" + std::string(128 - 53 - 9, ' '));
    f->file_open((dir + "/B.prog").c_str());
    EXPECT_EQ("N20 X1\n", f->txt_edit->GetValue());
    send(f, 1075);
    EXPECT_EQ("N20 X1\n", f->txt_edit->GetValue());
    EXPECT_EQ("N20 X1\n", f->edittext->bytes().str());
    f->txt_edit->SetInsertionPointEnd();
    f->txt_edit->WriteText("M30");
    EXPECT_EQ("N20 X1\nM30", f->edittext->bytes().str());
    send(f, 1075);
    EXPECT_EQ("N20 X1\n", f->txt_edit->GetValue());
    f->changed = 0;
    f->close_file();
    frm = f;
    EXPECT_TRUE(closeframe());
}

TEST_F(AppTest2, NewProgramFindsTheProgramsOwnTemplateWhenNoneIsSet) {
    using namespace guitest;
    Project2Frm* f = makeframe();
    EXPECT_FALSE(exists(dir + "/new.prog"));
    send(f, 1084);
    EXPECT_EQ(FileOpen, f->filetyp);
    EXPECT_EQ(1, f->typ);
    EXPECT_EQ(wxString::FromUTF8("neue Datei..."), f->WxStatusBar1->GetStatusText(1));
    send(f, 1083);
    EXPECT_EQ(2, f->typ);
    EXPECT_TRUE(closeframe());
}

}  // namespace

TEST(Language, ToolkitTextsAreGerman) {
    // The toolkit's own buttons (message boxes, file dialogs) speak German whatever the
    // system's language is.
    EXPECT_EQ(wxString::FromUTF8("Ja"), wxStripMenuCodes(wxGetStockLabel(wxID_YES)));
    EXPECT_EQ(wxString::FromUTF8("Nein"), wxStripMenuCodes(wxGetStockLabel(wxID_NO)));
    EXPECT_EQ(wxString::FromUTF8("Abbrechen"), wxStripMenuCodes(wxGetStockLabel(wxID_CANCEL)));
}
