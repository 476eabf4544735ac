// Editor tools through the main window: the position fields, go to line, a search match in
// view, renumbering as one undo step, importing plain texts and the compare window.
#include "tests/support/gui_fixture.h"
#include "app/latin1.h"

#include <wx/choicdlg.h>
#include <wx/fdrepdlg.h>
#include <wx/progdlg.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "disk/disk_progress.h"
#include "editor/CompareDLG.h"
#include "editor/highlight.h"
#include "editor/Satznummern.h"
#include "editor/progfile.h"
#include "project/container.h"
#include "project/projekt.h"

using namespace guitest;

namespace {

wxString L1(const std::string& b) { return wxString(b.data(), wxConvISO8859_1, b.size()); }

// Answers a message box with `answer` and records its text.
struct Box : public wxExpectModal<wxMessageDialog> {
    Box(int answer, wxString* text = nullptr) : wxExpectModal<wxMessageDialog>(answer), text(text) {}
    int OnInvoked(wxMessageDialog* dlg) const override {
        if (text) *text = dlg->GetMessage();
        return wxExpectModal<wxMessageDialog>::OnInvoked(dlg);
    }
    wxString* text;
};

// Types `value` into a text entry dialog and presses OK (or Cancel).
struct Entry : public wxExpectModalBase<wxTextEntryDialog, Entry> {
    Entry(const wxString& value, int id = wxID_OK, wxString* shown = nullptr)
        : value(value), id(id), shown(shown) {}
    int OnInvoked(wxTextEntryDialog* dlg) const override {
        if (shown) *shown = dlg->GetValue();
        dlg->SetValue(value);
        return id;
    }
    wxString value;
    int id;
    wxString* shown;
};

// The visible lines of the editor (1-based first and last).
std::pair<long, long> visible_lines(EditorCtrl* t) {
    // The view scrolls once the toolkit has laid out the lines, in its idle time.
    for (int i = 0; i < 40; ++i) {
        pump(1);
        wxMilliSleep(5);
    }
    const wxSize sz = t->GetClientSize();
    long pos = 0, x = 0, top = -1, bottom = -1;
    t->HitTest(wxPoint(4, 4), &pos);
    t->PositionToXY(pos, &x, &top);
    t->HitTest(wxPoint(4, sz.GetHeight() - 6), &pos);
    t->PositionToXY(pos, &x, &bottom);
    return {top + 1, bottom + 1};
}

class EdTools : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        makeframe();
        frm->SetSize(900, 600);
        pump();
    }
    // Opens a program file with `text` as the document.
    void opendocument(const std::string& text, const std::string& name = "teil.prog") {
        const std::string hdr(53, ' ');
        std::vector<unsigned char> v = zov::build_program_file(hdr.data(), 53, 1, text);
        const std::string path = dir + "/" + name;
        spit(path, std::string(v.begin(), v.end()));
        frm->file_open(path.c_str());
        ASSERT_EQ(FileOpen, frm->filetyp);
        pump();
    }
    // Puts a program of `text` into the HD store (the tree is not rebuilt).
    void add_to_hd(const char* name, const std::string& text) {
        const std::string hdr(53, ' ');
        const std::vector<unsigned char> r = zov::build_store_record(hdr.data(), 53, 1, text);
        frm->hdprj->addfile(name, reinterpret_cast<const char*>(r.data()), static_cast<int>(r.size()), 1, 0);
    }
    std::string text() { return frm->tobytes(frm->txt_edit->GetValue()); }
    wxString field(int i) {
        wxTheApp->ProcessIdle();
        pump(2);
        return frm->WxStatusBar1->GetStatusText(i);
    }
    static std::string lines(int n) {
        std::string t;
        for (int i = 1; i <= n; ++i) t += "N" + std::to_string(i * 10) + " G01 X" + std::to_string(i) + "\n";
        return t;
    }
};

TEST_F(EdTools, PositionFieldFollowsTheCursor) {
    opendocument("N10 G01\nN20 X5 Y7\nN30 M30\n");
    EXPECT_EQ(U("Datei geöffnet..."), field(1));
    frm->txt_edit->SetInsertionPoint(frm->txt_edit->XYToPosition(4, 1));
    EXPECT_EQ(U("Zeile 2, Spalte 5"), field(2));
    EXPECT_EQ(U("4 Zeilen"), field(3));  // the empty line after the last line feed counts
    // The keys a user presses move it (real key presses through the X server).
    frm->Raise();
    frm->txt_edit->SetFocus();
    pump(5);
    wxUIActionSimulator sim;
    const wxRect r = frm->txt_edit->GetScreenRect();
    sim.MouseMove(r.x + r.width - 20, r.y + r.height - 20);
    pump(5);
    sim.Char(WXK_DOWN);
    sim.Char(WXK_HOME);
    pump(10);
    EXPECT_EQ(U("Zeile 3, Spalte 1"), field(2));
    EXPECT_EQ(U("Datei geöffnet..."), field(1)) << "field 1 keeps its text";
    frm->txt_edit->AppendText("N40\n");
    EXPECT_EQ(U("5 Zeilen"), field(3));
}

