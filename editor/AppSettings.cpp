// The settings dialog.
#include "editor/AppSettings.h"
#include "app/fit_texts.h"
#include "app/latin1.h"
#include "app/paths.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/choice.h>
#include <wx/statbox.h>

#include "app/startup.h"
#include "editor/AboutDLG.h"
#include "editor/progfile.h"
#include "editor/toolpath.h"

BEGIN_EVENT_TABLE(AppSettings, wxDialog)
EVT_CLOSE(AppSettings::AppSettingsClose)
EVT_BUTTON(ID_BT_OK, AppSettings::bt_okClick)
EVT_BUTTON(ID_BT_CANCEL, AppSettings::bt_cancelClick)
EVT_BUTTON(ID_BT_PROG, AppSettings::bt_progClick)
EVT_BUTTON(ID_BT_UPROG, AppSettings::bt_uprogClick)
EVT_BUTTON(ID_BT_LOG, AppSettings::log_change)
EVT_BUTTON(ID_BT_SAFETY, AppSettings::safety_change)
END_EVENT_TABLE()

AppSettings::AppSettings(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                         const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style) {
    CreateGUIControls();
    // The button has an id of its own and not wxID_CANCEL, which wxDialog looks for by default, so
    // the id has to be named here.
    SetEscapeId(ID_BT_CANCEL);  // Escape acts as "Abbrechen"
}

AppSettings::~AppSettings() {}

