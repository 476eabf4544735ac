// Find, replace and the clipboard, driven through the main window's event table the way the
// find dialog and the menus drive them.
#include "tests/support/gui_fixture.h"
#include "app/latin1.h"

#include <wx/clipbrd.h>
#include <wx/fdrepdlg.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/highlight.h"
#include "editor/progfile.h"

using namespace guitest;

namespace {

// Answers a message box and records its text and caption.
struct MessageAnswer : public wxExpectModal<wxMessageDialog> {
    MessageAnswer(wxString* text, wxString* caption)
        : wxExpectModal<wxMessageDialog>(wxOK), text(text), caption(caption) {
        m_isOptional = true;  // the handlers show one message box or none
    }
    int OnInvoked(wxMessageDialog* dlg) const override {
        *text = dlg->GetMessage();
        *caption = dlg->GetTitle();
        return wxID_OK;
    }
    wxString* text;
    wxString* caption;
};

class SearchTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        makeframe();
    }

    void settext(const std::string& bytes) {
        frm->txt_edit->ChangeValue(latin1(bytes));
        frm->txt_edit->SetInsertionPoint(0);
        pump(1);
    }
    std::pair<long, long> selection() {
        long a = -2, b = -2;
        frm->txt_edit->GetSelection(&a, &b);
        return {a, b};
    }
    // Sends a find-dialog event; returns the message box text it raised ("" when none).
    wxString findevent(wxEventType type, const std::string& s, int flags, const std::string& repl = "") {
        wxFindDialogEvent ev(type, wxID_ANY);
        ev.SetFindString(latin1(s));
        ev.SetReplaceString(latin1(repl));
        ev.SetFlags(flags);
        ev.SetEventObject(frm);
        wxString text, caption;
        wxTEST_DIALOG(frm->GetEventHandler()->ProcessEvent(ev), MessageAnswer(&text, &caption));
        if (!text.empty()) EXPECT_EQ("Suche", caption) << text;
        return text;
    }
    wxString status() { return frm->WxStatusBar1->GetStatusText(1); }

    // Opens a program file as the document.
    void opendocument(const std::string& text) {
        const std::string hdr(53, ' ');
        std::vector<unsigned char> v = zov::build_program_file(hdr.data(), 53, 1, text);
        const std::string path = dir + "/doc.prog";
        spit(path, std::string(v.begin(), v.end()));
        frm->file_open(path.c_str());
        ASSERT_EQ(FileOpen, frm->filetyp);
        ASSERT_EQ(0, frm->changed);
        frm->setstatus("");
    }

    const wxString nothing = U("Nichts gefunden.");
    const wxString nomore = U("Nichts weiter gefunden.");
};

typedef std::pair<long, long> Sel;

TEST_F(SearchTest, DownwardsThroughTwoLinesThenNothingFurther) {
    settext("ab\nab");
    EXPECT_EQ("", findevent(wxEVT_FIND, "ab", wxFR_DOWN));
    EXPECT_EQ(Sel(0, 2), selection());
    EXPECT_EQ("ab", frm->txt_edit->GetStringSelection());
    EXPECT_EQ(0, frm->s_searchstart);
    EXPECT_EQ(frm->txt_edit, wxWindow::FindFocus());

    EXPECT_EQ("", findevent(wxEVT_FIND_NEXT, "ab", wxFR_DOWN));
    EXPECT_EQ(Sel(3, 5), selection());
    EXPECT_EQ("ab", frm->txt_edit->GetStringSelection());

    // No wrap-around: the third search reports and keeps selection and position.
    EXPECT_EQ(nomore, findevent(wxEVT_FIND_NEXT, "ab", wxFR_DOWN));
    EXPECT_EQ(Sel(3, 5), selection());
    EXPECT_EQ(3, frm->s_searchstart);

    // A first search without any match reports differently and starts over.
    EXPECT_EQ(nothing, findevent(wxEVT_FIND, "xy", wxFR_DOWN));
    EXPECT_EQ(-1, frm->s_searchstart);
    EXPECT_EQ("ab\nab", frm->txt_edit->GetValue());
}