TEST_F(EdTools, GoToLineJumpsAndScrollsIntoView) {
    opendocument(lines(1000));
    auto before = visible_lines(frm->txt_edit);
    ASSERT_LT(before.second, 700) << "line 700 starts out of view";
    wxString shown, error;
    wxTEST_DIALOG(send(frm, Project2Frm::ID_MNU_GEHEZUZEILE_1302), Entry("0", wxID_OK, &shown),
                  Box(wxOK, &error), Entry("700"));
    EXPECT_EQ(wxT("1"), shown) << "the dialog offers the cursor's line";
    EXPECT_TRUE(error.Contains(wxT("1 bis 1001"))) << error;
    long x = -1, y = -1;
    frm->txt_edit->PositionToXY(frm->txt_edit->GetInsertionPoint(), &x, &y);
    EXPECT_EQ(699, y);
    EXPECT_EQ(0, x);
    auto after = visible_lines(frm->txt_edit);
    EXPECT_LE(after.first, 700);
    EXPECT_GE(after.second, 700);
    EXPECT_EQ(U("Zeile 700, Spalte 1"), field(2));
    // Cancel leaves the cursor where it is.
    wxTEST_DIALOG(send(frm, Project2Frm::ID_MNU_GEHEZUZEILE_1302), Entry("5", wxID_CANCEL));
    EXPECT_EQ(frm->txt_edit->XYToPosition(0, 699), frm->txt_edit->GetInsertionPoint());
}

TEST_F(EdTools, SearchMatchIsScrolledIntoView) {
    std::string t = lines(1000);
    t.replace(t.find("N9000 G01"), 9, "N9000 G77");
    opendocument(t);
    frm->txt_edit->SetInsertionPoint(0);
    wxFindDialogEvent ev(wxEVT_FIND, wxID_ANY);
    ev.SetFindString(wxT("G77"));
    ev.SetFlags(wxFR_DOWN);
    frm->GetEventHandler()->ProcessEvent(ev);
    long a = 0, b = 0;
    frm->txt_edit->GetSelection(&a, &b);
    long x = 0, y = 0;
    frm->txt_edit->PositionToXY(a, &x, &y);
    EXPECT_EQ(899, y);
    auto v = visible_lines(frm->txt_edit);
    EXPECT_LE(v.first, 900);
    EXPECT_GE(v.second, 900);
}

// Sets the renumber dialog's controls and presses its button; records the preview text.
struct Renumber : public wxExpectModalBase<Satznummern, Renumber> {
    Renumber(const char* start, const char* step, int mode, bool targets, wxString* info)
        : start(start), step(step), mode(mode), targets(targets), info(info) {}
    int OnInvoked(Satznummern* dlg) const override {
        dlg->txt_start->SetValue(start);
        dlg->txt_step->SetValue(step);
        dlg->rb_mode->SetSelection(mode);
        dlg->cb_targets->SetValue(targets);
        dlg->update_preview();
        *info = dlg->txt_info->GetValue();
        return dlg->bt_ok->IsEnabled() ? wxID_OK : wxID_CANCEL;
    }
    const char *start, *step;
    int mode;
    bool targets;
    wxString* info;
};

