// The settings, file properties and about dialogs, through the main window's commands and on
// their own.
#include "tests/support/gui_fixture.h"
#include "app/latin1.h"

#include <algorithm>
#include <cstdlib>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/AboutDLG.h"
#include "editor/AppSettings.h"
#include "editor/Filesettings.h"
#include "editor/highlight.h"
#include "editor/progfile.h"
#include "disk/safety.h"

using namespace guitest;

// Expectations for the program's own dialogs: answer by running a function on the dialog,
// which returns the dialog's result.
#define ZOV_EXPECT_BY_FUNCTION(T)                                                   \
    template <>                                                                     \
    class wxExpectModal<T> : public wxExpectModalBase<T> {                          \
      public:                                                                       \
        explicit wxExpectModal(std::function<int(T*)> act) : act(std::move(act)) {} \
                                                                                    \
      protected:                                                                    \
        int OnInvoked(T* dlg) const override { return act(dlg); }                   \
        std::function<int(T*)> act;                                                 \
    };
// An explicit specialisation must be declared before anything in the file instantiates
// wxExpectModal for the same dialog class, so these three stand ahead of the alias and the tests.
// With them, Answer<AppSettings>(lambda) hands the dialog to the lambda, and the lambda's int
// becomes the result of ShowModal.
ZOV_EXPECT_BY_FUNCTION(AppSettings)
ZOV_EXPECT_BY_FUNCTION(Filesettings)
ZOV_EXPECT_BY_FUNCTION(AboutDLG)

template <class T>
using Answer = wxExpectModal<T>;

