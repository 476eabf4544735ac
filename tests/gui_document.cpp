// The editor's document: opening, new documents from templates, saving to files and stores,
// closing with its question, the state after each step and the byte-exact round trip.
#include "tests/support/gui_fixture.h"
#include "app/latin1.h"

#include <wx/filedlg.h>

#include <cstdio>
#include <functional>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "app/fileio.h"
#include "editor/Filesettings.h"
#include "editor/progfile.h"
#include "project/projekt.h"

using namespace guitest;

namespace {

// A 53-byte program header (21-byte subprogram header) with a recognisable pattern.
std::string header(char t) {
    // The fill order matters. Bytes 1 to 20 hold the comment, "K" and then blanks, and '#' goes in
    // last. For type 2 the header is 21 bytes long, so '#' lands on index 20 and replaces the last
    // blank. For type 1 it lands on index 52, after 31 'H' bytes. The loop needs a header of at
    // least 21 bytes.
    std::string h(zov::text_offset(t), 'H');
    h[0] = '%';
    for (int i = 1; i <= 20; ++i) h[i] = ' ';
    h[1] = 'K';
    h[static_cast<size_t>(zov::text_offset(t)) - 1] = '#';
    return h;
}

// Expected and input files both come from zov::build_program_file, so a comparison with slurp()
// checks the editor's load and save path against that builder, header and padding included.
std::string progfile(char t, const std::string& text) {
    std::string h = header(t);
    std::vector<unsigned char> v = zov::build_program_file(h.data(), static_cast<int>(h.size()), t, text);
    return std::string(v.begin(), v.end());
}

// The same header and text in the form a store holds. Tests that move a document from a store to
// disk compare one text with storerecord() before the move and with progfile() after it.
std::string storerecord(char t, const std::string& text) {
    std::string h = header(t);
    std::vector<unsigned char> v = zov::build_store_record(h.data(), static_cast<int>(h.size()), t, text);
    return std::string(v.begin(), v.end());
}

// A file dialog answer that also records what the dialog proposed.
struct FileDialogAnswer : public wxExpectModal<wxFileDialog> {
    // The string behind proposed belongs to the caller and has to outlive the dialog. Null means
    // the proposal is not wanted.
    FileDialogAnswer(const wxString& path, wxString* proposed, int id = wxID_OK)
        : wxExpectModal<wxFileDialog>(path, id), proposed(proposed) {}
    int OnInvoked(wxFileDialog* dlg) const override {
        // This must be read before the base class runs, because the base puts the answer's path
        // into the dialog and the proposal would be lost. OnInvoked is const, so the result leaves
        // through the pointer.
        if (proposed) *proposed = dlg->GetFilename();
        return wxExpectModal<wxFileDialog>::OnInvoked(dlg);
    }
    wxString* proposed;
};

// The helpers read and set the frame's members directly, so makeframe() has to come before any of
// them except copy_templates(), which only needs the test directory. The two expect_ methods check
// state but not the text or typ of an open document; tests compare those themselves.
class DocTest : public GuiTest {
  protected:
    // What the window shows and remembers about the document.
    void expect_closed(int line) {
        // The caller passes __LINE__, so a failure in this shared helper names the step that
        // called it.
        SCOPED_TRACE(line);
        EXPECT_EQ(FileClosed, frm->filetyp);
        EXPECT_STREQ("", frm->filename);
        EXPECT_STREQ("", frm->dateiname);
        EXPECT_EQ(0, frm->changed);
        EXPECT_EQ(NULL, frm->bintemp);
        EXPECT_EQ(0, frm->lenbintemp);
        EXPECT_EQ("Zov Floppy", frm->GetTitle());
        EXPECT_EQ("", frm->txt_edit->GetValue());
        expect_items(false);
    }
    // An empty filename with a non-empty dateiname is a valid open state: a new document from a
    // template and a floppy record both have a name to show but no path to save to.
    void expect_open(int line, Filetyp t, const std::string& filename, const std::string& dateiname,
                     int changed) {
        SCOPED_TRACE(line);
        EXPECT_EQ(t, frm->filetyp);
        EXPECT_EQ(filename, frm->filename);
        EXPECT_EQ(dateiname, frm->dateiname);
        EXPECT_EQ(changed, frm->changed);
        EXPECT_NE(nullptr, frm->bintemp);
        // The title names the document first, marked while it has unsaved changes.
        const wxString shown = dateiname.empty() ? U("Unbenannt") : wxString(dateiname);
        // With dateiname "q.prog" and changed 1 the title has to start with "*q.prog – ". Start
        // and end are checked separately, so whatever stands between them is left open, and both
        // checks may match the same dash.
        EXPECT_TRUE(frm->GetTitle().StartsWith(U(changed ? "*" : "") + shown + U(" – "))) << frm->GetTitle();
        EXPECT_TRUE(frm->GetTitle().EndsWith(U(" – Zov Floppy"))) << frm->GetTitle();
        expect_items(true);
    }
    // These commands follow the document: they are enabled exactly while one is open. The id is
    // printed on failure because the loop shares one line.
    void expect_items(bool on) {
        for (int id : {1015, 1016, 1019, 1025}) EXPECT_EQ(on, frm->WxMenuBar1->IsEnabled(id)) << id;
        EXPECT_EQ(on, frm->WxToolBar1->GetToolEnabled(1020));
    }
    wxString status() { return frm->WxStatusBar1->GetStatusText(1); }
    // An edit by the user within a line (no Enter).
    void type(const wxString& s) {
        // The text goes behind the last line feed, so typing "B" into "A\n" gives "A\nB", a last
        // line without a line feed. Expected file contents in the tests rely on this.
        frm->txt_edit->SetInsertionPointEnd();
        frm->txt_edit->WriteText(s);
        // Lets pending events run, so that the change mark and the status text are up to date
        // before the caller checks them.
        pump(1);
    }
    // A file opened through "&Öffnen" and its dialog.
    void open_via_dialog(const std::string& path) {
        // Exactly one dialog is expected here, so the current document must be unchanged;
        // otherwise the save question would appear as well and fail the test.
        wxTEST_DIALOG(send(frm, 1013), wxExpectModal<wxFileDialog>(wxString::FromUTF8(path.c_str())));
        pump(1);
    }
    void copy_templates() {
        spit(dir + "/new.prog", slurp(std::string(ZOV_SOURCE_DIR) + "/data/new.prog"));
        spit(dir + "/new.uprog", slurp(std::string(ZOV_SOURCE_DIR) + "/data/new.uprog"));
    }
    // An HD store record made the document, as opening it from the tree does.
    void open_hd_record(const char* name, const std::string& bytes) {
        // The record is added and the store written first, so that the container file on disk
        // holds it too and hd_record_on_disk() has something to compare from the start.
        frm->hdprj->addfile(name, bytes.data(), static_cast<int>(bytes.size()), 1, 0);
        ASSERT_EQ(1, frm->hdprj->save_as(NULL));
        // Closing has to come before the buffer is set, since it resets bintemp, the length and
        // the names. It must return 1 without a dialog, so a document that is still open may not
        // have unsaved changes.
        ASSERT_EQ(1, frm->close_file());
        // The frame takes over this buffer and the helper does not free it. The ten spare bytes
        // leave room behind the record for setfileende, which gets the length by pointer; that is
        // why the text below is cut using lenbintemp and not bytes.size().
        frm->bintemp = new char[bytes.size() + 10];
        std::memcpy(frm->bintemp, bytes.data(), bytes.size());
        frm->lenbintemp = static_cast<int>(bytes.size());
        frm->setfileende(frm->bintemp, &frm->lenbintemp);
        frm->typ = 1;
        // ChangeValue sends no text event, unlike SetValue, so loading the text does not mark the
        // document changed.
        frm->txt_edit->ChangeValue(Project2Frm::frombytes(zov::text_of(frm->bintemp, frm->lenbintemp, 1)));
        std::string fn = std::string("prj:hdprj/") + name;
        frm->setfilename(fn.c_str(), name);
        frm->filetyp = FileHD;
        frm->_opened_file();
    }
    std::string hd_record(const char* name) {
        int len = 0;
        char t = 0;
        char* d = frm->hdprj->getfile(name, &len, &t);
        return d ? std::string(d, static_cast<size_t>(len)) : std::string("<none>");
    }
    // The record as the HD store's container file holds it.
    std::string hd_record_on_disk(const char* name) {
        // A separate store object reads the container again, so the result shows what was really
        // written and not what hdprj holds in memory. The bytes are copied into the string before
        // p goes out of scope.
        Projekt_files p(2, 3, 4);
        if (!p.open((dir + "/hd.prj").c_str())) return "<unreadable>";
        int len = 0;
        char t = 0;
        char* d = p.getfile(name, &len, &t);
        return d ? std::string(d, static_cast<size_t>(len)) : std::string("<none>");
    }
};

TEST_F(DocTest, StateAfterOpenEditSaveAndClose) {
    makeframe();
    expect_closed(__LINE__);

    const std::string path = dir + "/teil.prog";
    spit(path, progfile(1, "N10 G1\nN20 X5\n"));
    open_via_dialog(path);
    expect_open(__LINE__, FileOpen, path, "teil.prog", 0);
    EXPECT_EQ(1, frm->typ);
    EXPECT_EQ("N10 G1\nN20 X5\n", frm->txt_edit->GetValue());
    EXPECT_EQ(U("Datei geöffnet..."), status());

    // Typing within a line marks the document changed, once.
    type("Y");
    expect_open(__LINE__, FileOpen, path, "teil.prog", 1);
    EXPECT_EQ(U("Datei gändert..."), status());
    // The marker text shows that the message is set only when changed goes from 0 to 1: the second
    // edit must leave "x" standing.
    frm->setstatus("x");
    type("Z");
    EXPECT_EQ("x", status());

    send(frm, 1015);
    expect_open(__LINE__, FileOpen, path, "teil.prog", 0);
    EXPECT_EQ(U("Datei gespeichert unter \"") + wxString(path) + "\"", status());
    EXPECT_EQ(progfile(1, "N10 G1\nN20 X5\nYZ"), slurp(path));

    // Saved and unchanged: closing asks nothing.
    send(frm, 1019);
    expect_closed(__LINE__);
    EXPECT_EQ(U("Datei geschlossen..."), status());
    EXPECT_TRUE(closeframe());
}

TEST_F(DocTest, EveryKindOfEditMarksChangedButLoadingAndNoDocumentDoNot) {
    makeframe();
    // Without a document the editor's text is nobody's document.
    type("frei\n");
    EXPECT_EQ(0, frm->changed);
    // Drops the loose text. Since changed stayed 0, no question comes up.
    frm->close_file();

    const std::string path = dir + "/a.prog";
    spit(path, progfile(1, "ABC\nDEF\n"));
    frm->file_open(path.c_str());
    ASSERT_EQ(FileOpen, frm->filetyp);
    EXPECT_EQ(0, frm->changed);

    struct Edit {
        const char* what;
        std::function<void(EditorCtrl*)> run;
    };
    // The edits build on each other: "ABC\nDEF\n" becomes "BC\nDEF\n", then "xy\nDEF\n", then
    // "xQy\nDEF\n". The mark is reset before each one, so every kind of edit has to set it by
    // itself.
    const Edit edits[] = {
        {"delete", [](EditorCtrl* t) { t->Remove(0, 1); }},
        {"replace", [](EditorCtrl* t) { t->Replace(0, 2, "xy"); }},
        {"paste-like insert",
         [](EditorCtrl* t) {
             t->SetInsertionPoint(1);
             t->WriteText("Q");
         }},
    };
    for (const Edit& e : edits) {
        frm->changed = 0;
        e.run(frm->txt_edit);
        pump(1);
        EXPECT_EQ(1, frm->changed) << e.what;
    }

    // Enter: the text-enter event marks the document and reports it.
    frm->changed = 0;
    frm->setstatus("");
    // The event is made by hand and given straight to the handler, so no line feed enters the
    // text. The mark can therefore only come from the text-enter handler and not from a text
    // change.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_TXT_EDIT);
    enter.SetEventObject(frm->txt_edit);
    frm->txt_edit->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(1, frm->changed);
    EXPECT_EQ(U("Datei gändert..."), status());

    // Opening the next file (answering No) loads its text without marking it.
    const std::string path2 = dir + "/b.uprog";
    spit(path2, progfile(2, "SUB\n"));
    wxTEST_DIALOG(frm->file_open(path2.c_str()),
                  wxExpectModal<wxMessageDialog>(wxNO).Describe("save question"));
    EXPECT_EQ(0, frm->changed);
    EXPECT_EQ(2, frm->typ);
    EXPECT_EQ("SUB\n", frm->txt_edit->GetValue());
}

TEST_F(DocTest, CloseQuestionYesNoCancel) {
    makeframe();
    const std::string path = dir + "/q.prog";
    const std::string original = progfile(1, "A\n");

    // A result of 0 means the document stayed open and 1 means it was closed. Only Yes may change
    // the file, from "A\n" to "A\nB".
    struct Case {
        int answer;
        int result;
        bool open_after;
        std::string file_after;
    };
    const Case cases[] = {
        {wxCANCEL, 0, true, original},
        {wxNO, 1, false, original},
        {wxYES, 1, false, progfile(1, "A\nB")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each round starts from the same file, because the Yes case leaves a changed one behind.
        spit(path, original);
        frm->file_open(path.c_str());
        type("B");
        // Neither 0 nor 1, so a close_file() that never returned a result cannot pass for one of
        // the two.
        int r = -1;
        wxTEST_DIALOG(r = frm->close_file(),
                      wxExpectModal<wxMessageDialog>(c.answer).Describe("Datei wurde verändert"));
        EXPECT_EQ(c.result, r);
        EXPECT_EQ(c.file_after, slurp(path));
        if (c.open_after) {
            expect_open(__LINE__, FileOpen, path, "q.prog", 1);
            EXPECT_EQ("A\nB", frm->txt_edit->GetValue());
            // After Cancel the changed document is still open. It is thrown away here, or the next
            // round's file_open would bring up an unexpected question.
            wxTEST_DIALOG(frm->close_file(), wxExpectModal<wxMessageDialog>(wxNO));
        } else {
            expect_closed(__LINE__);
        }
    }

    // A changed document whose text was emptied closes without a question.
    frm->file_open(path.c_str());
    // The document counts as changed, yet close_file() returns 1 with no dialog, so the question
    // depends on the text being non-empty as well as on the mark.
    frm->txt_edit->Clear();
    pump(1);
    EXPECT_EQ(1, frm->changed);
    EXPECT_EQ(1, frm->close_file());
    expect_closed(__LINE__);
}

TEST_F(DocTest, ReopeningTheSameFileAfterSavingShowsWhatWasSaved) {
    makeframe();
    const std::string path = dir + "/r.prog";
    spit(path, progfile(1, "A\n"));
    frm->file_open(path.c_str());
    type("B");
    // The save has to happen before the new text is taken over. Had the file's content been read
    // for good before the question, the editor would show the old "A\n". The text comes back as
    // "A\nB\n" because loading completes a last line that has no line feed.
    wxTEST_DIALOG(frm->file_open(path.c_str()),
                  wxExpectModal<wxMessageDialog>(wxYES).Describe("Datei wurde verändert"));
    EXPECT_EQ(progfile(1, "A\nB"), slurp(path));
    EXPECT_EQ("A\nB\n", frm->txt_edit->GetValue());
    expect_open(__LINE__, FileOpen, path, "r.prog", 0);
}

TEST_F(DocTest, YesButNotSavedKeepsTheDocumentAndStopsTheEnd) {
    copy_templates();
    makeframe();
    // A new document: Yes leads to the save dialog; cancelling it keeps everything.
    send(frm, 1084);
    type("G0");
    int r = -1;
    // Dialogs are expected in the order they appear: the question first, then the file dialog that
    // a document without a path needs. Cancelling the second one must make close_file() return 0,
    // as if the question itself had been cancelled.
    wxTEST_DIALOG(r = frm->close_file(), wxExpectModal<wxMessageDialog>(wxYES),
                  wxExpectModal<wxFileDialog>(wxEmptyString, wxID_CANCEL));
    EXPECT_EQ(0, r);
    expect_open(__LINE__, FileOpen, "", "new.prog", 1);

    // A disk file whose folder vanished: the save fails, the document stays, the program stays.
    ::mkdir((dir + "/sub").c_str(), 0700);
    const std::string path = dir + "/sub/w.prog";
    spit(path, progfile(1, "W\n"));
    // The new document from above is still open and changed, so opening the disk file asks first;
    // No discards it.
    wxTEST_DIALOG(frm->file_open(path.c_str()), wxExpectModal<wxMessageDialog>(wxNO));
    type("X");
    ::unlink(path.c_str());
    ::rmdir((dir + "/sub").c_str());
    wxTEST_DIALOG(closeframe(), wxExpectModal<wxMessageDialog>(wxYES).Describe("Datei wurde verändert"),
                  wxExpectModal<wxMessageDialog>(wxOK).Describe(
                      "Datei konnte nicht gespeichert werden da die Datei nicht geöffnet werden konnte!"));
    ASSERT_NE(nullptr, frm);
    expect_open(__LINE__, FileOpen, path, "w.prog", 1);
    // A refused close must stop before the window settings are written, so the width is not in the
    // configuration yet.
    EXPECT_FALSE(hasconfig("Width"));
    EXPECT_FALSE(exists(path));
}

TEST_F(DocTest, UnchangedDocumentSavesByteForByteIncludingHighBytes) {
    makeframe();
    // Every byte value a text may hold (no zero, no line-feed-less end), a ':' not followed by a
    // marker byte, and a header with bytes >= 0x80 and a ':' 0x1A-free tail.
    std::string text;
    // Zero is left out. The colon 0x3A is followed by 0x3B and the byte 0x1A comes after 0x19, so
    // the pair ":" 0x1A that ends a text does not occur inside it. The line feeds after 32, 64 and
    // so on up to 224 split the bytes into shorter lines.
    for (int b = 1; b < 256; ++b) {
        if (b == '\r') continue;  // the editor keeps line breaks as single line feeds
        text += static_cast<char>(b);
        if (b % 32 == 0) text += '\n';
    }
    text += "\n";
    for (char t : {char(1), char(2)}) {
        SCOPED_TRACE(int(t));
        std::string h = header(t);
        h[0] = static_cast<char>(0xFF);
        h[5] = static_cast<char>(0xE4);
        h[30] = static_cast<char>(0x80);
        std::vector<unsigned char> v = zov::build_program_file(h.data(), static_cast<int>(h.size()), t, text);
        const std::string bytes(v.begin(), v.end());
        const std::string path = dir + (t == 1 ? "/hoch.prog" : "/hoch.uprog");
        spit(path, bytes);
        frm->file_open(path.c_str());
        ASSERT_EQ(FileOpen, frm->filetyp);
        EXPECT_EQ(0, frm->changed);
        // Compares the bytes after the way into the editor and back. This finds a wrong character
        // conversion even before the file is written.
        EXPECT_EQ(text, Project2Frm::tobytes(frm->txt_edit->GetValue()));
        send(frm, 1015);
        EXPECT_EQ(bytes, slurp(path));
        EXPECT_EQ(0, frm->changed);
    }
}

TEST_F(DocTest, TextWithoutLastLineFeedIsSavedWithIt) {
    makeframe();
    const std::string path = dir + "/ohne.prog";
    std::string h = header(1);
    // The file is put together by hand so that its text ends without a line feed. Header 53 plus 7
    // bytes of text and end mark make 60, and 128 - 60 = 68 blanks fill the block to 128 bytes.
    spit(path, h + "N1\nN2:\x1a" + std::string(128 - (53 + 7) % 128, ' '));
    frm->file_open(path.c_str());
    EXPECT_EQ("N1\nN2\n", frm->txt_edit->GetValue());
    // The document is unchanged, but the command still writes the file, which now contains the
    // line feed that loading added.
    send(frm, 1015);
    EXPECT_EQ(progfile(1, "N1\nN2\n"), slurp(path));
}

TEST_F(DocTest, TypeFromNameAsksForOtherEndings) {
    makeframe();
    struct Case {
        const char* name;
        int answer;  // 0: no question
        char typ;
    };
    // The endings are case-sensitive, so "C.PROG" asks although "a.prog" does not. "fprog" shows
    // that the dot is not needed. "b.uprog" also ends in "prog" but must give type 2, so the
    // longer ending has to win.
    const Case cases[] = {
        {"a.prog", 0, 1},     {"b.uprog", 0, 2},   {"C.PROG", wxYES, 1},
        {"D.UPROG", wxNO, 2}, {"e.txt", wxYES, 1}, {"fprog", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        // The file is built for the expected type, so the text check also covers the choice of
        // type: a wrong one would cut the header at 21 instead of 53 bytes and "T\n" would not
        // come out.
        spit(path, progfile(c.typ, "T\n"));
        if (c.answer) {
            wxTEST_DIALOG(frm->file_open(path.c_str()),
                          wxExpectModal<wxMessageDialog>(c.answer).Describe("Ist dies ein Programm?"));
        } else {
            frm->file_open(path.c_str());
        }
        EXPECT_EQ(c.typ, frm->typ);
        EXPECT_EQ("T\n", frm->txt_edit->GetValue());
        expect_open(__LINE__, FileOpen, path, c.name, 0);
    }
}

TEST_F(DocTest, OpeningAnotherFileWithUnsavedChangesAndCancel) {
    makeframe();
    const std::string a = dir + "/a.prog", b = dir + "/b.prog";
    spit(a, progfile(1, "AAA\n"));
    spit(b, progfile(1, "BBB\n"));
    frm->file_open(a.c_str());
    type("!");
    // Sets up by hand what opening a record from the tree leaves behind: a remembered, bold item.
    // Cancel must keep it; a real change of document must clear it.
    frm->last_treeview = frm->hd;
    frm->filetree->SetItemBold(frm->hd, true);

    // The file is chosen first and the question about unsaved changes follows, so Cancel at the
    // question also drops the chosen file.
    wxTEST_DIALOG(send(frm, 1013), wxExpectModal<wxFileDialog>(wxString(b)),
                  wxExpectModal<wxMessageDialog>(wxCANCEL).Describe("Datei wurde verändert"));
    expect_open(__LINE__, FileOpen, a, "a.prog", 1);
    EXPECT_EQ("AAA\n!", frm->txt_edit->GetValue());
    EXPECT_TRUE(frm->filetree->IsBold(frm->hd));

    // A file that cannot be read leaves the document as it was, without a question.
    wxTEST_DIALOG(frm->file_open((dir + "/fehlt.prog").c_str()),
                  wxExpectModal<wxMessageDialog>(wxOK).Describe("Datei konnte nicht geöffnet werden!"));
    expect_open(__LINE__, FileOpen, a, "a.prog", 1);

    // Answering No opens the other file and unbolds the tree item.
    wxTEST_DIALOG(frm->file_open(b.c_str()), wxExpectModal<wxMessageDialog>(wxNO));
    expect_open(__LINE__, FileOpen, b, "b.prog", 0);
    EXPECT_FALSE(frm->filetree->IsBold(frm->hd));
    EXPECT_FALSE(frm->last_treeview.IsOk());
    EXPECT_EQ(progfile(1, "AAA\n"), slurp(a));
}

TEST_F(DocTest, NewDocumentsFromTemplates) {
    copy_templates();
    makeframe();
    struct Case {
        int id;
        int question;  // answer to "Soll ein Programm erstellt werden?", 0: none
        const char* dateiname;
        char typ;
    };
    const Case cases[] = {
        {1084, 0, "new.prog", 1},
        {1083, 0, "new.uprog", 2},
        {1018, wxYES, "new.prog", 1},
        {1018, wxNO, "new.uprog", 2},
    };
    for (const Case& c : cases) {
        // Command 1018 runs twice, so the answer is added to tell the two rounds apart; command
        // 1084 without a question shows as 10840.
        SCOPED_TRACE(c.id * 10 + c.question);
        frm->close_file();
        if (c.question) {
            wxTEST_DIALOG(
                send(frm, c.id),
                wxExpectModal<wxMessageDialog>(c.question).Describe("Soll ein Programm erstellt werden?"));
        } else {
            send(frm, c.id);
        }
        // The path stays empty although the template's name is shown, which makes the first save
        // ask for a name instead of writing over the template.
        expect_open(__LINE__, FileOpen, "", c.dateiname, 0);
        EXPECT_EQ(c.typ, frm->typ);
        EXPECT_EQ(U("neue Datei..."), status());
        EXPECT_EQ("\n", frm->txt_edit->GetValue());
    }

    // The first save asks for a name and proposes the template's; the next one writes directly.
    frm->close_file();
    send(frm, 1084);
    type("N10 G0");
    wxString proposed;
    const std::string path = dir + "/mein.prog";
    wxTEST_DIALOG(send(frm, 1015), FileDialogAnswer(wxString(path), &proposed));
    EXPECT_EQ("new.prog", proposed);
    expect_open(__LINE__, FileOpen, path, "mein.prog", 0);
    const std::string tmpl = slurp(dir + "/new.prog");
    // The first 53 bytes of the template are the expected header, so the save must carry the
    // header over unchanged. The template's text is a single line feed, and typing behind it gives
    // "\nN10 G0".
    std::vector<unsigned char> want = zov::build_program_file(tmpl.data(), 53, 1, "\nN10 G0");
    EXPECT_EQ(std::string(want.begin(), want.end()), slurp(path));
    type("X");
    send(frm, 1015);  // no dialog expected
    EXPECT_EQ(0, frm->changed);
    EXPECT_EQ(tmpl, slurp(dir + "/new.prog"));  // the template itself is never written
}

TEST_F(DocTest, MissingTemplateChangesNothing) {
    setconfig("NewProgramm", wxString(dir + "/vorlagen/p.prog"));
    setconfig("NewUProgramm", wxString(dir + "/vorlagen/u.uprog"));
    makeframe();
    const std::string path = dir + "/x.prog";
    spit(path, progfile(1, "X\n"));
    frm->file_open(path.c_str());
    type("1");
    frm->setstatus("vorher");
    // The document has unsaved changes, yet only the error message is expected: the template is
    // read before the save question, so a missing one never puts the current text at risk.
    for (int id : {1084, 1083}) {
        wxTEST_DIALOG(send(frm, id),
                      wxExpectModal<wxMessageDialog>(wxOK).Describe("Datei konnte nicht geöffnet werden!"));
        expect_open(__LINE__, FileOpen, path, "x.prog", 1);
        EXPECT_EQ("X\n1", frm->txt_edit->GetValue());
        EXPECT_EQ("vorher", status());
    }
    // The configured template is used once it exists.
    ::mkdir((dir + "/vorlagen").c_str(), 0700);
    spit(dir + "/vorlagen/u.uprog", progfile(2, "U\n"));
    // Now the template can be read, so the question about the unsaved "1" comes up before the
    // document is replaced.
    wxTEST_DIALOG(send(frm, 1083), wxExpectModal<wxMessageDialog>(wxNO));
    expect_open(__LINE__, FileOpen, "", "u.uprog", 0);
    EXPECT_EQ("U\n", frm->txt_edit->GetValue());
}

TEST_F(DocTest, SavingAnHdRecordTwiceThenSaveAsMakesItADiskFile) {
    makeframe();
    open_hd_record("HDTEIL", storerecord(1, "ALT\n"));
    expect_open(__LINE__, FileHD, "prj:hdprj/HDTEIL", "HDTEIL", 0);

    const wxString reported = U("Datei gespeichert unter \"prj:hdprj/HDTEIL\"");
    type("1");
    send(frm, 1015);
    EXPECT_EQ(reported, status());
    EXPECT_EQ(storerecord(1, "ALT\n1"), hd_record("HDTEIL"));
    EXPECT_EQ(storerecord(1, "ALT\n1"), hd_record_on_disk("HDTEIL"));
    expect_open(__LINE__, FileHD, "prj:hdprj/HDTEIL", "HDTEIL", 0);

    type("2");
    // Clears the first save's message; without this the second check would pass even if nothing
    // was reported.
    frm->setstatus("");
    send(frm, 1015);
    EXPECT_EQ(reported, status());
    EXPECT_EQ(storerecord(1, "ALT\n12"), hd_record_on_disk("HDTEIL"));
    // Saving twice has to replace the record. A second entry under the same name would make this
    // 2.
    EXPECT_EQ(1, frm->hdprj->getDatenanz());

    // Save as: the document becomes a disk file; later saves leave the record alone.
    frm->last_treeview = frm->hd;
    frm->filetree->SetItemBold(frm->hd, true);
    type("3");
    const std::string path = dir + "/von_hd.prog";
    wxString proposed;
    // The save dialog proposes the record's name. From here the document is a disk file, so its
    // bytes are compared with progfile() while the record keeps the text of its last save,
    // "ALT\n12".
    wxTEST_DIALOG(send(frm, 1016), FileDialogAnswer(wxString(path), &proposed));
    EXPECT_EQ("HDTEIL", proposed);
    expect_open(__LINE__, FileOpen, path, "von_hd.prog", 0);
    EXPECT_EQ(progfile(1, "ALT\n123"), slurp(path));
    EXPECT_FALSE(frm->filetree->IsBold(frm->hd));
    type("4");
    send(frm, 1015);
    EXPECT_EQ(progfile(1, "ALT\n1234"), slurp(path));
    EXPECT_EQ(storerecord(1, "ALT\n12"), hd_record_on_disk("HDTEIL"));
    EXPECT_EQ(storerecord(1, "ALT\n12"), hd_record("HDTEIL"));
}

// The same paths end to end: records opened from the tree of stores.
TEST_F(DocTest, RecordsOpenedFromTheTreeSaveIntoTheirStoreOrUnderAName) {
    makeframe();
    // show_files puts the records into the tree, and after that each entry's id holds its tree
    // item as a number, which is turned back into a wxTreeItemId here. A name that is not found
    // gives an invalid item, which the callers check with IsOk().
    auto item_of = [&](Projekt_files* store, wxTreeItemId branch, const char* name) {
        store->show_files(frm->filetree, branch);
        for (int i = 0; i < store->getDatenanz(); ++i)
            if (std::strcmp(store->daten[i].name, name) == 0)
                return wxTreeItemId(reinterpret_cast<void*>(static_cast<wxIntPtr>(store->daten[i].id)));
        return wxTreeItemId();
    };

    const std::string rec = storerecord(1, "HD\n");
    frm->hdprj->addfile("ZWEIMAL", rec.data(), static_cast<int>(rec.size()), 1, 0);
    ASSERT_EQ(1, frm->hdprj->save_as(NULL));
    wxTreeItemId item = item_of(frm->hdprj, frm->hd, "ZWEIMAL");
    ASSERT_TRUE(item.IsOk());
    frm->load_from_prj(frm->hdprj, item);
    expect_open(__LINE__, FileHD, "prj:hdprj/ZWEIMAL", "ZWEIMAL", 0);
    EXPECT_EQ("HD\n", frm->txt_edit->GetValue());
    EXPECT_TRUE(frm->filetree->IsBold(item));

    // Two rounds, because the first save must leave the document tied to its record; otherwise the
    // second would ask for a name or miss the store.
    for (const char* more : {"a", "b"}) {
        type(more);
        send(frm, 1015);
        EXPECT_EQ(U("Datei gespeichert unter \"prj:hdprj/ZWEIMAL\""), status());
        EXPECT_EQ(0, frm->changed);
    }
    EXPECT_EQ(storerecord(1, "HD\nab"), hd_record_on_disk("ZWEIMAL"));

    const std::string path = dir + "/zweimal.prog";
    type("c");
    wxTEST_DIALOG(send(frm, 1016), wxExpectModal<wxFileDialog>(wxString(path)));
    expect_open(__LINE__, FileOpen, path, "zweimal.prog", 0);
    EXPECT_EQ(progfile(1, "HD\nabc"), slurp(path));
    EXPECT_EQ(storerecord(1, "HD\nab"), hd_record_on_disk("ZWEIMAL"));

    // A floppy record has no file name: the save command asks for one, proposing its name.
    const std::string urec = storerecord(2, "FL\n");
    // The record is only added in memory and this store is not written, since loading from the
    // tree works on the store object.
    frm->flpprj->addfile("VONDISK", urec.data(), static_cast<int>(urec.size()), 2, 0);
    wxTreeItemId fitem = item_of(frm->flpprj, frm->floppy, "VONDISK");
    ASSERT_TRUE(fitem.IsOk());
    frm->load_from_prj(frm->flpprj, fitem);
    expect_open(__LINE__, FileFloppy, "", "VONDISK", 0);
    const std::string upath = dir + "/vondisk.uprog";
    wxString proposed;
    wxTEST_DIALOG(send(frm, 1015), FileDialogAnswer(wxString(upath), &proposed));
    EXPECT_EQ("VONDISK", proposed);
    expect_open(__LINE__, FileOpen, upath, "vondisk.uprog", 0);
    // The type 2 of the record has to survive the move to disk, so the file is expected with the
    // 21-byte header.
    EXPECT_EQ(progfile(2, "FL\n"), slurp(upath));
}

TEST_F(DocTest, FailedSaveIntoAStoreIsAFailure) {
    makeframe();
    open_hd_record("HDTEIL", storerecord(1, "ALT\n"));
    type("1");
    frm->setstatus("vorher");
    const std::string good = frm->hdprj->filename;
    // Points the store at a folder that does not exist, so writing it fails. The real path is kept
    // in good and put back later; hd_record_on_disk() uses its own path and still reads the intact
    // container.
    std::snprintf(frm->hdprj->filename, sizeof frm->hdprj->filename, "%s/weg/hd.prj", dir.c_str());
    wxTEST_DIALOG(send(frm, 1015), wxExpectModal<wxMessageDialog>(wxOK).Describe("the store's own message"),
                  wxExpectModal<wxMessageDialog>(wxOK).Describe("Projekt konnte nicht gespeichert werden"));
    EXPECT_EQ("vorher", status());
    EXPECT_EQ(1, frm->changed);
    EXPECT_EQ(storerecord(1, "ALT\n"), hd_record_on_disk("HDTEIL"));

    // Closing with Yes fails the same way: the document stays.
    int r = -1;
    // Three dialogs in a row: the save question, the store's message and the editor's message. The
    // failed save must turn the Yes into a result of 0.
    wxTEST_DIALOG(r = frm->close_file(), wxExpectModal<wxMessageDialog>(wxYES),
                  wxExpectModal<wxMessageDialog>(wxOK), wxExpectModal<wxMessageDialog>(wxOK));
    EXPECT_EQ(0, r);
    expect_open(__LINE__, FileHD, "prj:hdprj/HDTEIL", "HDTEIL", 1);

    // A record that is gone from the store: its message, nothing reported as saved; the
    // store itself is still written as it stands.
    std::snprintf(frm->hdprj->filename, sizeof frm->hdprj->filename, "%s", good.c_str());
    frm->setfilename("prj:hdprj/WEG", "WEG");
    // Removing the container first makes the exists() check below meaningful: the file can only be
    // there again if this save wrote the store.
    ASSERT_EQ(0, std::remove(good.c_str()));
    wxTEST_DIALOG(send(frm, 1015), wxExpectModal<wxMessageDialog>(wxOK).Describe(
                                       "Datei konnte nicht im Projekt gespeichert werden!"));
    EXPECT_EQ("vorher", status());
    EXPECT_EQ(1, frm->changed);
    EXPECT_TRUE(exists(good));

    // Back to the record: the save goes through.
    frm->setfilename("prj:hdprj/HDTEIL", "HDTEIL");
    // The typed "1" was never lost by the failed saves, so it reaches the record now.
    send(frm, 1015);
    EXPECT_EQ(0, frm->changed);
    EXPECT_EQ(storerecord(1, "ALT\n1"), hd_record_on_disk("HDTEIL"));
}

TEST_F(DocTest, DiskFileThatCannotBeWrittenKeepsEverything) {
    makeframe();
    const std::string path = dir + "/d.prog";
    spit(path, progfile(1, "D\n"));
    frm->file_open(path.c_str());
    type("x");
    frm->setstatus("vorher");
    const std::string target = dir + "/nicht/da.prog";
    // The document takes on the new path only after a successful write. After the failure it must
    // still be d.prog, marked as changed, with the old file untouched.
    wxTEST_DIALOG(send(frm, 1016), wxExpectModal<wxFileDialog>(wxString(target)),
                  wxExpectModal<wxMessageDialog>(wxOK).Describe(
                      "Datei konnte nicht gespeichert werden da die Datei nicht geöffnet werden konnte!"));
    expect_open(__LINE__, FileOpen, path, "d.prog", 1);
    EXPECT_EQ("vorher", status());
    EXPECT_EQ(progfile(1, "D\n"), slurp(path));
}

TEST_F(DocTest, CommandLineFileOpensAtStartAndIsTraced) {
    const std::string path = dir + "/start.prog";
    spit(path, progfile(1, "START\n"));
    spit(dir + "/rel.uprog", progfile(2, "REL\n"));
    const int argc_before = wxTheApp->argc;
    struct Case {
        std::string arg;
        std::string dateiname;
        std::string text;
    };
    // The second case is a bare file name. It has to be found in the test directory and kept as
    // given, so filename is expected to be "rel.uprog" and not a full path.
    const Case cases[] = {{path, "start.prog", "START\n"}, {"rel.uprog", "rel.uprog", "REL\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        char prog[] = "zovfloppy";
        std::vector<char> arg(c.arg.begin(), c.arg.end());
        // The argument is used as a C string, so it needs its closing zero, and a writable buffer
        // because argv takes char*.
        arg.push_back(0);
        char* argv[] = {prog, arg.data(), nullptr};
        wxTheApp->argc = 2;
        wxTheApp->argv.Init(2, argv);
        makeframe();
        // The arguments are put back as soon as the frame exists, because wxTheApp outlives this
        // test and a later frame would otherwise open the file again.
        wxTheApp->argc = argc_before;
        wxTheApp->argv.Init(1, argv);
        expect_open(__LINE__, FileOpen, c.arg, c.dateiname, 0);
        EXPECT_EQ(c.text, frm->txt_edit->GetValue());
        EXPECT_TRUE(closeframe());
        // file_open's own line carries the path exactly as given.
        const std::string log = slurp(dir + "/access.log");
        bool found = false;
        size_t p = 0;
        // Each mention of the source file is followed to the end of its line, and the rest from
        // the first bracket must be exactly the path in brackets, such as "(rel.uprog)". If the
        // last line has no line feed, e is npos and the next find ends the loop.
        while ((p = log.find("frm_document.cpp:", p)) != std::string::npos) {
            size_t e = log.find('\n', p);
            std::string line = log.substr(p, e - p);
            size_t open = line.find('(');
            if (open != std::string::npos && line.substr(open) == "(" + c.arg + ")") found = true;
            p = e;
        }
        EXPECT_TRUE(found) << log;
    }
}

// Records what the properties dialog shows, enters a comment and presses OK.
struct PropertiesAnswer : public wxExpectModalBase<Filesettings> {
    struct Seen {
        wxString name, path;
        bool name_editable = false, comment_editable = false;
    };
    // The caller owns seen and can use it for several dialogs; each run overwrites the fields of
    // the one before.
    PropertiesAnswer(Seen* seen, const char* comment) : seen(seen), comment(comment) {}
    int OnInvoked(Filesettings* dlg) const override {
        seen->name = dlg->txt_name->GetValue();
        seen->path = dlg->txt_pfad->GetValue();
        seen->name_editable = dlg->txt_name->IsEditable();
        seen->comment_editable = dlg->txt_komment->IsEditable();
        // The comment is set even if the field is read-only, since ChangeValue does not look at
        // that. Whether the user could edit it is shown only by comment_editable, which is read
        // beforehand.
        dlg->txt_komment->ChangeValue(comment);
        wxCommandEvent ok(wxEVT_BUTTON, Filesettings::ID_BT_OK);
        // No modal loop runs under the test hook, so the OK handler is called directly to take
        // over the comment, and the returned wxID_OK stands for the dialog's result.
        dlg->bt_okClick(ok);
        return wxID_OK;
    }
    Seen* seen;
    const char* comment;
};

TEST_F(DocTest, PropertiesShowWhereTheDocumentLivesAndEditTheComment) {
    makeframe();
    const std::string path = dir + "/k.prog";
    spit(path, progfile(1, "K\n"));
    frm->file_open(path.c_str());
    PropertiesAnswer::Seen seen;
    wxTEST_DIALOG(send(frm, 1025), PropertiesAnswer(&seen, "ABC"));
    EXPECT_EQ("k.prog", seen.name);
    EXPECT_EQ(wxString(path), seen.path);
    EXPECT_FALSE(seen.name_editable);
    EXPECT_TRUE(seen.comment_editable);
    // The comment fills bytes 1 to 20 of the header: three letters and 17 blanks make 20, so the
    // old "K" is fully overwritten and the bytes behind it keep their place.
    EXPECT_EQ("ABC" + std::string(17, ' '), std::string(frm->bintemp + 1, 20));
    // A changed comment is an unsaved change: closing would ask.
    EXPECT_EQ(1, frm->changed);
    send(frm, 1015);
    std::string want = progfile(1, "K\n");
    want.replace(1, 20, "ABC" + std::string(17, ' '));
    EXPECT_EQ(want, slurp(path));

    // Store records: the store's path; a floppy record's comment cannot be edited.
    open_hd_record("HDK", storerecord(1, "H\n"));
    wxTEST_DIALOG(send(frm, 1058), PropertiesAnswer(&seen, "X"));
    EXPECT_EQ("prj:hdprj/HDK", seen.path);
    EXPECT_TRUE(seen.name_editable);
    EXPECT_TRUE(seen.comment_editable);
    EXPECT_EQ('X', frm->bintemp[1]);

    // Turns the open HD record into a floppy record by changing its state directly. With an empty
    // filename the path shown has to be built from dateiname, giving "prj:flpprj/FLK".
    frm->filetyp = FileFloppy;
    frm->setfilename("", "FLK");
    wxTEST_DIALOG(send(frm, 1025), PropertiesAnswer(&seen, "X"));
    EXPECT_EQ("prj:flpprj/FLK", seen.path);
    EXPECT_FALSE(seen.comment_editable);
}

// The comment lives in bintemp, which is NULL without a document, so both commands have to return
// before they touch it.
TEST_F(DocTest, PropertiesWithoutDocumentDoNothing) {
    makeframe();
    // No dialog may appear: the fixture fails the test on an unexpected modal dialog.
    send(frm, 1025);
    send(frm, 1058);
    expect_closed(__LINE__);
}

}  // namespace