TEST_F(EdTools, RenumberIsOneUndoStepAndNamesTheKeptWords) {
    const std::string before = "; Kopf\nN1 G01 X5\nN2 G01 Y5\nN30 X0\nN4 GOTOB N30\nG0 Z5\n";
    opendocument(before);
    frm->txt_edit->SetInsertionPoint(frm->txt_edit->XYToPosition(2, 4));
    wxString info;
    wxTEST_DIALOG(send(frm, Project2Frm::ID_MNU_SATZNUMMERN_1303), Renumber("100", "5", 0, false, &info));
    EXPECT_EQ("; Kopf\nN100 G01 X5\nN105 G01 Y5\nN30 X0\nN110 GOTOB N30\nG0 Z5\n", text());
    EXPECT_TRUE(info.Contains(U("3 Zeilen werden geändert."))) << info;
    EXPECT_TRUE(info.Contains(U("Nicht geändert (Sprungziele): N30 in Zeile 4."))) << info;
    EXPECT_EQ(1, frm->changed);
    long x = 0, y = 0;
    frm->txt_edit->PositionToXY(frm->txt_edit->GetInsertionPoint(), &x, &y);
    EXPECT_EQ(4, y) << "the cursor stays on its line";

    send(frm, ID_MNU_RUECKGAENGIG_1075);
    EXPECT_EQ(before, text()) << "one undo step takes the whole renumbering back";
    send(frm, ID_MNU_WIEDERHERSTELLEN_1076);
    EXPECT_EQ("; Kopf\nN100 G01 X5\nN105 G01 Y5\nN30 X0\nN110 GOTOB N30\nG0 Z5\n", text());

    // A step of 0 cannot be chosen: the button stays off and nothing changes.
    wxTEST_DIALOG(send(frm, Project2Frm::ID_MNU_SATZNUMMERN_1303), Renumber("10", "0", 0, false, &info));
    EXPECT_TRUE(info.Contains(U("Schrittweite"))) << info;
    EXPECT_EQ("; Kopf\nN100 G01 X5\nN105 G01 Y5\nN30 X0\nN110 GOTOB N30\nG0 Z5\n", text());
    // Every line, targets too.
    wxTEST_DIALOG(send(frm, Project2Frm::ID_MNU_SATZNUMMERN_1303), Renumber("10", "10", 1, true, &info));
    EXPECT_EQ("; Kopf\nN10 G01 X5\nN20 G01 Y5\nN30 X0\nN40 GOTOB N30\nN50 G0 Z5\n", text());
}

std::vector<wxString> g_import_paths;
std::vector<wxString> import_seam(Project2Frm*) { return g_import_paths; }

TEST_F(EdTools, ImportMakesEachFileADocumentInTurn) {
    const std::string euro = "N10\r\nN20 ; 5 \xE2\x82\xAC\r\n";
    spit(dir + "/welle.nc", "N10 G01 X5\r\nN20 M30\r\n");
    spit(dir + "/euro.nc", euro);
    spit(dir + "/flansch.txt", "; \xC3\x98 20\rG0\r");
    g_import_paths = {L1(dir + "/welle.nc"), L1(dir + "/euro.nc"), L1(dir + "/flansch.txt")};
    frm->import_paths_seam = import_seam;
    wxString refused;
    wxTEST_DIALOG(send(frm, Project2Frm::ID_MNU_IMPORTIEREN_1301), Box(wxYES),  // a program
                  Box(wxOK, &refused),                                          // euro.nc
                  Box(wxNO));  // the save question before flansch.txt replaces welle.nc
    EXPECT_TRUE(refused.Contains(wxT("euro.nc")) && refused.Contains(wxT("Zeile 2")) &&
                refused.Contains(wxT("U+20AC")))
        << refused;
    // The last one is the document now: the template's header, the imported text.
    EXPECT_EQ("; \xD8 20\nG0\n", text());
    EXPECT_EQ(FileOpen, frm->filetyp);
    EXPECT_EQ(1, frm->changed) << "an import is not saved anywhere yet";
    EXPECT_STREQ("", frm->filename);
    EXPECT_STREQ("FLANSCH.prog", frm->dateiname);
    EXPECT_EQ(U("*FLANSCH.prog – Zov Floppy"), frm->GetTitle());
    EXPECT_EQ(1, frm->typ);
    ASSERT_TRUE(frm->bintemp);
    EXPECT_EQ('%', frm->bintemp[0]) << "header of the installed template";
}

