// Highlighting checked on the attributes the editor control actually reports.
#include <string>

#include "editor/highlight.h"
#include "tests/support/gui_fixture.h"

namespace {

class HighlightTest : public guitest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "highlight");
        // The editor's control as the main window makes it.
        txt =
            new wxTextCtrl(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_RICH | wxTE_PROCESS_ENTER | wxTE_NOHIDESEL | wxTE_DONTWRAP);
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
    void settext(const std::string& bytes) {
        txt->SetValue(wxString(bytes.data(), wxConvISO8859_1, bytes.size()));
    }

    // One letter per character of the text: B block number, P plain, C comment,
    // '.' no attributes from the highlighter, '?' anything else.
    std::string shown() {
        std::string out;
        const long n = txt->GetLastPosition();
        for (long p = 0; p < n; ++p) {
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
    wxTextCtrl* txt = nullptr;
};

TEST_F(HighlightTest, PassStylesTheRightCharacters) {
    struct Case {
        const char* name;
        std::string text, expect;
    };
    const Case cases[] = {
        {"block number, plain words, comment", "N10 G01 X5 ;Kommentar\n", "BBB.PPP.PP.CCCCCCCCCC."},
        {"N alone bold; N1A, NX, n10 plain", "N N1A NX n10 \n", "B.PPP.PP.PPP.."},
        {"comment from the last ';' only", "; a ; b\n", "..P.CCC."},
        {"comment at offset 0 covers the line's spaces", ";Kommentar N10\nG01 \n", "CCCCCCCCCCCCCC.PPP.."},
        {"last word without line end not styled", "N10 G01", "BBB...."},
        {"tab inside a word", "N10\tG01 \n", "PPPPPPP.."},
        {"Latin-1 letters keep the offsets", "\xc4X N1 ;\xfc\n", "PP.BB.CC."},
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
    EXPECT_EQ(shown(), "PPP.BB..");
}

TEST_F(HighlightTest, MultiLineRangesLandOnTheirWords) {
    std::string text, expect;
    for (int i = 0; i < 300; ++i) {
        const std::string block = "N" + std::to_string(i * 10);
        const std::string comment = ";c" + std::to_string(i);
        text += block + " G01 X" + std::to_string(i) + " " + comment + "\n";
        expect += std::string(block.size(), 'B') + ".PPP." + std::string(1 + std::to_string(i).size(), 'P') +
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
    EXPECT_EQ(shown(), "BBB.PP..");
    EXPECT_EQ(h.isHighlighting(), FALSE);
}

TEST_F(HighlightTest, EditedTextIsRestyledByTheNextPass) {
    Highlight h(txt);
    h.activate(TRUE);
    settext("N10 ;c d\nX1 \n");
    h.updateln();
    EXPECT_EQ(shown(), "BBB.CCCC.PP..");
    txt->Remove(4, 5);  // the ';' goes: no comment any more
    txt->Replace(0, 1, "X");
    h.updateln();
    // Every word gets its own set; the space that was inside the comment is no
    // word and keeps what it showed.
    EXPECT_EQ(shown(), "PPP.PCP.PP..");
    // A line put in front moves every later word; each keeps only its own set.
    txt->SetInsertionPoint(0);
    txt->WriteText(";a N5\nN7 ");
    h.updateln();
    EXPECT_EQ(shown(), "CCCCC.BB.PPP.PCP.PP..");
    txt->Replace(0, 1, "X");  // the comment start goes, N5 becomes bold
    h.updateln();
    EXPECT_EQ(shown(), "PPCBB.BB.PPP.PCP.PP..");
}

TEST_F(HighlightTest, LastWordWithoutLineEndKeepsWhatItShows) {
    Highlight h(txt);
    h.activate(TRUE);
    settext("G01 N10\n");
    h.updateall();
    EXPECT_EQ(shown(), "PPP.BBB.");
    txt->Remove(7, 8);  // the last line feed goes: N10 is no longer restyled
    h.updateall();
    EXPECT_EQ(shown(), "PPP.BBB");
    txt->Replace(4, 5, "X");  // edited, but still not restyled by a pass
    h.updateall();
    EXPECT_EQ(shown(), "PPP..BB");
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
    EXPECT_EQ(shown(), "....PP.CC...");
    EXPECT_EQ(h.parseline(0, 0), 4);
    EXPECT_EQ(h.parseline(10, 2), -1);  // the last word has no line end
    EXPECT_EQ(shown(), "BB..PP.CC...");
    EXPECT_EQ(h.keyword("N7"), 2);
    EXPECT_EQ(h.keyword(";"), 1);
    EXPECT_EQ(h.keyword("n7"), 0);
}

}  // namespace
