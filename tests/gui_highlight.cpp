// Highlighting checked on the attributes the editor control actually reports.
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <wx/uiaction.h>

#include "editor/highlight.h"
#include "editor/edittext.h"
#include "editor/progfile.h"
#include "tests/support/gui_fixture.h"
#include "app/latin1.h"

namespace {

class HighlightTest : public guitest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "highlight");
        // The editor's control as the main window makes it, able to send text-enter events of
        // its own, so that a test can bind to them and see that none come.
        txt = new EditorCtrl(frame, wxID_ANY);
        txt->SetFont(
            wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Courier New"));
        frame->Show();
        guitest::pump();
    }
    void TearDown() override {
        frame->Destroy();
        guitest::pump();
        GuiTest::TearDown();
    }

    // Program text is Latin-1 bytes.
    void settext(const std::string& bytes) { txt->SetValue(latin1(bytes)); }

    // One letter per character of the text: B block number, C comment, '.' no attributes from
    // the highlighter (the editor's own font, which is what plain words show), P attributes
    // of the plain set from a tag (plain words get none), '?' anything else.
    std::string shown() { return shown(txt); }
    static std::string shown(EditorCtrl* txt, long from = 0, long to = -1) {
        std::string out;
        const long n = to < 0 ? txt->GetLastPosition() : to;
        for (long p = from; p < n; ++p) {
            wxTextAttr a;
            if (!txt->GetStyle(p, a)) {
                out += '!';
                continue;
            }
            if (!a.HasTextColour()) {
                out += '.';
                continue;
            }
            const wxFont f = a.GetFont();
            const wxColour c = a.GetTextColour();
            const bool black = c.Red() == 0 && c.Green() == 0 && c.Blue() == 0;
            const bool green = c.Red() == 0 && c.Green() == 93 && c.Blue() == 4;
            const bool bold = f.GetWeight() == wxFONTWEIGHT_BOLD;
            const bool normalweight = f.GetWeight() == wxFONTWEIGHT_NORMAL;
            const bool italic = f.GetStyle() == wxFONTSTYLE_ITALIC;
            const bool upright = f.GetStyle() == wxFONTSTYLE_NORMAL;
            if (f.GetPointSize() != 10 || f.GetUnderlined() || a.HasBackgroundColour())
                out += '?';
            else if (black && bold && upright)
                out += 'B';
            else if (black && normalweight && upright)
                out += 'P';
            else if (green && italic && normalweight)
                out += 'C';
            else
                out += '?';
        }
        return out;
    }

    wxFrame* frame = nullptr;
    EditorCtrl* txt = nullptr;
};

TEST_F(HighlightTest, PassStylesTheRightCharacters) {
    struct Case {
        const char* name;
        std::string text, expect;
    };
    const Case cases[] = {
        {"block number, plain words, comment", "N10 G01 X5 ;Kommentar\n", "BBB........CCCCCCCCCC."},
        {"N alone bold; N1A, NX, n10 plain", "N N1A NX n10 \n", "B............."},
        {"comment from the last ';' only", "; a ; b\n", "....CCC."},
        {"comment at offset 0 covers the line's spaces", ";Kommentar N10\nG01 \n", "CCCCCCCCCCCCCC......"},
        {"last word without line end not styled", "N10 G01", "BBB...."},
        {"tab inside a word", "N10\tG01 \n", "........."},
        {"Latin-1 letters keep the offsets", "\xc4X N1 ;\xfc\n", "...BB.CC."},
    };
    Highlight h(txt);
    h.activate(TRUE);
    for (const auto& c : cases) {
        settext(c.text);
        h.updateall();
        EXPECT_EQ(shown(), c.expect) << c.name;
    }
    // A character beyond Latin-1 typed by the user is one word character.
    txt->SetValue(
        wxString::FromUTF8("\xe2\x82\xac"
                           "N1 N2 \n"));
    h.updateall();
    EXPECT_EQ(shown(), "....BB..");
}

TEST_F(HighlightTest, MultiLineRangesLandOnTheirWords) {
    std::string text, expect;
    for (int i = 0; i < 300; ++i) {
        const std::string block = "N" + std::to_string(i * 10);
        const std::string comment = ";c" + std::to_string(i);
        text += block + " G01 X" + std::to_string(i) + " " + comment + "\n";
        expect += std::string(block.size(), 'B') + "....." + std::string(1 + std::to_string(i).size(), '.') +
                  "." + std::string(comment.size(), 'C') + ".";
    }
    settext(text);
    Highlight h(txt);
    h.activate(TRUE);
    EXPECT_EQ(shown(), expect);
}