TEST_F(EdTools, ImportIntoTheOpenProjectUnderConfirmedNames) {
    zov::Container c;
    c.projektname = "Auftrag";
    ASSERT_TRUE(zov::save_container(dir + "/auftrag.prj", c));
    frm->openprj((dir + "/auftrag.prj").c_str());
    ASSERT_TRUE(frm->prj);
    spit(dir + "/welle.nc", "N10 G01 X5\nN20 M30\n");
    spit(dir + "/nut 2.mpf", "G0 X0\n");
    g_import_paths = {L1(dir + "/welle.nc"), L1(dir + "/nut 2.mpf")};
    frm->import_paths_seam = import_seam;
    wxString proposed1, proposed2, bad;
    wxTEST_DIALOG(send(frm, Project2Frm::ID_MNU_IMPORTIEREN_1301), Box(wxNO),  // subprograms
                  Box(wxYES),                                                  // into the project
                  Entry("welle", wxID_OK, &proposed1),                         // upper-cased
                  Entry("NUT 2", wxID_OK, &proposed2), Box(wxOK, &bad),        // the name rule
                  Entry("NUT_2"));
    EXPECT_EQ(wxT("WELLE"), proposed1);
    EXPECT_EQ(wxT("NUT_2"), proposed2);
    EXPECT_TRUE(bad.Contains(wxT("Ungültige")) || bad.Contains(U("ungültige")) ||
                bad.Contains(wxT("Zeichen")))
        << bad;
    ASSERT_EQ(2, frm->prj->getDatenanz());
    int len = 0;
    char t = 0;
    const char* d = frm->prj->getfile("WELLE", &len, &t);
    ASSERT_TRUE(d);
    EXPECT_EQ(2, t);
    std::vector<char> bin(d, d + len);
    bin.push_back(0);
    zov::setfileende(bin.data(), &len);
    EXPECT_EQ("N10 G01 X5\nN20 M30\n", zov::text_of(bin.data(), len, 2));
    EXPECT_EQ(FileClosed, frm->filetyp) << "the open document is not touched";
}

// Picks an entry of the compare choice and records what was offered first.
struct Pick : public wxExpectModalBase<wxSingleChoiceDialog, Pick> {
    Pick(const wxString& what, wxString* first) : what(what), first(first) {}
    int OnInvoked(wxSingleChoiceDialog* dlg) const override {
        wxListBox* lb = nullptr;
        for (wxWindow* w : dlg->GetChildren())
            if ((lb = dynamic_cast<wxListBox*>(w))) break;
        if (!lb) return wxID_CANCEL;
        *first = lb->GetStringSelection();
        lb->SetStringSelection(what);
        dlg->SetSelection(lb->GetSelection());
        return wxID_OK;
    }
    wxString what;
    wxString* first;
};

// Checks the compare window: every row's colour and the next/previous buttons.
struct Inspect : public wxExpectModalBase<CompareDLG, Inspect> {
    explicit Inspect(std::string* out) : out(out) {}
    int OnInvoked(CompareDLG* dlg) const override {
        for (long i = 0; i < dlg->list->GetItemCount(); ++i) {
            wxListItemAttr* a = dlg->list->OnGetItemAttr(i);
            const wxColour c = a ? a->GetBackgroundColour() : wxNullColour;
            *out += c == CompareDLG::colour_of(zov::RowKind::Changed)   ? 'C'
                    : c == CompareDLG::colour_of(zov::RowKind::Removed) ? 'R'
                    : c == CompareDLG::colour_of(zov::RowKind::Added)   ? 'A'
                                                                        : 'S';
            *out += dlg->list->OnGetItemText(i, 0) + wxT("/") + dlg->list->OnGetItemText(i, 2) + wxT(" ");
        }
        *out += "| at " + std::to_string(dlg->current());
        wxCommandEvent next(wxEVT_BUTTON, dlg->bt_next->GetId()),
            back(wxEVT_BUTTON, dlg->bt_previous->GetId());
        dlg->bt_next->GetEventHandler()->ProcessEvent(next);
        *out += " next " + std::to_string(dlg->current());
        *out += dlg->bt_next->IsEnabled() ? " more" : " last";
        dlg->bt_previous->GetEventHandler()->ProcessEvent(back);
        *out += " back " + std::to_string(dlg->current());
        return wxID_CANCEL;
    }
    std::string* out;
};