namespace {

// Clicks a button of a dialog through its event table.
void click(wxDialog* dlg, int id) {
    // The handler runs inside ProcessEvent, so its effects, including any nested dialog it opens,
    // are complete when click returns. The event table matches on the id. Nobody looks at the
    // result of ProcessEvent, so an id without a handler passes silently here and shows only in
    // the caller's expectations.
    wxCommandEvent ev(wxEVT_BUTTON, id);
    ev.SetEventObject(dlg->FindWindow(id));
    dlg->GetEventHandler()->ProcessEvent(ev);
}

// One differing attribute is enough for false. The control tables compare the result with their
// own flag, so a control listed with false must differ from plain Arial 8, not merely be left
// unchecked.
bool isarial8(wxWindow* w) {
    const wxFont f = w->GetFont();
    return f.GetFaceName() == "Arial" && f.GetPointSize() == 8 && f.GetWeight() == wxFONTWEIGHT_NORMAL &&
           f.GetStyle() == wxFONTSTYLE_NORMAL;
}

// ---------------------------------------------------------------- settings dialog

class SettingsTest : public GuiTest {
  protected:
    // Runs the settings command; `act` works on the dialog and returns its result.
    void settingsdialog(std::function<int(AppSettings*)> act) {
        // The expectation answers the dialog in place of its modal loop, and what `act` returns is
        // what the command sees as the dialog's result. Tests therefore have two routes: return
        // wxID_OK directly, which skips the dialog's OK handler, or click a button and return the
        // code it left. A command that shows no dialog fails the test.
        wxTEST_DIALOG(send(frm, ID_MNU_EINSTELLUNGEN_1072), Answer<AppSettings>(std::move(act)));
    }
    // The keys that must be absent before the first OK and after each way of cancelling. Keys for
    // the disk, machine and language settings are not in this list; their tests check them by
    // name.
    const char* keys[5] = {"SyntaxHighlighter", "Log", "NewProgramm", "NewUProgramm", "Path"};
};

TEST_F(SettingsTest, ControlsIdsLabelsAndFonts) {
    makeframe();
    // The dialog is built but never shown. The constructor alone has to create the controls and
    // place them, which is enough to read ids, labels, positions and fonts.
    AppSettings dlg(frm);
    EXPECT_EQ("Einstellungen", dlg.GetTitle());
    EXPECT_EQ(wxSize(627, 553), dlg.GetSize());  // the group "Maschine" on the right
    struct Ctl {
        wxWindow* w;
        int id;
        const char* label;  // nullptr: a text field
        int x, y;
        bool arial;
    };
    // For the "..." buttons x and y are a nominal corner, from which the loop derives the right
    // edge and the centre. For the other controls they are the exact position.
    const Ctl ctls[] = {
        {dlg.WxStaticText9, 1035, "Speicherort der Einstellungen:", 15, 299, true},
        {dlg.WxStaticText8, 1034, "z.B. %UserProfile%", 15, 341, true},
        {dlg.txt_log, 1032, nullptr, 15, 317, true},
        {dlg.bt_log, 1033, "...", 277, 316, false},
        {dlg.WxStaticText7, 1030, "Mithilfe des Logs können Fehler gefunden werden.", 15, 278, true},
        {dlg.cb_log, 1029, "Log erstellen", 15, 258, true},
        {dlg.WxStaticBox3, 1028, "Allgemein", 8, 240, true},
        {dlg.WxStaticText6, 1027, "der Code besser gelesen werden kann.", 15, 60, true},
        {dlg.WxStaticText5, 1026, "dies ist ein Normales Progamm oder Unterprogramm.", 15, 119, true},
        {dlg.bt_cancel, 1025, "Abbrechen", 192, 484, true},
        {dlg.bt_ok, 1024, "OK", 8, 485, true},
        {dlg.WxStaticBox4, 1038, "Diskette", 8, 365, true},
        {dlg.cb_verify, 1039, "Nach dem Schreiben prüfen", 15, 383, true},
        {dlg.cb_large, 1043, "Große Programme schreiben (über 18432 Bytes)", 15, 405, true},
        {dlg.WxStaticText10, 1040, "Ordner für Sicherungen:", 15, 427, true},
        {dlg.txt_safety, 1041, nullptr, 15, 445, true},
        {dlg.bt_safety, 1042, "...", 277, 444, false},
        {dlg.txt_uprog, 1023, nullptr, 15, 198, true},
        {dlg.WxStaticText4, 1020, "Programm:", 15, 181, true},
        {dlg.bt_uprog, 1022, "...", 277, 197, false},
        {dlg.bt_prog, 1010, "...", 277, 151, false},
        {dlg.txt_prog, 1009, nullptr, 15, 152, true},
        {dlg.WxStaticText3, 1008, "Programm:", 15, 135, true},
        {dlg.WxStaticText2, 1007, "Zum erstellen neuer Dateien wird eine Vorlage benötigt,", 15, 105, true},
        {dlg.WxStaticBox2, 1006, "Vorlagen", 8, 88, true},
        {dlg.WxStaticText1, 1005, "Der Syntax Highlighter hebt Schlüsselwörter hervor, damit", 15, 46, true},
        {dlg.cb_syntax, 1004, "Syntax Highlighter aktivieren", 15, 22, true},
        {dlg.WxStaticBox1, 1003, "Editor", 7, 8, true},
    };
    for (const Ctl& c : ctls) {
        SCOPED_TRACE(c.id);
        // This has to be an ASSERT: the next lines dereference the pointer, and a missing control
        // should end the test with its id in the trace instead of crashing.
        ASSERT_TRUE(c.w != NULL);
        EXPECT_EQ(c.id, c.w->GetId());
        EXPECT_EQ(&dlg, c.w->GetParent());
        if (c.label) EXPECT_EQ(U(c.label), c.w->GetLabel());
        if (c.label && std::string(c.label) == "...") {
            // The "..." buttons have at least the room their text needs: they keep their right
            // edge and their vertical centre, and their field ends before them.
            const wxRect r = c.w->GetRect();
            EXPECT_GE(r.width, std::max(23, c.w->GetBestSize().x));
            // The nominal width is 23, so bt_log at x 277 must end at 300. If its text needs 30
            // pixels, the button starts at 270 and still ends at 300. For the vertical centre, y
            // 316 gives 328, with one pixel allowed for the halving of an odd height.
            EXPECT_EQ(c.x + 23, r.x + r.width);
            EXPECT_LE(std::abs((c.y + 12) - (r.y + r.height / 2)), 1);
        } else {
            EXPECT_EQ(wxPoint(c.x, c.y), c.w->GetPosition());
        }
        EXPECT_EQ(c.arial, isarial8(c.w));
    }
    // GetRight is the last pixel inside the rectangle, so "less than" lets the field touch its
    // button but never share a pixel column with it. This matters because a button with a wide
    // text grows to the left, towards the field.
    for (std::pair<wxTextCtrl*, wxButton*> p :
         {std::make_pair(dlg.txt_prog, dlg.bt_prog), std::make_pair(dlg.txt_uprog, dlg.bt_uprog),
          std::make_pair(dlg.txt_log, dlg.bt_log), std::make_pair(dlg.txt_safety, dlg.bt_safety)})
        EXPECT_LT(p.first->GetRect().GetRight(), p.second->GetRect().GetLeft());
}

TEST_F(SettingsTest, OkWithoutChangesWritesAllFiveWithTheDialogsDefaults) {
    makeframe();
    // The configuration must start without these keys; otherwise finding them later would not
    // prove that OK wrote them.
    for (const char* k : keys) ASSERT_FALSE(hasconfig(k)) << k;
    settingsdialog([](AppSettings* d) {
        EXPECT_FALSE(d->cb_syntax->GetValue());
        EXPECT_FALSE(d->cb_log->GetValue());  // the running program logs, the dialog shows unticked
        EXPECT_EQ("new.prog", d->txt_prog->GetValue());
        EXPECT_EQ("new.uprog", d->txt_uprog->GetValue());
        EXPECT_EQ("", d->txt_log->GetValue());
        EXPECT_TRUE(d->cb_verify->GetValue());  // reading back is on by default
        EXPECT_EQ(wxString::FromUTF8(zov::default_safety_dir().c_str()), d->txt_safety->GetValue());
        // The OK handler decides the outcome: the lambda passes on the return code it left, so a
        // refused OK would not reach the command as wxID_OK.
        click(d, AppSettings::ID_BT_OK);
        return d->GetReturnCode();
    });
    // The fallback -1 is a value the dialog does not store, so a missing key cannot be mistaken
    // for a stored 0 or 1. The "?" used for the text keys serves the same purpose and also
    // separates an absent key from an empty text.
    EXPECT_EQ(1, readconfig("Verify", -1L));
    EXPECT_FALSE(hasconfig("Sicherungen"));  // the default folder follows the user's data folder
    // Flushed at once, while the program runs.
    EXPECT_EQ(0, readconfig("SyntaxHighlighter", -1L));
    EXPECT_EQ(0, readconfig("Log", -1L));
    EXPECT_EQ("new.prog", readconfig("NewProgramm", "?"));
    EXPECT_EQ("new.uprog", readconfig("NewUProgramm", "?"));
    EXPECT_TRUE(hasconfig("Path"));
    EXPECT_EQ("", readconfig("Path", "?"));
}

TEST_F(SettingsTest, StoredValuesShownAndOnlyExactlyOneTicks) {
    // Only 1 counts as switched on. The stored 2 leaves the highlighter off in the main window and
    // the box unticked, and the OK below then replaces the 2 with 0. The log's 1 comes through as
    // 1.
    setconfig("SyntaxHighlighter", 2L);
    setconfig("Log", 1L);
    setconfig("NewProgramm", U("/vorlagen/prög.prog"));
    setconfig("NewUProgramm", "/vorlagen/u.uprog");
    const std::string daten = dir + "/daten";
    ::mkdir(daten.c_str(), 0700);
    setconfig("Path", wxString(daten));
    makeframe();
    EXPECT_EQ(0, frm->highlighter->activated);
    settingsdialog([&](AppSettings* d) {
        EXPECT_FALSE(d->cb_syntax->GetValue());
        EXPECT_TRUE(d->cb_log->GetValue());
        EXPECT_EQ(0, d->getSyntax());
        EXPECT_EQ(1, d->getLog());
        EXPECT_EQ(U("/vorlagen/prög.prog"), d->getProgpath());
        EXPECT_EQ("/vorlagen/u.uprog", d->getUprogpath());
        EXPECT_EQ(wxString(daten), d->getPath());
        // No button is clicked here. The keys are still rewritten afterwards, which shows that the
        // command itself reads the dialog's getters and stores them once the result is wxID_OK.
        return wxID_OK;
    });
    EXPECT_EQ(0, readconfig("SyntaxHighlighter", -1L));
    EXPECT_EQ(1, readconfig("Log", -1L));
    EXPECT_EQ(U("/vorlagen/prög.prog"), readconfig("NewProgramm", "?"));
    EXPECT_EQ(wxString(daten), readconfig("Path", "?"));
}

// The machine's rapid rate and travel limits: shown, checked on OK, stored, used by the preview.
TEST_F(SettingsTest, MachineRapidRateAndTravelLimits) {
    makeframe();
    // The travel fields are indexed 0, 1 and 2 for the keys VerfahrwegX, VerfahrwegY and
    // VerfahrwegZ. They start empty, while the rapid rate starts with a default of 5000.
    settingsdialog([](AppSettings* d) {
        EXPECT_EQ("5000", d->txt_rapid->GetValue());
        for (wxTextCtrl* t : d->txt_travel) EXPECT_EQ("", t->GetValue());
        // A value that is no number is refused with a message; the dialog stays open.
        d->txt_rapid->SetValue("schnell");
        // This expectation is nested in the one for the settings dialog: it covers only the
        // message box raised by the click, and the outer dialog stays usable for the next attempt.
        // If OK accepted the text without a message, the inner expectation would fail.
        wxTEST_DIALOG(click(d, AppSettings::ID_BT_OK),
                      wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Eilgang refused"));
        EXPECT_FALSE(d->IsModal() && d->GetReturnCode() == wxID_OK);
        d->txt_rapid->SetValue("12000");
        d->txt_travel[0]->SetValue("-250..250");
        // The first half of the range is a number and the second is not, so the check has to read
        // both ends. The rapid rate and X are valid by now, which leaves Z as the reason for the
        // message.
        d->txt_travel[2]->SetValue("0..abc");
        wxTEST_DIALOG(click(d, AppSettings::ID_BT_OK),
                      wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Verfahrweg Z refused"));
        // A single number is accepted as well as a range. Both forms are stored as typed:
        // "-250..250" for X and "-400" for Z.
        d->txt_travel[2]->SetValue("-400");
        click(d, AppSettings::ID_BT_OK);
        return d->GetReturnCode();
    });
    EXPECT_EQ("12000", readconfig("Eilgang", "?"));
    EXPECT_EQ("-250..250", readconfig("VerfahrwegX", "?"));
    // An empty field is represented by an absent key, not by an empty value. Y was never filled
    // in, and X loses its key again below when its field is emptied.
    EXPECT_FALSE(hasconfig("VerfahrwegY"));
    EXPECT_EQ("-400", readconfig("VerfahrwegZ", "?"));
    settingsdialog([](AppSettings* d) {
        EXPECT_EQ("12000", d->txt_rapid->GetValue());
        EXPECT_EQ("-250..250", d->txt_travel[0]->GetValue());
        d->txt_travel[0]->SetValue("");
        click(d, AppSettings::ID_BT_OK);
        return d->GetReturnCode();
    });
    EXPECT_FALSE(hasconfig("VerfahrwegX"));
}

// "Sprache": German until English is chosen; the choice is stored for the next start and the
// running program keeps its language (the toolkit's stock texts stay German).
TEST_F(SettingsTest, LanguageIsChosenForTheNextStart) {
    makeframe();
    settingsdialog([](AppSettings* d) {
        EXPECT_EQ(0, d->ch_language->GetSelection());
        EXPECT_EQ("Deutsch", d->ch_language->GetStringSelection());
        // The group lies beside the others and is not cut by the dialog's edge.
        const wxRect r = d->ch_language->GetRect();
        EXPECT_LE(r.GetRight(), d->GetClientSize().x);
        EXPECT_LE(r.GetBottom(), d->GetClientSize().y);
        click(d, AppSettings::ID_BT_OK);
        return d->GetReturnCode();
    });
    EXPECT_FALSE(hasconfig("Sprache"));  // nothing chosen: nothing stored, German stays the default
    settingsdialog([](AppSettings* d) {
        d->ch_language->SetStringSelection("English");
        click(d, AppSettings::ID_BT_OK);
        return d->GetReturnCode();
    });
    EXPECT_EQ("en", readconfig("Sprache", "?"));
    // The new choice is already stored at this point, yet the stock label must still be German.
    // The menu codes are stripped so that a mnemonic mark or an accelerator in the label does not
    // disturb the comparison.
    EXPECT_EQ("Abbrechen", wxStripMenuCodes(wxGetStockLabel(wxID_CANCEL)));
    settingsdialog([](AppSettings* d) {
        EXPECT_EQ("English", d->ch_language->GetStringSelection());
        d->ch_language->SetStringSelection("Deutsch");
        click(d, AppSettings::ID_BT_CANCEL);
        return d->GetReturnCode();
    });
    EXPECT_EQ("en", readconfig("Sprache", "?"));  // Abbrechen keeps it
    settingsdialog([](AppSettings* d) {
        d->ch_language->SetStringSelection("Deutsch");
        click(d, AppSettings::ID_BT_OK);
        return d->GetReturnCode();
    });
    // Going back to German stores "de" and does not remove the key. This differs from the first OK
    // above, where German was merely left selected and nothing was stored.
    EXPECT_EQ("de", readconfig("Sprache", "?"));
}

TEST_F(SettingsTest, CancelAndCloseBoxWriteNothing) {
    makeframe();
    // Three ways out: the Abbrechen button, the close box, and a plain wxID_CANCEL result with no
    // handler of the dialog run. Each pass relies on the one before having written nothing, since
    // the configuration is not reset in between.
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        settingsdialog([how](AppSettings* d) {
            d->setSyntax(1);
            d->setLog(1);
            d->txt_prog->SetValue("x.prog");
            d->txt_log->SetValue("/anders");
            if (how == 0) click(d, AppSettings::ID_BT_CANCEL);
            if (how == 1) d->Close();  // the window's close box
            // The cast is needed because GetReturnCode returns int and a lambda without a declared
            // return type must have the same type in all its return statements.
            if (how == 2) return (int)wxID_CANCEL;
            return d->GetReturnCode();
        });
        for (const char* k : keys) EXPECT_FALSE(hasconfig(k)) << k;
        EXPECT_EQ(0, frm->highlighter->activated);
    }
}

TEST_F(SettingsTest, HighlighterSwitchesAtOnce) {
    makeframe();
    const std::string hdr(53, ' ');
    // The 53 blanks are the header in front of the text of a type 1 program. The editor then holds
    // only "N10 G01", so position 0 is the N, which turns bold when highlighting is on.
    std::vector<unsigned char> v = zov::build_program_file(hdr.data(), 53, 1, "N10 G01\n");
    const std::string path = dir + "/a.prog";
    spit(path, std::string(v.begin(), v.end()));
    frm->file_open(path.c_str());
    ASSERT_EQ(FileOpen, frm->filetyp);
    auto bold_at_0 = [this]() {
        wxTextAttr a;
        frm->txt_edit->GetStyle(0, a);
        // HasFont comes first because a text attribute need not carry a font; without one there is
        // no weight to compare, and the position counts as not bold.
        return a.HasFont() && a.GetFont().GetWeight() == wxFONTWEIGHT_BOLD;
    };
    EXPECT_FALSE(bold_at_0());

    settingsdialog([](AppSettings* d) {
        d->cb_syntax->SetValue(true);
        return wxID_OK;
    });
    EXPECT_EQ(1, frm->highlighter->activated);
    // The text was loaded while highlighting was off, so bold here means that the command restyled
    // the open document and did not wait for the next edit or file.
    EXPECT_TRUE(bold_at_0());
    EXPECT_EQ(1, readconfig("SyntaxHighlighter", -1L));

    settingsdialog([](AppSettings* d) {
        EXPECT_TRUE(d->cb_syntax->GetValue());
        d->cb_syntax->SetValue(false);
        return wxID_OK;
    });
    EXPECT_EQ(0, frm->highlighter->activated);
    EXPECT_EQ(0, readconfig("SyntaxHighlighter", -1L));
    // No further restyling: new text stays unstyled after a pass request.
    frm->txt_edit->ChangeValue("N20 X1\n");
    // A pass is requested explicitly while the highlighter is off. It must leave the fresh text
    // alone, although "N20" also begins with an N.
    frm->highlighter->updateall();
    EXPECT_FALSE(bold_at_0());
}

TEST_F(SettingsTest, LogSettingLeavesTheRunningLogAlone) {
    setconfig("Log", 1L);
    makeframe();
    const std::string log = dir + "/access.log";
    // The log has to exist from the start, because the sizes compared below would say nothing
    // about a file that was never opened.
    ASSERT_TRUE(exists(log));
    settingsdialog([](AppSettings* d) {
        d->cb_log->SetValue(false);
        return wxID_OK;
    });
    EXPECT_EQ(0, readconfig("Log", -1L));
    const size_t before = slurp(log).size();
    // The command serves only to make the program log something. The file must grow even though
    // the stored setting is already 0, so the new value does not stop a log that is running.
    send(frm, ID_MNU_ALLESAUSWAEHLEN_1038);
    EXPECT_GT(slurp(log).size(), before);
}

// An empty template name names no file: it is stored as it is, and a new program comes from the
// installed template (as the dialog says while the field is empty).
TEST_F(SettingsTest, EmptyTemplateIsStoredAndTheInstalledTemplateServes) {
    makeframe();
    settingsdialog([](AppSettings* d) {
        d->txt_prog->SetValue("");
        // SetValue raises a text event, unlike ChangeValue, and no event loop runs between the two
        // lines. The hint beside the field must therefore already name the installed template when
        // the label is read.
        EXPECT_NE(wxNOT_FOUND, d->txt_prog_used->GetLabel().Find(U("installierte Vorlage")));
        return wxID_OK;
    });
    EXPECT_TRUE(hasconfig("NewProgramm"));
    EXPECT_EQ("", readconfig("NewProgramm", "?"));
    send(frm, ID_MNU_PROGRAMM_1084);
    EXPECT_EQ(FileOpen, frm->filetyp);
    EXPECT_EQ(U("new.prog – Zov Floppy"), frm->GetTitle());
}

// wxGTK's directory dialog reports a folder only after a real choice, so the test answers
// it with Cancel and checks what it was opened with.
struct DirCancel : public wxExpectModalBase<wxDirDialog, DirCancel> {
  protected:
    // Tests the prompt and refuses the choice. The caller then checks that its text field still
    // holds the old folder.
    int OnInvoked(wxDirDialog* dlg) const override {
        EXPECT_EQ(U("Ordner wählen"), dlg->GetMessage());
        return wxID_CANCEL;
    }
};

// Unticking "Nach dem Schreiben prüfen" and choosing a folder for the safety copies reach the
// keys the disk commands read; emptying the field goes back to the default folder.
TEST_F(SettingsTest, DiskSettingsAreStoredAndUsed) {
    makeframe();
    const std::string kopien = dir + "/Sicherungsköpien";
    ::mkdir(kopien.c_str(), 0700);
    settingsdialog([&](AppSettings* d) {
        d->cb_verify->SetValue(false);
        wxTEST_DIALOG(click(d, AppSettings::ID_BT_SAFETY), ChosenDir(kopien));
        // The folder name contains an umlaut, so the path has to survive the way from the chooser
        // into the field, through the configuration and back out of safety_dir as the same UTF-8
        // bytes.
        EXPECT_EQ(wxString::FromUTF8(kopien.c_str()), d->txt_safety->GetValue());
        click(d, AppSettings::ID_BT_OK);
        return d->GetReturnCode();
    });
    EXPECT_EQ(0, readconfig("Verify", -1L));
    EXPECT_EQ(kopien, frm->safety_dir());
    settingsdialog([&](AppSettings* d) {
        EXPECT_FALSE(d->cb_verify->GetValue());
        EXPECT_EQ(wxString::FromUTF8(kopien.c_str()), d->txt_safety->GetValue());
        d->txt_safety->SetValue("");
        click(d, AppSettings::ID_BT_OK);
        return d->GetReturnCode();
    });
    // Emptying the field removes the key and does not store an empty path. That absence is what
    // lets safety_dir fall back to the default folder.
    EXPECT_FALSE(hasconfig("Sicherungen"));
    EXPECT_EQ(zov::default_safety_dir(), frm->safety_dir());
}

TEST_F(SettingsTest, ChoosersJoinDirectoryAndNameAndCancelKeepsTheField) {
    makeframe();
    const std::string t = dir + "/vorlage.prog";
    spit(t, "x");
    const std::string u = dir + "/vorlage.uprog";
    spit(u, "x");
    settingsdialog([&](AppSettings* d) {
        d->txt_log->SetValue("/start");
        wxTEST_DIALOG(click(d, AppSettings::ID_BT_PROG), wxExpectModal<wxFileDialog>(wxString(t)));
        EXPECT_EQ(wxString(t), d->getProgpath());
        wxTEST_DIALOG(click(d, AppSettings::ID_BT_UPROG), wxExpectModal<wxFileDialog>(wxString(u)));
        EXPECT_EQ(wxString(u), d->getUprogpath());
        // Cancel leaves the field.
        wxTEST_DIALOG(click(d, AppSettings::ID_BT_PROG),
                      wxExpectModal<wxFileDialog>(wxString(u), wxID_CANCEL));
        // The cancelled chooser was given the other file's path. A handler that ignored the
        // dialog's result would have put vorlage.uprog into this field.
        EXPECT_EQ(wxString(t), d->getProgpath());
        wxTEST_DIALOG(click(d, AppSettings::ID_BT_LOG), DirCancel());
        EXPECT_EQ("/start", d->getPath());
        return wxID_OK;
    });
    EXPECT_EQ(wxString(t), readconfig("NewProgramm", "?"));
    EXPECT_EQ(wxString(u), readconfig("NewUProgramm", "?"));
    EXPECT_EQ("/start", readconfig("Path", "?"));
}

// ---------------------------------------------------------------- file properties dialog

class FilesettingsTest : public GuiTest {
  protected:
    // A program file whose comment field holds `comment` (20 bytes, space filled).
    std::string makeprog(const std::string& comment, const std::string& text) {
        // Byte 0 is the percent sign, bytes 1 to 20 are the comment and the rest stays 'H'. For
        // "ALT" that gives ALT in bytes 1 to 3 and blanks in 4 to 20. The letters from byte 21 on
        // make a write past the field visible.
        std::string hdr(53, 'H');
        hdr[0] = '%';
        zov::write_comment(&hdr[0], 53, comment);
        std::vector<unsigned char> v = zov::build_program_file(hdr.data(), 53, 1, text);
        return std::string(v.begin(), v.end());
    }
    // Returns the raw bytes without trimming, so the padding is compared too. A document of at
    // least 21 bytes must be open in the main window.
    std::string field() { return std::string(frm->bintemp + 1, 20); }
};

TEST_F(FilesettingsTest, ControlsAndEditability) {
    makeframe();
    Filesettings dlg(frm);
    EXPECT_EQ(wxSize(320, 182), dlg.GetSize());
    struct Ctl {
        wxWindow* w;
        int id;
        const char* label;
        int x, y;
        bool arial;
    };
    const Ctl ctls[] = {
        {dlg.WxStaticText1, 1001, "Dateiname:", 8, 8, true},
        {dlg.txt_name, 1004, nullptr, 72, 8, false},
        {dlg.WxStaticText2, 1002, "Pfad:", 8, 32, true},
        {dlg.txt_pfad, 1005, nullptr, 72, 32, false},
        {dlg.WxStaticText3, 1003, "Kommentar (max. 20 Zeichen, wird in der Datei gespeichert)", 8, 56, true},
        {dlg.txt_komment, 1006, nullptr, 8, 80, false},
        {dlg.bt_ok, 1007, "OK", 8, 112, true},
        {dlg.WxButton1, 1008, "Abbrechen", 168, 112, true},
    };
    for (const Ctl& c : ctls) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.id, c.w->GetId());
        if (c.label) EXPECT_EQ(U(c.label), c.w->GetLabel());
        EXPECT_EQ(wxPoint(c.x, c.y), c.w->GetPosition());
        EXPECT_EQ(c.arial, isarial8(c.w));
    }