TEST_F(HighlightTest, SwitchingOffAndOn) {
    Highlight h(txt);
    EXPECT_EQ(h.activated, FALSE);
    EXPECT_EQ(h.txt, txt);
    settext("N10 ;x\n");
    h.updateall();  // off: nothing
    EXPECT_EQ(shown(), ".......");

    h.activate(TRUE);  // on: restyled at once
    EXPECT_EQ(h.activated, TRUE);
    EXPECT_EQ(shown(), "BBB.CC.");

    h.activate(FALSE);  // off: what is shown stays, no further passes
    EXPECT_EQ(h.activated, FALSE);
    EXPECT_EQ(shown(), "BBB.CC.");
    settext("N20 G1 \n");
    h.updateall();
    h.updateln();
    EXPECT_EQ(shown(), "........");

    h.activate(TRUE);
    EXPECT_EQ(shown(), "BBB.....");
    EXPECT_EQ(h.isHighlighting(), FALSE);
}

TEST_F(HighlightTest, EditedTextIsRestyledByTheNextPass) {
    Highlight h(txt);
    h.activate(TRUE);
    settext("N10 ;c d\nX1 \n");
    h.updateln();
    EXPECT_EQ(shown(), "BBB.CCCC.....");
    txt->Remove(4, 5);  // the ';' goes: no comment any more
    txt->Replace(0, 1, "X");
    h.updateln();
    // Every word gets its own set; the space that was inside the comment is no
    // word and keeps what it showed.
    EXPECT_EQ(shown(), ".....C......");
    // A line put in front moves every later word; each keeps only its own set.
    txt->SetInsertionPoint(0);
    txt->WriteText(";a N5\nN7 ");
    h.updateln();
    EXPECT_EQ(shown(), "CCCCC.BB......C......");
    txt->Replace(0, 1, "X");  // the comment start goes, N5 becomes bold
    h.updateln();
    EXPECT_EQ(shown(), "..CBB.BB......C......");
}

TEST_F(HighlightTest, LastWordWithoutLineEndKeepsWhatItShows) {
    Highlight h(txt);
    h.activate(TRUE);
    settext("G01 N10\n");
    h.updateall();
    EXPECT_EQ(shown(), "....BBB.");
    txt->Remove(7, 8);  // the last line feed goes: N10 is no longer restyled
    h.updateall();
    EXPECT_EQ(shown(), "....BBB");
    txt->Replace(4, 5, "X");  // edited, but still not restyled by a pass
    h.updateall();
    EXPECT_EQ(shown(), ".....BB");
}

TEST_F(HighlightTest, PassLeavesDocumentAndEventsAlone) {
    int textevents = 0, enterevents = 0;
    txt->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++textevents; });
    txt->Bind(wxEVT_TEXT_ENTER, [&](wxCommandEvent&) { ++enterevents; });
    settext("N10 G01 ;a\nN20\n");
    txt->DiscardEdits();
    textevents = 0;
    Highlight h(txt);
    h.activate(TRUE);
    h.activate(FALSE);
    guitest::pump();
    EXPECT_EQ(textevents, 0);
    EXPECT_EQ(enterevents, 0);
    EXPECT_FALSE(txt->IsModified());
    EXPECT_EQ(txt->GetValue(), "N10 G01 ;a\nN20\n");
}

TEST_F(HighlightTest, ParselineStylesOneLine) {
    Highlight h(txt);
    settext("N1 \nX2 ;a\nN3");
    EXPECT_EQ(h.parseline(4, 1), 10);
    EXPECT_EQ(shown(), ".......CC...");
    EXPECT_EQ(h.parseline(0, 0), 4);
    EXPECT_EQ(h.parseline(10, 2), -1);  // the last word has no line end
    EXPECT_EQ(shown(), "BB.....CC...");
    EXPECT_EQ(h.keyword("N7"), 2);
    EXPECT_EQ(h.keyword(";"), 1);
    EXPECT_EQ(h.keyword("n7"), 0);
}