TEST_F(EdTools, CompareFromTheTreeMarksTheRightLines) {
    const std::string hdr(53, ' ');
    const std::vector<unsigned char> b =
        zov::build_store_record(hdr.data(), 53, 1, "N10 G01\nN20 X7\nN30 Y5\nN35 Z1\nN40 M30\n");
    add_to_hd("WELLE", "N10 G01\nN20 X5\nN30 Y5\nN40 M30\n");
    add_to_hd("ANDERE", "N10 G01\nN20 X7\nN30 Y5\nN35 Z1\nN40 M30\n");
    zov::Container c;
    c.entries = {zov::ContainerEntry{"WELLE", 1, b}};
    ASSERT_TRUE(zov::save_container(dir + "/auftrag.prj", c));
    frm->openprj((dir + "/auftrag.prj").c_str());
    frm->show_branch(frm->hdprj, frm->hd);
    pump();
    // The right click menu of the HD store's WELLE offers the compare.
    long id = 0;
    for (int i = 0; i < frm->hdprj->getDatenanz(); ++i)
        if (std::string(frm->hdprj->getName(i)) == "WELLE") id = frm->hdprj->daten[i].id;
    ASSERT_NE(0, id);
    const wxTreeItemId item(reinterpret_cast<void*>(static_cast<wxIntPtr>(id)));
    wxMenu* menu = frm->tree_popup(item);
    ASSERT_TRUE(menu && menu->FindItem(Project2Frm::ID_POPUP_VERGLEICHEN_1305));
    delete menu;
    frm->popupmenuid = 2;
    frm->popupmenuitem = id;
    wxString first;
    std::string seen;
    wxTEST_DIALOG(send(frm, Project2Frm::ID_POPUP_VERGLEICHEN_1305), Pick(wxT("Projekt: WELLE"), &first),
                  Inspect(&seen));
    EXPECT_EQ(wxT("Projekt: WELLE"), first) << "the same name in another store is offered first";
    EXPECT_EQ("S1/1 C2/2 S3/3 A/4 S4/5 | at 1 next 3 last back 1", seen);
    frm->popupmenuid = 0;
    frm->popupmenuitem = 0;
}

// Fills the find dialog the way a user does and presses one of its buttons.
void press(wxFindReplaceDialog* dlg, const wxString& find, const wxString& repl, bool regex, int button) {
    std::vector<wxTextCtrl*> texts;
    for (wxWindow* w : dlg->GetChildren()) {
        if (wxTextCtrl* t = dynamic_cast<wxTextCtrl*>(w)) texts.push_back(t);
        if (wxCheckBox* c = dynamic_cast<wxCheckBox*>(w))
            if (c->GetLabelText().Contains(U("Reguläre"))) c->SetValue(regex);
    }
    ASSERT_GE(texts.size(), 1u);
    texts[0]->SetValue(find);
    if (texts.size() > 1) texts[1]->SetValue(repl);
    wxCommandEvent ev(wxEVT_BUTTON, button);
    ev.SetEventObject(dlg);
    dlg->GetEventHandler()->ProcessEvent(ev);
}

TEST_F(EdTools, RegularExpressionsAreAnOptionOfTheFindDialog) {
    const std::string before = "N10 G01 X5\nN20 G02 X15\n";
    opendocument(before);
    send(frm, ID_MNU_SUCHENERSETZEN_1036);
    ASSERT_TRUE(frm->searchwin);
    bool offered = false;
    for (wxWindow* w : frm->searchwin->GetChildren())
        if (wxCheckBox* c = dynamic_cast<wxCheckBox*>(w))
            if (c->GetLabelText().Contains(U("Reguläre"))) offered = !c->GetValue();
    EXPECT_TRUE(offered) << "the option is there and off";

    // Off: the pattern is plain text, as ever.
    wxString said;
    wxTEST_DIALOG(press(frm->searchwin, wxT("X(\\d+)"), wxEmptyString, false, wxID_FIND), Box(wxOK, &said));
    EXPECT_EQ(wxT("Nichts gefunden."), said);

    // On: groups in the replacement; replace all is one step of undo.
    press(frm->searchwin, wxT("X(\\d+)"), wxT("X$1.0"), true, wxID_FIND);
    long a = 0, b = 0;
    frm->txt_edit->GetSelection(&a, &b);
    EXPECT_EQ(8, a);
    EXPECT_EQ(10, b);
    wxTEST_DIALOG(press(frm->searchwin, wxT("X(\\d+)"), wxT("X$1.0"), true, wxID_REPLACE_ALL),
                  Box(wxOK, &said));
    EXPECT_EQ(wxT("Nichts weiter gefunden."), said);
    EXPECT_EQ("N10 G01 X5.0\nN20 G02 X15.0\n", text());
    EXPECT_EQ(1, frm->changed);
    send(frm, ID_MNU_RUECKGAENGIG_1075);
    EXPECT_EQ(before, text());

    // A pattern that is no expression is said so.
    wxTEST_DIALOG(press(frm->searchwin, wxT("X("), wxEmptyString, true, wxID_FIND), Box(wxOK, &said));
    EXPECT_TRUE(said.Contains(U("Ungültiger regulärer Ausdruck"))) << said;
    frm->searchwin->Close();
    pump();
}