    // Without setReadonly name and comment are editable, the path never.
    EXPECT_TRUE(dlg.txt_name->IsEditable());
    EXPECT_TRUE(dlg.txt_komment->IsEditable());
    EXPECT_FALSE(dlg.txt_pfad->IsEditable());
    // The argument does not work as a plain on and off switch: 1 locks the name and leaves the
    // comment editable, while 0 locks both. A dialog on which the method was never called leaves
    // both open.
    dlg.setReadonly(1);
    EXPECT_FALSE(dlg.txt_name->IsEditable());
    EXPECT_TRUE(dlg.txt_komment->IsEditable());
    dlg.setReadonly(0);
    EXPECT_FALSE(dlg.txt_name->IsEditable());
    EXPECT_FALSE(dlg.txt_komment->IsEditable());
    EXPECT_FALSE(dlg.txt_pfad->IsEditable());
}

TEST_F(FilesettingsTest, TwentyFirstCharacterIsRefused) {
    makeframe();
    std::string bin = makeprog("ABCDEFGHIJKLMNOPQRST", "");
    Filesettings dlg(frm);
    // The dialog keeps working on this buffer, and OK writes the comment back into it. The string
    // must therefore outlive the dialog, which holds here because it is declared first and
    // destroyed last.
    dlg.setBin(&bin[0], (int)bin.size());
    dlg.Show();
    pump();
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRST", dlg.txt_komment->GetValue());
    dlg.txt_komment->SetFocus();
    dlg.txt_komment->SetInsertionPointEnd();
    // The field is exactly full with 20 characters, so one more letter at the end must be dropped.
    // The text must not shift, and the last letter must not be replaced.
    dlg.txt_komment->WriteText("U");
    pump();
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRST", dlg.txt_komment->GetValue());
    // Below the limit the entry takes characters.
    dlg.txt_komment->SetValue("ABC");
    dlg.txt_komment->SetInsertionPointEnd();
    dlg.txt_komment->WriteText("D");
    EXPECT_EQ("ABCD", dlg.txt_komment->GetValue());
    dlg.Hide();
}