TEST_F(HighlightTest, PassOverChangedLinesShowsWhatAWholePassShows) {
    // Two editors take the same random edits; one restyles only the lines changed since its last
    // pass (updateln, as after Enter), the other passes over the whole text every time.
    EditorCtrl* whole = new EditorCtrl(frame, wxID_ANY);
    whole->SetFont(txt->GetFont());
    const std::string start = "N10 G01 X5 ;Kommentar\nN20 G00 Y7\n; a ; b\nN30\n";
    settext(start);
    whole->SetValue(wxString(start.data(), wxConvISO8859_1, start.size()));
    Highlight lines(txt), all(whole);
    lines.activate(TRUE);
    all.activate(TRUE);
    all.updateall();  // a pass over the whole text, not only what is shown
    ASSERT_EQ(shown(whole), shown());

    const char* pieces[] = {"N",    "N10", "10",           " ",  "\n",   ";",   ";c ", "G01", "X",
                            "\xe4", "\t",  "a b\n;x N2\n", "n5", "N7 ;", "\n\n"};
    std::mt19937 rng(11);
    int passes = 0, styled = 0;
    for (int i = 0; i < 400; ++i) {
        const long n = txt->GetLastPosition();
        const long at = n ? static_cast<long>(rng() % (n + 1)) : 0;
        const int kind = rng() % 4;  // the text grows: two kinds of four insert
        if (kind <= 1 || n == 0) {
            const char* p = pieces[rng() % (sizeof pieces / sizeof *pieces)];
            const wxString w(p, wxConvISO8859_1);
            for (EditorCtrl* t : {txt, whole}) {
                t->SetInsertionPoint(at);
                t->WriteText(w);
            }
        } else if (kind == 2) {
            const long to = std::min(n, at + 1 + static_cast<long>(rng() % 4));
            for (EditorCtrl* t : {txt, whole}) t->Remove(at, to);
        } else {
            const long to = std::min(n, at + static_cast<long>(rng() % 4));
            const char* p = pieces[rng() % (sizeof pieces / sizeof *pieces)];
            for (EditorCtrl* t : {txt, whole}) t->Replace(at, to, wxString(p, wxConvISO8859_1));
        }
        ASSERT_EQ(whole->GetValue(), txt->GetValue());
        if (rng() % 3 == 0) {
            lines.updateln();
            all.updateall();
            ++passes;
            const std::string now = shown();
            ASSERT_EQ(shown(whole), now) << "after edit " << i << ": " << txt->GetValue().utf8_str().data();
            // The comparison is not between two unstyled texts.
            styled += now.find('B') != std::string::npos && now.find('C') != std::string::npos;
        }
    }
    lines.updateln();
    all.updateall();
    EXPECT_EQ(shown(whole), shown());
    EXPECT_GT(passes, 100);

    // Something is styled at all (the comparison is not between two unstyled texts).
    EXPECT_NE(std::string::npos, shown().find('B'));
    EXPECT_NE(std::string::npos, shown().find('C'));
}

TEST_F(HighlightTest, ChangesWhileOffAreStyledWhenSwitchedOn) {
    Highlight h(txt);
    settext("N10 ;a\n");
    h.activate(TRUE);
    h.activate(FALSE);
    txt->SetInsertionPoint(0);
    txt->WriteText("N5 G1 \n");  // not marked: highlighting is off
    const std::string before = shown();
    EXPECT_EQ("BBB.CC.", before.substr(7));
    h.updateln();
    EXPECT_EQ(before, shown());
    h.activate(TRUE);  // the whole text
    EXPECT_EQ("BB.....BBB.CC.", shown());
    h.updateln();  // nothing changed since
    EXPECT_EQ("BB.....BBB.CC.", shown());
}