// Places the controls at fixed pixel positions, then corrects them in steps that build on each
// other: controls grow to their texts, fields shrink to make room for their buttons, the handlers
// are bound, and last the machine column widens the dialog. A new control in the left column
// belongs before the growing steps, or it misses them.
void AppSettings::CreateGUIControls() {
    const wxFont font(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Arial"));
    // The three "..." buttons keep the default font.
    auto text = [&](int id, const char* label, int x, int y, int w, int h, const char* name) {
        wxStaticText* t = new wxStaticText(this, id, U(label), wxPoint(x, y), wxSize(w, h), 0, name);
        t->SetFont(font);
        return t;
    };

    WxStaticText9 =
        text(ID_WXSTATICTEXT9, "Speicherort der Einstellungen:", 15, 299, 148, 18, "WxStaticText9");
    WxStaticText8 = text(ID_WXSTATICTEXT8, "z.B. %UserProfile%", 15, 341, 99, 18, "WxStaticText8");

    txt_log = new wxTextCtrl(this, ID_TXT_LOG, wxEmptyString, wxPoint(15, 317), wxSize(258, 22), 0,
                             wxDefaultValidator, wxT("txt_log"));
    txt_log->SetFont(font);

    bt_log = new wxButton(this, ID_BT_LOG, wxT("..."), wxPoint(277, 316), wxSize(23, 25), wxBU_EXACTFIT,
                          wxDefaultValidator, wxT("bt_log"));

    WxStaticText7 = text(ID_WXSTATICTEXT7, "Mithilfe des Logs können Fehler gefunden werden.", 15, 278, 249,
                         18, "WxStaticText7");

    cb_log = new wxCheckBox(this, ID_CB_LOG, wxT("Log erstellen"), wxPoint(15, 258), wxSize(83, 19), 0,
                            wxDefaultValidator, wxT("cb_log"));
    cb_log->SetFont(font);

    // The group boxes are siblings of the controls they frame, not their parents. Positions
    // therefore count from the dialog's corner: this box spans y 240 to 361, and the check box at
    // 258 and the field at 317 lie inside it. Moving a box does not move its contents.
    WxStaticBox3 =
        new wxStaticBox(this, ID_WXSTATICBOX3, wxT("Allgemein"), wxPoint(8, 240), wxSize(297, 121));
    WxStaticBox3->SetFont(font);

    WxStaticText6 =
        text(ID_WXSTATICTEXT6, "der Code besser gelesen werden kann.", 15, 60, 196, 18, "WxStaticText6");
    WxStaticText5 = text(ID_WXSTATICTEXT5, "dies ist ein Normales Progamm oder Unterprogramm.", 15, 119, 255,
                         18, "WxStaticText5");

    bt_cancel = new wxButton(this, ID_BT_CANCEL, wxT("Abbrechen"), wxPoint(192, 484), wxSize(113, 25), 0,
                             wxDefaultValidator, wxT("bt_cancel"));
    bt_cancel->SetFont(font);

    bt_ok = new wxButton(this, ID_BT_OK, wxT("OK"), wxPoint(8, 485), wxSize(113, 25), 0, wxDefaultValidator,
                         wxT("bt_ok"));
    bt_ok->SetFont(font);

    txt_uprog = new wxTextCtrl(this, ID_TXT_UPROG, wxEmptyString, wxPoint(15, 198), wxSize(258, 22), 0,
                               wxDefaultValidator, wxT("txt_uprog"));
    txt_uprog->SetFont(font);

    WxStaticText4 = text(ID_WXSTATICTEXT4, "Programm:", 15, 181, 55, 18, "WxStaticText4");

    bt_uprog = new wxButton(this, ID_BT_UPROG, wxT("..."), wxPoint(277, 197), wxSize(23, 25), wxBU_EXACTFIT,
                            wxDefaultValidator, wxT("bt_uprog"));
    bt_prog = new wxButton(this, ID_BT_PROG, wxT("..."), wxPoint(277, 151), wxSize(23, 25), wxBU_EXACTFIT,
                           wxDefaultValidator, wxT("bt_prog"));

    txt_prog = new wxTextCtrl(this, ID_TXT_PROG, wxEmptyString, wxPoint(15, 152), wxSize(258, 22), 0,
                              wxDefaultValidator, wxT("txt_prog"));
    txt_prog->SetFont(font);

    WxStaticText3 = text(ID_WXSTATICTEXT3, "Programm:", 15, 135, 55, 18, "WxStaticText3");
    WxStaticText2 = text(ID_WXSTATICTEXT2, "Zum erstellen neuer Dateien wird eine Vorlage benötigt,", 15, 105,
                         272, 18, "WxStaticText2");

    WxStaticBox2 = new wxStaticBox(this, ID_WXSTATICBOX2, wxT("Vorlagen"), wxPoint(8, 88), wxSize(297, 148));
    WxStaticBox2->SetFont(font);

    WxStaticText1 = text(ID_WXSTATICTEXT1, "Der Syntax Highlighter hebt Schlüsselwörter hervor, damit", 15,
                         46, 284, 18, "WxStaticText1");

    cb_syntax = new wxCheckBox(this, ID_CB_SYNTAX, wxT("Syntax Highlighter aktivieren"), wxPoint(15, 22),
                               wxSize(151, 24), 0, wxDefaultValidator, wxT("cb_syntax"));
    cb_syntax->SetFont(font);

    WxStaticBox1 = new wxStaticBox(this, ID_WXSTATICBOX1, wxT("Editor"), wxPoint(7, 8), wxSize(298, 75));
    WxStaticBox1->SetFont(font);

    WxStaticBox4 = new wxStaticBox(this, ID_WXSTATICBOX4, wxT("Diskette"), wxPoint(8, 365), wxSize(297, 110));
    WxStaticBox4->SetFont(font);
    cb_verify = new wxCheckBox(this, ID_CB_VERIFY, U("Nach dem Schreiben prüfen"), wxPoint(15, 383),
                               wxSize(151, 19), 0, wxDefaultValidator, wxT("cb_verify"));
    cb_verify->SetFont(font);
    cb_large = new wxCheckBox(this, ID_CB_LARGE, U("Große Programme schreiben (über 18432 Bytes)"),
                              wxPoint(15, 405), wxSize(240, 19), 0, wxDefaultValidator, wxT("cb_large"));
    cb_large->SetFont(font);
    cb_large->SetToolTip(
        U("Schreibt Programme jeder Grösse als Folge von Indexeinträgen ihres Namens "
          "(je 16384 Bytes). Die Steuerung muss solche Folgen lesen können: erst an der "
          "eigenen Maschine ausprobieren."));
    WxStaticText10 = text(ID_WXSTATICTEXT10, "Ordner für Sicherungen:", 15, 427, 148, 18, "WxStaticText10");
    txt_safety = new wxTextCtrl(this, ID_TXT_SAFETY, wxEmptyString, wxPoint(15, 445), wxSize(258, 22), 0,
                                wxDefaultValidator, wxT("txt_safety"));
    txt_safety->SetFont(font);
    bt_safety = new wxButton(this, ID_BT_SAFETY, wxT("..."), wxPoint(277, 444), wxSize(23, 25), wxBU_EXACTFIT,
                             wxDefaultValidator, wxT("bt_safety"));

    // Without auto-resize the label keeps its width when show_used_templates sets a longer text.
    // The ellipsis at the start cuts the front of a long path, so that the file name at its end
    // stays readable.
    txt_prog_used = new wxStaticText(this, ID_TXT_PROG_USED, wxEmptyString, wxPoint(75, 135), wxSize(225, 16),
                                     wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_START, wxT("txt_prog_used"));
    txt_prog_used->SetFont(font);
    txt_uprog_used =
        new wxStaticText(this, ID_TXT_UPROG_USED, wxEmptyString, wxPoint(75, 181), wxSize(225, 16),
                         wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_START, wxT("txt_uprog_used"));
    txt_uprog_used->SetFont(font);
    // Every control gets at least the room its text needs; the "..." buttons keep their right
    // edge and their fields end before them.
    grow_to_best(cb_syntax);
    grow_to_best(cb_log);
    grow_to_best(cb_verify);
    grow_to_best(cb_large);
    for (wxButton* b : {bt_prog, bt_uprog, bt_log, bt_safety}) grow_to_best(b, true);
    for (std::pair<wxTextCtrl*, wxButton*> p :
         {std::make_pair(txt_prog, bt_prog), std::make_pair(txt_uprog, bt_uprog),
          std::make_pair(txt_log, bt_log), std::make_pair(txt_safety, bt_safety)}) {
        // The room for a field is the button's left edge less a gap of 4 less the field's left
        // edge. With the positions above that is 277 - 4 - 15 = 258, the width the field already
        // has. If a button grows to the left and now starts at 267, the room is 248 and the field
        // shrinks to it.
        const int room = p.second->GetPosition().x - 4 - p.first->GetPosition().x;
        // Fields are only ever made narrower here; the height of -1 keeps the present one.
        if (room < p.first->GetSize().x) p.first->SetSize(room, -1);
    }
    // wxEVT_TEXT comes from typing and from SetValue, but not from ChangeValue. The file chooser
    // relies on this to update the label, while setProgpath and setUprogpath have to refresh it
    // themselves.
    txt_prog->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { show_used_templates(); });
    txt_uprog->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { show_used_templates(); });
    // Fills both labels for the still empty fields; the four controls it reads exist by now.
    show_used_templates();

    SetTitle(wxT("Einstellungen"));
    SetIcon(zov_floppy_icon());
    // This size covers the left column alone. add_machine_controls adds to it, so it has to run
    // afterwards, and centring comes last because it needs the final size.
    SetSize(wxSize(320, 553));
    add_machine_controls();
    grow_to_fit_texts(this);
    Center(wxBOTH);
}