TEST_F(SearchTest, MatchesInTextOrderWithCaseRule) {
    struct Case {
        const char* name;
        std::string text, find;
        int flags;
        std::vector<long> starts;  // every match find/find-next visits, in order
    };
    const Case cases[] = {
        {"inside a partial match", "aab", "ab", wxFR_DOWN, {1}},
        {"overlapping", "aaa", "aa", wxFR_DOWN, {0, 1}},
        {"case folded", "N10 G01\nN20 g01", "g01", wxFR_DOWN, {4, 12}},
        {"match case", "N10 G01\nN20 g01", "g01", wxFR_DOWN | wxFR_MATCHCASE, {12}},
        {"umlaut not folded", "\xC4rger", "\xE4rger", wxFR_DOWN, {}},
        {"umlaut exact", "x\xE4y \xE4", "\xE4", wxFR_DOWN, {1, 4}},
        {"upwards from the end", "ab ab\nab", "ab", 0, {6, 3, 0}},
        {"upwards overlapping", "aaa", "aa", 0, {1, 0}},
        {"empty pattern", "abc", "", wxFR_DOWN, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settext(c.text);
        std::vector<long> seen;
        wxString msg = findevent(wxEVT_FIND, c.find, c.flags);
        while (msg.empty()) {
            const Sel s = selection();
            EXPECT_EQ((long)c.find.size(), s.second - s.first);
            EXPECT_EQ(latin1(c.text).Mid(s.first, c.find.size()).Upper(), latin1(c.find).Upper());
            seen.push_back(s.first);
            if (seen.size() > 10) break;
            msg = findevent(wxEVT_FIND_NEXT, c.find, c.flags);
        }
        EXPECT_EQ(c.starts, seen);
        EXPECT_EQ(seen.empty() ? nothing : nomore, msg);
    }
}

TEST_F(SearchTest, OneDialogAtATime) {
    settext("N10 G01");
    frm->txt_edit->SetSelection(4, 7);
    send(frm, ID_MNU_SUCHENERSETZEN_1036);
    ASSERT_TRUE(frm->searchwin != NULL);
    ASSERT_TRUE(frm->find != NULL);
    wxFindReplaceDialog* replacewin = frm->searchwin;
    EXPECT_EQ("Ersetzten", replacewin->GetTitle());
    EXPECT_TRUE(replacewin->GetWindowStyle() & wxFR_REPLACEDIALOG);
    EXPECT_EQ("G01", frm->find->GetFindString());
    EXPECT_TRUE(frm->find->GetFlags() & wxFR_DOWN);

    // Finding while the replace dialog is open does nothing, from the menu and the tool bar.
    send(frm, ID_MNU_SUCHEN_1035);
    send(frm, ID_WXTOOLBUTTON5);
    send(frm, ID_MNU_SUCHENERSETZEN_1036);
    EXPECT_EQ(replacewin, frm->searchwin);
    EXPECT_EQ("Ersetzten", frm->searchwin->GetTitle());

    // The dialog's close event releases it; the next command opens a find dialog.
    wxFindDialogEvent close(wxEVT_FIND_CLOSE, replacewin->GetId());
    close.SetEventObject(replacewin);
    frm->GetEventHandler()->ProcessEvent(close);
    EXPECT_TRUE(frm->searchwin == NULL);
    EXPECT_TRUE(frm->find == NULL);
    pump();
    frm->txt_edit->SetSelection(0, 3);
    send(frm, ID_MNU_SUCHEN_1035);
    ASSERT_TRUE(frm->searchwin != NULL);
    EXPECT_EQ("Suche", frm->searchwin->GetTitle());
    EXPECT_FALSE(frm->searchwin->GetWindowStyle() & wxFR_REPLACEDIALOG);
    EXPECT_EQ("N10", frm->find->GetFindString());
}

TEST_F(SearchTest, ReplaceReplacesOnlyAMatchingSelection) {
    opendocument("xa xA\nxa\n");
    // Nothing selected: only the next search.
    frm->txt_edit->SetInsertionPoint(0);
    EXPECT_EQ("", findevent(wxEVT_FIND_REPLACE, "a", wxFR_DOWN, "b"));
    EXPECT_EQ("xa xA\nxa\n", frm->txt_edit->GetValue());
    EXPECT_EQ(Sel(1, 2), selection());
    EXPECT_EQ(0, frm->changed);  // searching alone changes nothing

    // A selection that is not the find string is not replaced either.
    frm->txt_edit->SetSelection(0, 1);
    EXPECT_EQ("", findevent(wxEVT_FIND_REPLACE, "a", wxFR_DOWN, "b"));
    EXPECT_EQ("xa xA\nxa\n", frm->txt_edit->GetValue());
    EXPECT_EQ(Sel(4, 5), selection());

    // A matching selection (case folded) is replaced; the search goes on behind it.
    EXPECT_EQ("", findevent(wxEVT_FIND_REPLACE, "a", wxFR_DOWN, "ba"));
    EXPECT_EQ("xa xba\nxa\n", frm->txt_edit->GetValue());
    EXPECT_EQ(Sel(8, 9), selection());
    EXPECT_EQ(1, frm->changed);
    EXPECT_EQ(U("Datei gändert..."), status());

    // With match case the selected "a" matches "a" only.
    frm->txt_edit->SetSelection(8, 9);
    EXPECT_EQ(nomore, findevent(wxEVT_FIND_REPLACE, "A", wxFR_DOWN | wxFR_MATCHCASE, "c"));
    EXPECT_EQ("xa xba\nxa\n", frm->txt_edit->GetValue());
    EXPECT_EQ(nomore, findevent(wxEVT_FIND_REPLACE, "a", wxFR_DOWN | wxFR_MATCHCASE, "c"));
    EXPECT_EQ("xa xba\nxc\n", frm->txt_edit->GetValue());
}

TEST_F(SearchTest, ReplaceAllEndsAfterTheLastOriginalOccurrence) {
    opendocument("a a\nxa\n");
    EXPECT_EQ("", findevent(wxEVT_FIND, "a", wxFR_DOWN));
    EXPECT_EQ(0, frm->changed);
    // One message at the end, however many replacements.
    EXPECT_EQ(nomore, findevent(wxEVT_FIND_REPLACE_ALL, "a", wxFR_DOWN, "ba"));
    EXPECT_EQ("ba ba\nxba\n", frm->txt_edit->GetValue());
    EXPECT_EQ(1, frm->changed);
    EXPECT_EQ(U("Datei gändert..."), status());
    // Every search of the run is in the trace log with its text, start, case and direction.
    const std::string log = slurp(dir + "/access.log");
    for (const char* line : {"(a,-1,0,1)\n", "(a,1,0,1)\n", "(a,4,0,1)\n", "(a,8,0,1)\n"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;

    // Upwards from the last occurrence, replacing by nothing.
    settext("ab ab\nab");
    EXPECT_EQ("", findevent(wxEVT_FIND, "ab", 0));
    EXPECT_EQ(Sel(6, 8), selection());
    EXPECT_EQ(nomore, findevent(wxEVT_FIND_REPLACE_ALL, "ab", 0, ""));
    EXPECT_EQ(" \n", frm->txt_edit->GetValue());

    // Upwards from a selection made by hand, with a replacement holding the find string.
    settext("a a a");
    EXPECT_EQ(nothing, findevent(wxEVT_FIND, "zz", wxFR_DOWN));  // search position back to -1
    frm->txt_edit->SetSelection(2, 3);
    EXPECT_EQ(nomore, findevent(wxEVT_FIND_REPLACE_ALL, "a", 0, "ba"));
    EXPECT_EQ("ba ba a", frm->txt_edit->GetValue());

    // Upwards, each match reaching into the replacement just made.
    settext("xaaaa");
    frm->txt_edit->SetSelection(3, 5);
    EXPECT_EQ(nomore, findevent(wxEVT_FIND_REPLACE_ALL, "aa", 0, "a"));
    EXPECT_EQ("xa", frm->txt_edit->GetValue());

    // Nothing selected: nothing happens and nothing is reported.
    settext("aaa");
    frm->txt_edit->SetInsertionPoint(1);
    EXPECT_EQ("", findevent(wxEVT_FIND_REPLACE_ALL, "a", wxFR_DOWN, "b"));
    EXPECT_EQ("aaa", frm->txt_edit->GetValue());
}

TEST_F(SearchTest, SearchingDoesNotMarkTheDocument) {
    opendocument("N10 G01\nN20 G01\n");
    EXPECT_EQ("", findevent(wxEVT_FIND, "G01", wxFR_DOWN));
    EXPECT_EQ("", findevent(wxEVT_FIND_NEXT, "G01", wxFR_DOWN));
    EXPECT_EQ(nomore, findevent(wxEVT_FIND_NEXT, "G01", wxFR_DOWN));
    EXPECT_EQ(0, frm->changed);
    // Closing asks nothing (an unexpected question would fail the test).
    send(frm, ID_MNU_SCHLIESSEN_1019);
    EXPECT_EQ(FileClosed, frm->filetyp);
}

wxString clipboardtext() {
    wxString out = "<nothing>";
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) out = data.GetText();
        wxTheClipboard->Close();
    }
    return out;
}

TEST_F(SearchTest, ClipboardSelectAllUndoRedoThroughTheMenu) {
    settext("Hallo Welt");
    frm->txt_edit->SetSelection(0, 5);
    send(frm, ID_MNU_KOPIEREN_1032);
    pump();
    EXPECT_EQ("Hallo", clipboardtext());
    EXPECT_EQ("Hallo Welt", frm->txt_edit->GetValue());

    frm->txt_edit->SetInsertionPointEnd();
    send(frm, ID_MNU_EINFUEGEN_1033);
    EXPECT_EQ("Hallo WeltHallo", frm->txt_edit->GetValue());

    frm->txt_edit->SetSelection(0, 6);
    send(frm, ID_MNU_AUSSCHNEIDEN_1027);
    pump();
    EXPECT_EQ("WeltHallo", frm->txt_edit->GetValue());
    EXPECT_EQ("Hallo ", clipboardtext());

    send(frm, ID_MNU_ALLESAUSWAEHLEN_1038);
    EXPECT_EQ(Sel(0, 9), selection());
    EXPECT_EQ("WeltHallo", frm->txt_edit->GetStringSelection());

    // The tool buttons do the same as the menu items.
    frm->txt_edit->SetSelection(0, 4);
    send(frm, ID_WXTOOLBUTTON3);
    pump();
    EXPECT_EQ("Welt", clipboardtext());
    frm->txt_edit->SetSelection(4, 9);
    send(frm, ID_WXTOOLBUTTON4);
    EXPECT_EQ("WeltWelt", frm->txt_edit->GetValue());

    // Undo takes back the last change (the paste), redo brings it again.
    const wxString before = frm->txt_edit->GetValue();
    send(frm, ID_MNU_RUECKGAENGIG_1075);
    EXPECT_EQ("Welt", frm->txt_edit->GetValue());
    send(frm, ID_MNU_WIEDERHERSTELLEN_1076);
    EXPECT_EQ(before, frm->txt_edit->GetValue());
}

TEST_F(SearchTest, CopyWithTheTreeFocusedCopiesTheEditorSelection) {
    settext("N10 G01 X5");
    frm->txt_edit->SetSelection(4, 7);
    frm->filetree->SetFocus();
    pump();
    send(frm, ID_MNU_KOPIEREN_1032);
    pump();
    EXPECT_EQ("G01", clipboardtext());
    EXPECT_EQ("N10 G01 X5", frm->txt_edit->GetValue());
}

// What the editor shows per character: b bold, i italic, g green, '.' untouched by highlighting.
std::string styles(EditorCtrl* t) {
    std::string out;
    for (long p = 0; p < t->GetLastPosition(); ++p) {
        wxTextAttr a;
        t->GetStyle(p, a);
        if (!a.HasTextColour()) {
            out += '.';
            continue;
        }
        const wxFont f = a.GetFont();
        out += f.GetWeight() == wxFONTWEIGHT_BOLD ? 'b' : f.GetStyle() == wxFONTSTYLE_ITALIC ? 'i' : 'p';
    }
    return out;
}

// The same text in an editor of its own after one pass over all of it.
std::string whole_pass(wxWindow* parent, const wxString& value) {
    EditorCtrl* t = new EditorCtrl(parent, wxID_ANY);
    t->ChangeValue(value);
    std::string out;
    {
        Highlight h(t);
        h.activate(TRUE);
        out = styles(t);
    }
    t->Destroy();
    return out;
}

TEST_F(SearchTest, ReplaceAllIsOneUndoStepAndLeavesTheTextHighlighted) {
    frm->highlighter->activate(TRUE);
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "N" + std::to_string(i) + " G01 X" + std::to_string(i % 7) + " ;a\n";
    opendocument(text);
    const wxString before = frm->txt_edit->GetValue();
    ASSERT_EQ(whole_pass(frm, before), styles(frm->txt_edit));
    frm->txt_edit->SetInsertionPoint(0);
    EXPECT_EQ("", findevent(wxEVT_FIND, "X3", wxFR_DOWN));
    // The replacement is a block number, the word after it a comment start: both must show so.
    EXPECT_EQ(nomore, findevent(wxEVT_FIND_REPLACE_ALL, "X3", wxFR_DOWN, "N9 ;"));
    const wxString replaced = frm->txt_edit->GetValue();
    EXPECT_EQ(wxNOT_FOUND, replaced.Find("X3"));
    EXPECT_EQ(43u, replaced.Freq(';') - before.Freq(';'));
    EXPECT_EQ(whole_pass(frm, replaced), styles(frm->txt_edit));
    EXPECT_EQ(1, frm->changed);

    // One step back brings every occurrence back, styled as before; redo replaces them again.
    send(frm, ID_MNU_RUECKGAENGIG_1075);
    EXPECT_EQ(before, frm->txt_edit->GetValue());
    EXPECT_EQ(whole_pass(frm, before), styles(frm->txt_edit));
    send(frm, ID_MNU_WIEDERHERSTELLEN_1076);
    EXPECT_EQ(replaced, frm->txt_edit->GetValue());
    EXPECT_EQ(whole_pass(frm, replaced), styles(frm->txt_edit));
    // Find-next reads the text as it is now, after all these edits.
    frm->txt_edit->SetInsertionPoint(0);
    EXPECT_EQ("", findevent(wxEVT_FIND, "N9 ;", wxFR_DOWN));
    const long first = (long)replaced.Find("N9 ;");
    EXPECT_EQ(Sel(first, first + 4), selection());
    send(frm, ID_MNU_RUECKGAENGIG_1075);
    EXPECT_EQ(nothing, findevent(wxEVT_FIND, "N9 ;", wxFR_DOWN));
    frm->changed = 0;
}

}  // namespace