TEST_F(HighlightTest, TypingEnterAndUndoInTheWindowLeaveWhatAWholePassShows) {
    // The user's path: keys typed into the main window's editor through the X server.
    setconfig("SyntaxHighlighter", 1L);
    Project2Frm* f = makeframe();
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "N" + std::to_string(i * 10) + " G01 X" + std::to_string(i) + " ;c\n";
    const std::string hdr(53, ' ');
    const std::vector<unsigned char> file = zov::build_program_file(hdr.data(), 53, 1, text);
    guitest::spit(dir + "/K.prog", std::string(file.begin(), file.end()));
    f->file_open((dir + "/K.prog").c_str());
    ASSERT_EQ(FileOpen, f->filetyp);
    // Without a window manager the window takes the keyboard through X directly.
    gdk_window_focus(gtk_widget_get_window(f->GetHandle()), GDK_CURRENT_TIME);
    f->txt_edit->SetFocus();
    const long at = f->txt_edit->XYToPosition(3, 100);  // inside "N1000"
    f->txt_edit->SetInsertionPoint(at);
    guitest::pump();
    auto with = [&](const char* typed) {
        return wxString(std::string(text).insert(static_cast<size_t>(at), typed));
    };

    // What the editor shows must be what a pass over the whole text leaves: such a pass then
    // changes nothing. (Spaces keep what they show, so the comparison is in the same editor.)
    auto whole_pass = [&]() {
        const std::string before = shown(f->txt_edit);
        f->highlighter->updateall();
        return before;
    };
    // Each Enter key raises the editor's text-enter event once, before its line break is in the
    // text (the lines typed so far are styled then), and the event carries no copy of the text.
    std::vector<std::pair<long, size_t>> enters;  // lines, length of the event's string
    f->Bind(wxEVT_TEXT_ENTER, [&](wxCommandEvent& e) {
        enters.emplace_back(f->txt_edit->GetNumberOfLines(), e.GetString().length());
        e.Skip();
    });
    const long lines0 = f->txt_edit->GetNumberOfLines();
    wxUIActionSimulator sim;
    sim.Text(";x");  // typed inside the block number: a comment begins, N10 is no block number
    sim.Char(WXK_RETURN);
    sim.Text("N7 ");
    sim.Char(WXK_RETURN);
    guitest::pump(5);
    ASSERT_EQ(with(";x\nN7 \n"), f->txt_edit->GetValue()) << "the keys did not reach the editor";
    EXPECT_EQ(1, f->changed);
    const std::vector<std::pair<long, size_t>> want = {{lines0, 0}, {lines0 + 1, 0}};
    EXPECT_EQ(want, enters);
    EXPECT_EQ(shown(f->txt_edit), whole_pass());
    EXPECT_NE(std::string::npos, shown(f->txt_edit).find("BB...."));  // "N7" bold, "00" plain

    // Ctrl+Z takes back one key at a time; the lines it touches are styled as a pass would.
    sim.Char('z', wxMOD_CONTROL);
    sim.Char('z', wxMOD_CONTROL);
    guitest::pump(5);
    EXPECT_EQ(with(";x\nN7"), f->txt_edit->GetValue());
    EXPECT_EQ(shown(f->txt_edit), whole_pass());
    for (int i = 0; i < 5; ++i) sim.Char('z', wxMOD_CONTROL);
    guitest::pump(5);
    EXPECT_EQ(wxString(text), f->txt_edit->GetValue());
    EXPECT_EQ(shown(f->txt_edit), whole_pass());
    sim.Char('y', wxMOD_CONTROL);
    guitest::pump(5);
    EXPECT_EQ(with(";"), f->txt_edit->GetValue());

    // A new line typed after Enter at the end of a line: its block number is bold after the next Enter.
    f->txt_edit->SetInsertionPoint(f->txt_edit->XYToPosition(0, 150) - 1);
    guitest::pump();
    sim.Text(" ;neu");
    sim.Char(WXK_RETURN);
    sim.Text("N99999 G02 X1");
    sim.Char(WXK_RETURN);
    guitest::pump(5);
    const std::string now = shown(f->txt_edit);
    const long n99 = (long)f->txt_edit->GetValue().Find("N99999");
    ASSERT_NE(wxNOT_FOUND, n99);
    EXPECT_EQ("BBBBBB.......", now.substr(n99, 13)) << now.substr(n99 - 30, 60);
    EXPECT_EQ(now, whole_pass());
    f->changed = 0;
}

// Waits until the editor's view shows the text position `pos` and has come to rest: the view
// scrolls in steps of its frame clock.
void settle_view(EditorCtrl* t, long pos) {
    const int line = t->LineFromPosition(static_cast<int>(t->to_byte(pos)));
    int last = -1;
    for (int still = 0, i = 0; still < 3 && i < 400; ++i) {
        guitest::pump();
        const int first = t->GetFirstVisibleLine();
        const bool in_view = line >= first && line < first + t->LinesOnScreen();
        still = in_view && first == last ? still + 1 : 0;
        last = first;
        wxMilliSleep(5);
    }
}