// A group "Maschine" in a column of its own on the right, so that every other control keeps its
// place.
void AppSettings::add_machine_controls() {
    const wxFont font(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Arial"));
    // The left groups end at x = 305, so a column starting at 315 leaves a gap of 10. The box
    // itself starts at y = 8, level with the "Editor" group.
    const int top = 12, left = 315;
    wxStaticBox* box =
        new wxStaticBox(this, wxID_ANY, wxT("Maschine"), wxPoint(left, top - 4), wxSize(297, 124));
    box->SetFont(font);
    const char* labels[4] = {"Eilgang (mm/min):", "Verfahrweg X:", "Verfahrweg Y:", "Verfahrweg Z:"};
    // Pointers to the members let one loop create the four fields and store each in its place.
    // Labels and fields must keep the same order.
    wxTextCtrl** fields[4] = {&txt_rapid, &txt_travel[0], &txt_travel[1], &txt_travel[2]};
    for (int i = 0; i < 4; ++i) {
        // The rows start at y = 26, 50, 74 and 98. The last field ends at 120, inside the box,
        // which reaches down to 132; a fifth row would need a taller box and would push the
        // language group down.
        const int y = top + 14 + 24 * i;
        wxStaticText* t =
            new wxStaticText(this, wxID_ANY, U(labels[i]), wxPoint(left + 7, y + 3), wxSize(110, 18));
        t->SetFont(font);
        *fields[i] = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxPoint(left + 122, y), wxSize(170, 22));
        (*fields[i])->SetFont(font);
    }
    txt_rapid->SetToolTip(U("Für die Bearbeitungszeit der Vorschau (ohne Beschleunigung)"));
    for (wxTextCtrl* f : txt_travel)
        f->SetToolTip(U("Verfahrbereich als MIN..MAX in mm, z. B. -250..250; leer: keine Grenze"));
    // The language of the program's texts, below the machine.
    const int ltop = top + 124 + 8;
    // ltop is 12 + 124 + 8 = 144, so this box starts at 140, 8 pixels below the end of the machine
    // box.
    wxStaticBox* lbox =
        new wxStaticBox(this, wxID_ANY, wxT("Sprache"), wxPoint(left, ltop - 4), wxSize(297, 70));
    lbox->SetFont(font);
    // The order is fixed by set_language and get_language, which treat index 1 as English. A
    // further language needs a change in both.
    const wxString languages[2] = {wxT("Deutsch"), wxT("English")};
    ch_language = new wxChoice(this, ID_CH_LANGUAGE, wxPoint(left + 7, ltop + 14), wxSize(170, 24), 2,
                               languages, 0, wxDefaultValidator, wxT("ch_language"));
    ch_language->SetFont(font);
    ch_language->SetSelection(0);
    wxStaticText* hint = new wxStaticText(this, wxID_ANY, U("Wird beim nächsten Start wirksam."),
                                          wxPoint(left + 7, ltop + 44), wxSize(285, 16));
    hint->SetFont(font);
    // Widens the dialog from 320 to 627, enough for the column's right edge at 315 + 297 = 612.
    // The height stays, as both new groups end well above the bottom.
    SetSize(wxSize(GetSize().x + 307, GetSize().y));
}