// A replacement with a character the controller's character set does not have is refused before
// anything changes, for "Alle ersetzen" and "Ersetzen" alike; a back reference is refused with
// its reason.
TEST_F(EdTools, RegexReplacementOutsideLatin1ChangesNothing) {
    const std::string before = "N10 G01 X5\nN20 G02 X15\nN30 X7\n";
    opendocument(before);
    send(frm, ID_MNU_SUCHENERSETZEN_1036);
    ASSERT_TRUE(frm->searchwin);
    press(frm->searchwin, wxT("X(\\d+)"), wxEmptyString, true, wxID_FIND);
    for (int button : {wxID_REPLACE_ALL, wxID_REPLACE}) {
        wxString said;
        wxTEST_DIALOG(
            press(frm->searchwin, wxT("X(\\d+)"), wxString::FromUTF8("X$1\xE2\x82\xAC"), true, button),
            Box(wxOK, &said));
        EXPECT_TRUE(said.Contains(wxString::FromUTF8("\xE2\x82\xAC")) && said.Contains(U("nichts ersetzt")))
            << said;
        EXPECT_EQ(before, text());
        EXPECT_EQ(0, frm->changed);
        long a = 0, b = 0;
        frm->txt_edit->GetSelection(&a, &b);
        EXPECT_EQ(8, a) << "the match stays selected";
        EXPECT_EQ(10, b);
    }
    wxString said;
    wxTEST_DIALOG(press(frm->searchwin, wxT("(X)\\1"), wxT("Y"), true, wxID_REPLACE_ALL), Box(wxOK, &said));
    EXPECT_TRUE(said.Contains(U("Rückverweise"))) << said;
    EXPECT_EQ(before, text());
    frm->searchwin->Close();
    pump();
}

// After a regular-expression "Alle ersetzen" the changed lines are styled as after the plain one.
TEST_F(EdTools, RegexReplaceAllRestylesTheText) {
    frm->highlighter->activate(1);
    opendocument("N10 G01 X5\nN20 G02 X15\n");
    send(frm, ID_MNU_SUCHENERSETZEN_1036);
    press(frm->searchwin, wxT("X(\\d+)"), wxEmptyString, true, wxID_FIND);
    wxTEST_DIALOG(press(frm->searchwin, wxT("X(\\d+)"), wxT("X$1 ;NEU $1"), true, wxID_REPLACE_ALL),
                  Box(wxOK));
    frm->searchwin->Close();
    pump();
    ASSERT_EQ("N10 G01 X5 ;NEU 5\nN20 G02 X15 ;NEU 15\n", text());
    const auto style_at = [&](long pos) {
        wxTextAttr a;
        if (!frm->txt_edit->GetStyle(pos, a) || !a.HasTextColour()) return std::string("plain");
        const wxColour c = a.GetTextColour();
        if (a.GetFont().GetStyle() == wxFONTSTYLE_ITALIC && c.Green() == 93) return std::string("comment");
        if (a.GetFont().GetWeight() == wxFONTWEIGHT_BOLD) return std::string("block");
        return std::string("other");
    };
    for (long line_start : {0L, 18L}) {
        EXPECT_EQ("block", style_at(line_start)) << line_start;
        const long open = (long)text().find(';', (size_t)line_start);
        EXPECT_EQ("comment", style_at(open)) << line_start;
        EXPECT_EQ("comment", style_at(open + 5)) << line_start;
    }
}

// Patterns that make a backtracking matcher recurse once per character or take exponential time,
// typed into the find dialog over a program with a 54 KB line: each search answers (the core's
// test runs them over a megabyte; a search of a megabyte in the window is stopped below).
TEST_F(EdTools, HostilePatternsInTheFindDialogAnswer) {
    std::string t = std::string(54 * 1024, 'X') + "\n";
    const std::string a60(60, 'a'), x60(60, 'x'), d60(60, '7');
    while (t.size() < (200u << 10)) t += a60 + "\n" + x60 + "\n" + d60 + "\n";
    opendocument(t);
    send(frm, ID_MNU_SUCHENERSETZEN_1036);
    ASSERT_TRUE(frm->searchwin);
    struct Case {
        const char* pattern;
        long at, len;  // -1: "Nichts gefunden."
    };
    const long first_a = 54 * 1024 + 1;
    const Case cases[] = {
        {".*", 0, 54 * 1024}, {"(a|aa)*b", -1, 0}, {"(a+)+$", first_a, 60},   {"(x+x+)+y", -1, 0},
        {"(\\d+)+X", -1, 0},  {"(.*)*Q", -1, 0},   {"(a|a?)+$", first_a, 60}, {"^(\\w+\\s?)*$", 0, 54 * 1024},
    };
    for (const Case& c : cases) {
        frm->txt_edit->SetSelection(0, 0);
        if (c.at < 0) {
            wxString said;
            wxTEST_DIALOG(press(frm->searchwin, c.pattern, wxEmptyString, true, wxID_FIND), Box(wxOK, &said));
            EXPECT_EQ(wxT("Nichts gefunden."), said) << c.pattern;
        } else {
            press(frm->searchwin, c.pattern, wxEmptyString, true, wxID_FIND);
            long a = 0, b = 0;
            frm->txt_edit->GetSelection(&a, &b);
            EXPECT_EQ(c.at, a) << c.pattern;
            EXPECT_EQ(c.at + c.len, b) << c.pattern;
        }
    }
    // "Alle ersetzen" of a hostile pattern over the whole megabyte.
    press(frm->searchwin, wxT("(a|aa)+$"), wxEmptyString, true, wxID_FIND);
    wxTEST_DIALOG(press(frm->searchwin, wxT("(a|aa)+$"), wxT("b"), true, wxID_REPLACE_ALL), Box(wxOK));
    EXPECT_EQ(std::string::npos, text().find(a60));
    EXPECT_NE(std::string::npos, text().find("\nb\n" + x60));
    frm->searchwin->Close();
    pump();
}