TEST_F(FilesettingsTest, ShorteningWritesSpacesAndMarksTheDocumentChanged) {
    makeframe();
    const std::string path = dir + "/teil.prog";
    const std::string original = makeprog("ABCDEFGHIJKLMNOPQRST", "N10 G01\n");
    spit(path, original);
    frm->file_open(path.c_str());
    ASSERT_EQ(FileOpen, frm->filetyp);
    // Taken from the open document, not from the file, and before the dialog runs, so that the
    // later comparison covers each byte of the document.
    const std::string before(frm->bintemp, frm->lenbintemp);

    wxTEST_DIALOG(send(frm, ID_MNU_EIGENSCHAFTEN_1025), Answer<Filesettings>([&](Filesettings* d) {
                      EXPECT_EQ("Dateieigenschaften", d->GetTitle());
                      EXPECT_EQ("ABCDEFGHIJKLMNOPQRST", d->txt_komment->GetValue());
                      EXPECT_EQ("teil.prog", d->txt_name->GetValue());
                      EXPECT_EQ(wxString(path), d->txt_pfad->GetValue());  // a disk file shows its path
                      EXPECT_FALSE(d->txt_name->IsEditable());
                      EXPECT_TRUE(d->txt_komment->IsEditable());
                      d->txt_komment->SetValue("VWXYZ");
                      click(d, Filesettings::ID_BT_OK);
                      return d->GetReturnCode();
                  }));
    // The new comment is 15 characters shorter than the old one. The remainder must be overwritten
    // with blanks, or the document would read VWXYZFGHIJKLMNOPQRST.
    EXPECT_EQ("VWXYZ" + std::string(15, ' '), field());
    // Only the comment field changed.
    std::string expect = before;
    expect.replace(1, 20, "VWXYZ" + std::string(15, ' '));
    EXPECT_EQ(expect, std::string(frm->bintemp, frm->lenbintemp));
    // A changed comment is an unsaved change of the document.
    EXPECT_EQ(1, frm->changed);
    EXPECT_EQ(original, slurp(path));  // reaches the file with the next save only

    // Closing asks whether to save it; "Nein" closes without saving.
    wxTEST_DIALOG(send(frm, ID_MNU_SCHLIESSEN_1019), wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_EQ(FileClosed, frm->filetyp);
    EXPECT_EQ(original, slurp(path));
}

TEST_F(FilesettingsTest, CancelAndCloseBoxLeaveTheField) {
    makeframe();
    const std::string path = dir + "/teil.prog";
    spit(path, makeprog("ALT", "X\n"));
    frm->file_open(path.c_str());
    ASSERT_EQ(FileOpen, frm->filetyp);
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how);
        // The tool bar button opens the same dialog as the menu command. On the second pass the
        // dialog has to show "ALT" again, which also confirms that the first pass left the
        // document alone.
        wxTEST_DIALOG(send(frm, ID_WXTOOLBUTTON1), Answer<Filesettings>([how](Filesettings* d) {
                          EXPECT_EQ("ALT", d->txt_komment->GetValue());
                          d->txt_komment->SetValue("NEU");
                          if (how == 0)
                              click(d, Filesettings::ID_WXBUTTON1);
                          else
                              d->Close();
                          return d->GetReturnCode();
                      }));
        EXPECT_EQ("ALT" + std::string(17, ' '), field());
    }
    // OK on an untouched comment writes it back as read, padded with spaces.
    wxTEST_DIALOG(send(frm, ID_MNU_EIGENSCHAFTEN_1025), Answer<Filesettings>([](Filesettings* d) {
                      click(d, Filesettings::ID_BT_OK);
                      return d->GetReturnCode();
                  }));
    EXPECT_EQ("ALT" + std::string(17, ' '), field());
}