// A code other than exactly "en" selects German, an empty one included.
void AppSettings::set_language(const wxString& code) { ch_language->SetSelection(code == wxT("en") ? 1 : 0); }

// German is also the answer if nothing is selected, so the result is one of two codes.
wxString AppSettings::get_language() { return ch_language->GetSelection() == 1 ? wxT("en") : wxT("de"); }

// Shows the texts as they are, without checking them; that happens in machine_values_ok when OK is
// pressed. `travel` must point to three texts in the order X, Y, Z.
void AppSettings::set_machine_values(const wxString& rapid, const wxString travel[3]) {
    txt_rapid->ChangeValue(rapid);
    for (int i = 0; i < 3; ++i) txt_travel[i]->ChangeValue(travel[i]);
}

// Checks the rapid rate first, then X, Y and Z, and stops at the first bad field, so the user sees
// one message at a time. The parsed numbers are dropped: only the verdict counts here, and the
// texts stay in the fields.
bool AppSettings::machine_values_ok() {
    double rate = 0;
    if (!zov::parse_rapid_rate(txt_rapid->GetValue().ToStdString(wxConvUTF8), rate)) {
        wxMessageBox(U("Eilgang: bitte eine Zahl über 0 (mm/min) eingeben."), U("Einstellungen"),
                     wxOK | wxICON_ERROR, this);
        txt_rapid->SetFocus();
        return false;
    }
    // The index picks both the field and the letter in the message, so a bad second field is
    // reported as "Verfahrweg Y".
    for (int i = 0; i < 3; ++i) {
        zov::TravelRange r;
        if (zov::parse_travel(txt_travel[i]->GetValue().ToStdString(wxConvUTF8), r)) continue;
        wxMessageBox(
            wxString::Format(U("Verfahrweg %c: bitte MIN..MAX in mm eingeben (z. B. -250..250) oder leer "
                               "lassen."),
                             "XYZ"[i]),
            U("Einstellungen"), wxOK | wxICON_ERROR, this);
        txt_travel[i]->SetFocus();
        return false;
    }
    return true;
}