// A long search shows the progress window; "Abbrechen" and Escape stop it, and a stopped "Alle
// ersetzen" changes nothing.
TEST_F(EdTools, ALongRegexSearchCanBeStopped) {
    std::string t;
    while (t.size() < (1u << 20)) t += "N10 G01 X5 Y5\n";
    opendocument(t);
    send(frm, ID_MNU_SUCHENERSETZEN_1036);
    ASSERT_TRUE(frm->searchwin);
    DiskProgress::delay = std::chrono::milliseconds(0);
    DiskProgress::interval = std::chrono::milliseconds(0);
    struct Case {
        const char* how;
        int button;
        const char* pattern;
        const char* status;
    };
    const Case cases[] = {{"Escape", wxID_FIND, "ZIEL", "Suche abgebrochen."},
                          {"Abbrechen", wxID_FIND, "ZIEL", "Suche abgebrochen."},
                          {"Escape", wxID_REPLACE_ALL, "Y(\\d)", "Ersetzen abgebrochen, nichts ersetzt."},
                          {"Abbrechen", wxID_REPLACE_ALL, "Y(\\d)", "Ersetzen abgebrochen, nichts ersetzt."}};
    for (const Case& c : cases) {
        frm->txt_edit->SetSelection(11, 13);  // "Y5" of the first line
        bool stopped = false;
        const std::string how = c.how;
        // The user's key or click reaches the progress window while the search runs.
        frm->CallAfter([&stopped, how] {
            for (wxWindow* w : wxTopLevelWindows) {
                wxProgressDialog* d = dynamic_cast<wxProgressDialog*>(w);
                if (!d) continue;
                if (how == "Escape") {
                    wxKeyEvent key(wxEVT_CHAR_HOOK);
                    key.m_keyCode = WXK_ESCAPE;
                    key.SetEventObject(d);
                    d->GetEventHandler()->ProcessEvent(key);
                } else {
                    wxWindow* cancel = d->FindWindow(wxID_CANCEL);
                    if (!cancel) continue;
                    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
                    click.SetEventObject(cancel);
                    cancel->GetEventHandler()->ProcessEvent(click);
                }
                stopped = true;
            }
        });
        press(frm->searchwin, c.pattern, wxT("Z$1"), true, c.button);
        EXPECT_TRUE(stopped) << c.how << ": the progress window was there";
        EXPECT_EQ(U(c.status), frm->WxStatusBar1->GetStatusText(1)) << c.how;
        EXPECT_EQ(t, text()) << c.how;
        EXPECT_EQ(0, frm->changed) << c.how;
        pump();
    }
    DiskProgress::interval = zov::ProgressThrottle::DEFAULT_INTERVAL;
    DiskProgress::delay = DiskProgress::DEFAULT_DELAY;
    frm->searchwin->Close();
    pump();
}

}  // namespace