TEST_F(HighlightTest, BigDocumentIsStyledWhereItIsShown) {
    // The user's path: a program of 3,000 lines opened in the main window with highlighting on.
    setconfig("SyntaxHighlighter", 1L);
    Project2Frm* f = makeframe();
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text +=
            "N" + std::to_string(i * 10) + " G01 X" + std::to_string(i % 400) + (i % 3 ? "" : " ;c") + "\n";
    const std::string hdr(53, ' ');
    const std::vector<unsigned char> file = zov::build_program_file(hdr.data(), 53, 1, text);
    guitest::spit(dir + "/G.prog", std::string(file.begin(), file.end()));
    // What a whole pass shows, in an editor of its own.
    settext(text);
    Highlight all(txt);
    all.activate(TRUE);
    all.updateall();  // a pass over the whole text, not only what is shown
    const long last_line = txt->XYToPosition(0, 2999), end = txt->GetLastPosition();
    const long line40 = txt->XYToPosition(0, 40);

    f->file_open((dir + "/G.prog").c_str());
    ASSERT_EQ(FileOpen, f->filetyp);
    // At once: the lines at the top, where the view stands, look as after a whole pass; the end
    // of the text is styled when it comes into view.
    EXPECT_EQ(shown(txt, 0, line40), shown(f->txt_edit, 0, line40));
    guitest::pump();
    EXPECT_NE(shown(txt, last_line, end), shown(f->txt_edit, last_line, end));
    EXPECT_TRUE(f->highlighter->lines_pending());
    EXPECT_EQ(0, f->changed);

    // Enter meanwhile restyles the lines it touched, not the whole text.
    f->txt_edit->SetInsertionPoint(f->txt_edit->XYToPosition(3, 10));
    f->txt_edit->WriteText(" ;x\nN5 ");
    f->highlighter->updateln();
    const long l10 = f->txt_edit->XYToPosition(0, 10), l12 = f->txt_edit->XYToPosition(0, 12);
    const std::string edited = shown(f->txt_edit, l10, l12);  // "N10 ;x\nN5 0 G01 X10\n"
    EXPECT_EQ("BBB", edited.substr(0, 3));
    EXPECT_EQ("CC", edited.substr(4, 2));
    EXPECT_EQ("BB", edited.substr(7, 2));
    EXPECT_EQ(".", edited.substr(10, 1));
    const long flast = f->txt_edit->XYToPosition(0, 3000), fend = f->txt_edit->GetLastPosition();
    EXPECT_NE(shown(txt, last_line, end), shown(f->txt_edit, flast, fend));

    // Ctrl+End: the end of the text comes into view, styled as a whole pass styles it.
    gdk_window_focus(gtk_widget_get_window(f->GetHandle()), GDK_CURRENT_TIME);
    f->txt_edit->SetFocus();
    guitest::pump();
    wxUIActionSimulator sim;
    sim.Char(WXK_END, wxMOD_CONTROL);
    guitest::pump(5);
    ASSERT_EQ(fend, f->txt_edit->GetInsertionPoint()) << "the key did not reach the editor";
    settle_view(f->txt_edit, fend);  // the view scrolls there in animated steps
    EXPECT_EQ(shown(txt, last_line, end), shown(f->txt_edit, flast, fend));

    // Dragging the scroll bar from the top to the bottom: every line shown looks as after a
    // whole pass, the edited lines included, and then no line is left to style.
    EditorCtrl* ed = f->txt_edit;
    for (int y = 0; y < ed->GetLineCount(); y += std::max(1, ed->LinesOnScreen() / 2)) {
        ed->SetFirstVisibleLine(y);
        guitest::pump();
    }
    EXPECT_FALSE(f->highlighter->lines_pending());
    const std::string done = shown(f->txt_edit);
    f->highlighter->updateall();
    EXPECT_EQ(done, shown(f->txt_edit));

    // Switching off while lines are pending: what was not shown yet stays plain text; switching
    // on styles what is shown at once and the rest when it comes into view.
    f->changed = 0;
    f->file_open((dir + "/G.prog").c_str());
    ASSERT_TRUE(f->highlighter->lines_pending());
    f->highlighter->activate(FALSE);
    guitest::pump();
    EXPECT_FALSE(f->highlighter->lines_pending());
    EXPECT_EQ(std::string(end - last_line, '.'), shown(f->txt_edit, last_line, end));
    f->highlighter->activate(TRUE);
    EXPECT_EQ(shown(txt, 0, line40), shown(f->txt_edit, 0, line40));
    EXPECT_TRUE(f->highlighter->lines_pending());
    ed->SetFirstVisibleLine(ed->GetLineCount());
    guitest::pump();
    EXPECT_EQ(shown(txt, last_line, end), shown(f->txt_edit, last_line, end));
    f->changed = 0;
}

}  // namespace