// Any non-zero BOOL ticks the box, while the getters give back exactly 1 or 0. A value of 5 set
// here is therefore read back as 1.
void AppSettings::setSyntax(BOOL on) { cb_syntax->SetValue(on != 0); }
void AppSettings::setLog(BOOL on) { cb_log->SetValue(on != 0); }
BOOL AppSettings::getSyntax() { return cb_syntax->GetValue() ? 1 : 0; }
BOOL AppSettings::getLog() { return cb_log->GetValue() ? 1 : 0; }
// The byte versions only convert with path_text; the label refresh happens in the wxString
// overload they call.
void AppSettings::setProgpath(const char* p) { setProgpath(path_text(p)); }
void AppSettings::setUprogpath(const char* p) { setUprogpath(path_text(p)); }
// Despite its name, txt_log holds the folder labelled "Speicherort der Einstellungen", and setPath
// and getPath work on it. No template label depends on this field, so there is nothing to refresh.
void AppSettings::setPath(const char* p) { txt_log->ChangeValue(path_text(p)); }
void AppSettings::setProgpath(const wxString& p) {
    // ChangeValue sends no text event, so without the next call the label would go on showing the
    // file for the old text.
    txt_prog->ChangeValue(p);
    show_used_templates();
}
void AppSettings::setUprogpath(const wxString& p) {
    txt_uprog->ChangeValue(p);
    show_used_templates();
}
void AppSettings::setPath(const wxString& p) { txt_log->ChangeValue(p); }
wxString AppSettings::getProgpath() { return txt_prog->GetValue(); }
wxString AppSettings::getUprogpath() { return txt_uprog->GetValue(); }
wxString AppSettings::getPath() { return txt_log->GetValue(); }

void AppSettings::AppSettingsClose(wxCloseEvent&) {
    // Closing applies nothing.
    SetReturnCode(wxID_CANCEL);
    EndDialog(wxID_CANCEL);
}

// On a bad machine value the dialog stays open with that field focused. Otherwise it just ends
// with wxID_OK: nothing is stored here, and the entered values remain in the controls for whoever
// opened the dialog.
void AppSettings::bt_okClick(wxCommandEvent&) {
    if (!machine_values_ok()) return;
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}

void AppSettings::bt_cancelClick(wxCommandEvent&) {
    SetReturnCode(wxID_CANCEL);
    EndDialog(wxID_CANCEL);
}

// Cancelling leaves the field as it was. The path goes in with SetValue, not ChangeValue, because
// the text event it sends is what brings the "verwendet" label up to date.
void AppSettings::choose_template(wxTextCtrl* field, const char* wildcard) {
    wxFileDialog dlg(this, U("Datei öffnen"), wxEmptyString, wxEmptyString, U(wildcard), wxFD_OPEN);
    if (dlg.ShowModal() != wxID_OK) return;
    field->SetValue(chosen_path(dlg));
}

// Asks zov_template_file which file stands behind each field's text and puts the answer beside it.
// It runs on every change of the text, so half-typed paths pass through here as well.
void AppSettings::show_used_templates() {
    struct Row {
        wxTextCtrl* field;
        wxStaticText* used;
        const wxChar* def;
    };
    const Row rows[] = {{txt_prog, txt_prog_used, wxT("new.prog")},
                        {txt_uprog, txt_uprog_used, wxT("new.uprog")}};
    for (const Row& r : rows) {
        if (!r.field || !r.used) continue;
        const wxString name = r.field->GetValue();
        const wxString file = zov_template_file(name, r.def);
        wxString text;
        // An empty result means that no template was found. If the field itself names an existing
        // file, that counts as the user's own template. In the remaining case, such as an empty
        // field or a mistyped path, the file found is announced as the installed one.
        if (file.empty())
            text = U("Vorlage nicht gefunden!");
        else if (!name.empty() && wxFileName::FileExists(name))
            text = U("verwendet: ") + file;
        else
            text = U("verwendet: installierte Vorlage ") + file;
        r.used->SetLabel(text);
        // The tooltip carries the whole text, since the label may have lost the front of a long
        // path.
        r.used->SetToolTip(text);
    }
}

void AppSettings::bt_progClick(wxCommandEvent&) { choose_template(txt_prog, zov::filetype_prg); }

void AppSettings::bt_uprogClick(wxCommandEvent&) { choose_template(txt_uprog, zov::filetype_uprg); }

// Opens at the folder now in the field, and cancelling keeps that text.
void AppSettings::choose_folder(wxTextCtrl* field) {
    wxDirDialog dlg(this, U("Ordner wählen"), field->GetValue(), wxDD_DEFAULT_STYLE);
    if (dlg.ShowModal() == wxID_OK) field->SetValue(chosen_path(dlg));
}

// Changes the folder in txt_log only; whether a log is written is the business of cb_log.
void AppSettings::log_change(wxCommandEvent&) { choose_folder(txt_log); }

void AppSettings::safety_change(wxCommandEvent&) { choose_folder(txt_safety); }