TEST_F(FilesettingsTest, ShortDocumentBytesAreNotOverrun) {
    makeframe();
    // Only 6 bytes: the comment reads from what is there and OK writes nothing beyond it.
    std::string bin = std::string(" AB  ") + std::string("\x01", 1) + std::string(30, 'Z');
    Filesettings dlg(frm);
    dlg.setBin(&bin[0], 6);
    // The comment would be bytes 1 to 20, but the stated length of 6 leaves bytes 1 to 5: A, B,
    // two blanks and the byte 1. The 30 letters Z behind them belong to the buffer but not to the
    // document and must not appear.
    EXPECT_EQ("AB  \x01", to_bytes(dlg.txt_komment->GetValue()));
    // Eight characters for five places: Q to U go into bytes 1 to 5 and V, W and X are dropped.
    // Byte 0 and the Z behind the document must stay as they were.
    dlg.txt_komment->SetValue("QRSTUVWX");
    click(&dlg, Filesettings::ID_BT_OK);
    EXPECT_EQ(std::string(" QRSTU") + std::string(30, 'Z'), bin);
}

// ---------------------------------------------------------------- about dialog

class AboutDlgTest : public GuiTest {};

TEST_F(AboutDlgTest, InfoCommandShowsNameVersionAndPicture) {
    makeframe();
    wxTEST_DIALOG(send(frm, ID_MNU_INFO_1074), Answer<AboutDLG>([](AboutDLG* d) {
                      EXPECT_EQ(U("Info über Zov Floppy"), d->GetTitle());
                      EXPECT_EQ(wxSize(240, 146), d->GetSize());
                      EXPECT_EQ("Zov Floppy", d->WxStaticText1->GetLabel());
                      EXPECT_EQ("Version: 0.2.1.555", d->WxStaticText2->GetLabel());
                      // Only the presence of this text is required, whereas the name and the
                      // version above are compared word for word.
                      EXPECT_FALSE(d->WxStaticText3->GetLabel().empty());
                      EXPECT_EQ(1002, d->WxStaticText1->GetId());
                      EXPECT_EQ(1003, d->WxStaticText2->GetId());
                      EXPECT_EQ(1004, d->WxStaticText3->GetId());
                      EXPECT_EQ(1005, d->WxStaticBitmap1->GetId());
                      EXPECT_EQ(wxPoint(112, 8), d->WxStaticText1->GetPosition());
                      EXPECT_EQ(wxPoint(112, 24), d->WxStaticText2->GetPosition());
                      EXPECT_EQ(wxPoint(112, 48), d->WxStaticText3->GetPosition());
                      for (wxWindow* w : {(wxWindow*)d->WxStaticText1, (wxWindow*)d->WxStaticText2,
                                          (wxWindow*)d->WxStaticText3})
                          EXPECT_TRUE(isarial8(w));
                      const wxBitmap b = d->WxStaticBitmap1->GetBitmap();
                      EXPECT_TRUE(b.IsOk());
                      EXPECT_EQ(96, b.GetWidth());
                      EXPECT_EQ(96, b.GetHeight());
                      // The picture is a disabled control, so it takes no part in input.
                      EXPECT_FALSE(d->WxStaticBitmap1->IsEnabled());
                      EXPECT_TRUE(d->GetIcon().IsOk());
                      // It has no buttons; the close box ends it.
                      d->Close();
                      // Close is handled at once, so the code read here is the one the close box
                      // left, and the command receives it as the dialog's result.
                      return d->GetReturnCode();
                  }));
}

}  // namespace