// Ticks "NC-Sätze vergleichen" in the compare window and records the summary before and after,
// then with a tolerance typed with a decimal comma.
struct TickNc : public wxExpectModalBase<CompareDLG, TickNc> {
    explicit TickNc(std::vector<wxString>* out) : out(out) {}
    int OnInvoked(CompareDLG* dlg) const override {
        out->push_back(dlg->lbl_summary->GetLabel());
        out->push_back(dlg->txt_tolerance->IsEnabled() ? wxT("enabled") : wxT("disabled"));
        dlg->cb_nc->SetValue(true);
        wxCommandEvent tick(wxEVT_CHECKBOX, dlg->cb_nc->GetId());
        tick.SetInt(1);
        dlg->cb_nc->GetEventHandler()->ProcessEvent(tick);
        out->push_back(dlg->lbl_summary->GetLabel());
        out->push_back(dlg->txt_tolerance->IsEnabled() ? wxT("enabled") : wxT("disabled"));
        // The changed row shows the differing word between the marks.
        out->push_back(dlg->current() >= 0 ? dlg->list->OnGetItemText(dlg->current(), 1) + wxT(" | ") +
                                                 dlg->list->OnGetItemText(dlg->current(), 3)
                                           : wxString(wxT("no row")));
        dlg->txt_tolerance->ChangeValue(wxT("0,5"));
        wxCommandEvent typed(wxEVT_TEXT, dlg->txt_tolerance->GetId());
        dlg->txt_tolerance->GetEventHandler()->ProcessEvent(typed);
        out->push_back(dlg->lbl_summary->GetLabel());
        return wxID_CANCEL;
    }
    std::vector<wxString>* out;
};

// A program renumbered by another tool, respaced and with numbers written another way, and one word
// changed: line by line everything differs; block by block only the changed word, and a tolerance
// larger than the change makes the programs equal.
TEST_F(EdTools, NcCompareFromTheTreeFindsTheOneChangedWordOfARenumberedProgram) {
    add_to_hd("WELLE", "N10 G1 X5 F100\nN20 Y5.0\nN30 X10\nN40 M30\n");
    add_to_hd("NEU", "N1 G01 X5.000 F100\nN2 Y5\nN3  X10.2\nN4 M30\n");
    frm->show_branch(frm->hdprj, frm->hd);
    pump();
    long id = 0;
    for (int i = 0; i < frm->hdprj->getDatenanz(); ++i)
        if (std::string(frm->hdprj->getName(i)) == "WELLE") id = frm->hdprj->daten[i].id;
    ASSERT_NE(0, id);
    frm->popupmenuid = 2;
    frm->popupmenuitem = id;
    wxString first;
    std::vector<wxString> seen;
    wxTEST_DIALOG(send(frm, Project2Frm::ID_POPUP_VERGLEICHEN_1305), Pick(wxT("HD: NEU"), &first),
                  TickNc(&seen));
    ASSERT_EQ(6u, seen.size());
    EXPECT_TRUE(seen[0].StartsWith(wxT("1 Unterschiede: 4 Zeilen geändert"))) << seen[0];
    EXPECT_EQ(wxT("disabled"), seen[1]);
    EXPECT_TRUE(seen[2].StartsWith(wxT("1 Unterschiede: 1 Zeilen geändert"))) << seen[2];
    EXPECT_EQ(wxT("enabled"), seen[3]);
    EXPECT_TRUE(seen[4].Contains(wxT("X10")) && seen[4].Contains(wxT("X10.2"))) << seen[4];
    EXPECT_EQ(U("Die Programme sind gleich."), seen[5]);
    frm->popupmenuid = 0;
    frm->popupmenuitem = 0;
}

// "Datei auswählen..." in the compare choice: a CAM text in a folder whose name has umlauts (the
// file system's names are UTF-8) is found and compared.
TEST_F(EdTools, CompareWithAFileInAFolderWithUmlauts) {
    add_to_hd("WELLE", "N10 G01\nN20 X5\nN30 M30\n");
    frm->show_branch(frm->hdprj, frm->hd);
    pump();
    const std::string folder = dir +
                               "/\xC3\x9C"
                               "bung-\xC3\x84";  // "Übung-Ä" in UTF-8
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    spit(folder + "/welle alt.nc", "N10 G01\nN20 X7\nN30 M30\n");
    long id = 0;
    for (int i = 0; i < frm->hdprj->getDatenanz(); ++i)
        if (std::string(frm->hdprj->getName(i)) == "WELLE") id = frm->hdprj->daten[i].id;
    ASSERT_NE(0, id);
    frm->popupmenuid = 2;
    frm->popupmenuitem = id;
    wxString first;
    std::string seen;
    wxTEST_DIALOG(send(frm, Project2Frm::ID_POPUP_VERGLEICHEN_1305), Pick(U("Datei auswählen..."), &first),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8((folder + "/welle alt.nc").c_str())),
                  Inspect(&seen));
    EXPECT_EQ("S1/1 C2/2 S3/3 | at 1 next 1 last back 1", seen);
    frm->popupmenuid = 0;
    frm->popupmenuitem = 0;
}
