/*
 * Lets the user choose how block numbers are renumbered and shows the effect before anything is
 * accepted. A change to an input control runs update_preview, which has options() turn the
 * controls into RenumberOptions, passes them with the text to zov::renumber and keeps the result
 * in preview. The same pass writes the summary or the reason for a refusal and decides whether the
 * OK button is enabled. OK recomputes once more before the dialog may close. The text itself is
 * only read here.
 */
#include "editor/Satznummern.h"
#include "app/latin1.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Accepts a decimal integer with blanks around it and nothing else: " 10 " gives 10, while "12a"
// fails because parsing stops at the 'a'. A sign is allowed, so "-5" passes and the caller must
// check the range. v may be overwritten even when the result is false.
bool number(const wxString& s, long long& v) {
    const std::string t = s.Strip(wxString::both).ToStdString();
    if (t.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise reject a good number.
    errno = 0;
    v = std::strtoll(t.c_str(), &end, 10);
    return *end == 0 && errno == 0;
}
}  // namespace

// text_ is a reference, so the string passed in must outlive the dialog; each preview reads it
// again.
Satznummern::Satznummern(wxWindow* parent, const std::string& text)
    : wxDialog(parent, wxID_ANY, UT("Satznummern"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      text_(text) {
    SetFont(wxFont(8, wxSWISS, wxNORMAL, wxNORMAL, false, wxT("Arial")));
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    wxFlexGridSizer* nums = new wxFlexGridSizer(2, 5, 8);
    nums->Add(new wxStaticText(this, wxID_ANY, UT("&Erste Nummer:")), 0, wxALIGN_CENTER_VERTICAL);
    txt_start = new wxTextCtrl(this, wxID_ANY, wxT("10"));
    nums->Add(txt_start, 0);
    nums->Add(new wxStaticText(this, wxID_ANY, UT("&Schrittweite:")), 0, wxALIGN_CENTER_VERTICAL);
    txt_step = new wxTextCtrl(this, wxID_ANY, wxT("10"));
    nums->Add(txt_step, 0);
    top->Add(nums, 0, wxALL, 8);
    // The order is fixed: options() and update_preview() go by the index, where 1 is All, 2 is
    // Remove and the first entry falls through to Existing.
    const wxString modes[] = {UT("Nur Zeilen, die eine Satznummer haben"),
                              UT("Jede Zeile, die nicht leer oder ein Kommentar ist"),
                              UT("Alle Satznummern entfernen")};
    rb_mode = new wxRadioBox(this, wxID_ANY, UT("Zeilen"), wxDefaultPosition, wxDefaultSize, 3, modes, 1,
                             wxRA_SPECIFY_COLS);
    top->Add(rb_mode, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    cb_targets =
        new wxCheckBox(this, wxID_ANY, UT("Sprung&ziele auch umnummerieren (die Sprünge werden angepasst)"));
    top->Add(cb_targets, 0, wxALL, 8);
    txt_info = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(460, 110),
                              wxTE_MULTILINE | wxTE_READONLY);
    top->Add(txt_info, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    wxStdDialogButtonSizer* buttons = new wxStdDialogButtonSizer();
    bt_ok = new wxButton(this, wxID_OK, UT("&Nummerieren"));
    bt_cancel = new wxButton(this, wxID_CANCEL, UT("Abbrechen"));
    buttons->AddButton(bt_ok);
    buttons->AddButton(bt_cancel);
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    bt_ok->SetDefault();

    // Bound only after all controls exist, since update_preview reads or writes nearly all of them
    // whichever one changed.
    txt_start->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { update_preview(); });
    txt_step->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { update_preview(); });
    rb_mode->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) { update_preview(); });
    cb_targets->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { update_preview(); });
    bt_ok->Bind(wxEVT_BUTTON, &Satznummern::OnOk, this);
    // Fills the preview for the starting values, so that summary and OK button are right before
    // the first input.
    update_preview();
    CentreOnParent();
}

// Mode and targets are set even when the result is false. The reason is written only if the caller
// passed a string for it.
bool Satznummern::options(zov::RenumberOptions& o, wxString* why) const {
    o.mode = rb_mode->GetSelection() == 1   ? zov::RenumberMode::All
             : rb_mode->GetSelection() == 2 ? zov::RenumberMode::Remove
                                            : zov::RenumberMode::Existing;
    o.targets = cb_targets->GetValue();
    // Removing needs no numbers, so whatever stands in the disabled fields, even "abc", cannot
    // block it.
    if (o.mode == zov::RenumberMode::Remove) return true;
    if (!number(txt_start->GetValue(), o.start) || o.start < 0) {
        if (why) *why = UT("Die erste Nummer muss eine Zahl ab 0 sein.");
        return false;
    }
    if (!number(txt_step->GetValue(), o.step) || o.step < 1) {
        if (why) *why = UT("Die Schrittweite muss eine Zahl ab 1 sein.");
        return false;
    }
    return true;
}

void Satznummern::update_preview() {
    const bool remove = rb_mode->GetSelection() == 2;
    txt_start->Enable(!remove);
    txt_step->Enable(!remove);
    cb_targets->Enable(!remove);
    zov::RenumberOptions o;
    wxString why;
    if (!options(o, &why)) {
        // Clears the previous result, so preview does not keep numbers from an earlier valid
        // choice.
        preview = zov::RenumberResult();
        txt_info->ChangeValue(why);
        bt_ok->Enable(false);
        return;
    }
    preview = zov::renumber(text_, o);
    wxString info;
    if (!preview.error.empty()) {
        info = U(preview.error);
    } else {
        // The count is passed twice: once to pick the singular or plural text, once to fill its
        // %d.
        info = wxString::Format(
            remove
                ? UTN("%d Satznummern werden entfernt.", "%d Satznummern werden entfernt.", preview.changed)
                : UTN("%d Zeilen werden geändert.", "%d Zeilen werden geändert.", preview.changed),
            preview.changed);
        if (preview.references)
            info += wxString::Format(
                UTN(" %d Sprünge werden angepasst.", " %d Sprünge werden angepasst.", preview.references),
                preview.references);
        const std::string kept = zov::describe_kept(preview.kept);
        if (!kept.empty()) info += wxT("\n") + U(kept);
    }
    txt_info->ChangeValue(info);
    // An error from renumber blocks OK in the same way as an unusable number above.
    bt_ok->Enable(preview.error.empty());
}

// Recomputes so that preview matches the controls at the moment of closing. On an error the event
// is not skipped, so it never reaches wxDialog's own handler and the dialog stays open.
void Satznummern::OnOk(wxCommandEvent& event) {
    update_preview();
    if (!preview.error.empty()) return;
    event.Skip();  // the dialog ends with wxID_OK
}
