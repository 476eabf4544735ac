// The settings and about commands of the main window.
#include "app/Project2Frm.h"
#include "app/latin1.h"
#include "editor/AboutDLG.h"
#include "editor/AppSettings.h"
#include "editor/highlight.h"
#include "editor/preview.h"

#include "app/paths.h"
#include "disk/safety.h"

// Fills the dialog from the stored settings, shows it modally and writes the fields back only
// after OK. The highlighter is switched at once; the preview is refreshed last, when the new
// values are in place.
void Project2Frm::Mnueinstellungen1072Click(wxCommandEvent&) {
    ZXTRACE();
    AppSettings dlg(this, 1, UT("Einstellungen"), wxDefaultPosition, wxDefaultSize,
                    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX);
    // The dialog's own defaults: an absent value shows as an unticked box or an empty field.
    dlg.setSyntax(settings->ReadLong(wxT("SyntaxHighlighter"), 0) == 1 ? 1 : 0);
    dlg.setLog(settings->ReadLong(wxT("Log"), 0) == 1 ? 1 : 0);
    dlg.setProgpath(settings->Read(wxT("NewProgramm"), wxT("new.prog")));
    dlg.setUprogpath(settings->Read(wxT("NewUProgramm"), wxT("new.uprog")));
    dlg.setPath(settings->Read(wxT("Path"), wxEmptyString));
    // Unlike the other boxes, this one is ticked when the entry is absent, and any stored value
    // but 0 ticks it.
    dlg.cb_verify->SetValue(settings->ReadLong(wxT("Verify"), 1) != 0);
    dlg.cb_large->SetValue(settings->ReadLong(wxT("GrosseProgramme"), 0) == 1);
    // Kept beyond the dialog: after OK the field is compared with it to tell an untouched default
    // from a chosen folder.
    const wxString safety_default = path_text(zov::default_safety_dir());
    dlg.txt_safety->ChangeValue(settings->Read(wxT("Sicherungen"), safety_default));
    // One index serves the key, the value read here and the dialog's field written back below, so
    // all three must keep the order X, Y, Z.
    const wxChar* travel_keys[3] = {wxT("VerfahrwegX"), wxT("VerfahrwegY"), wxT("VerfahrwegZ")};
    wxString travel[3];
    for (int i = 0; i < 3; ++i) travel[i] = settings->Read(travel_keys[i], wxEmptyString);
    dlg.set_machine_values(settings->Read(wxT("Eilgang"), wxT("5000")), travel);
    // The value as read is needed again after OK, where anything but "en" counts as "de".
    const wxString language = settings->Read(wxT("Sprache"), wxT("de"));
    dlg.set_language(language);
    // Leaving here on cancel keeps every setting as it was, since nothing has been written yet.
    if (dlg.ShowModal() != wxID_OK) return;

    const BOOL syntax = dlg.getSyntax();
    settings->Write(wxT("SyntaxHighlighter"), (long)syntax);
    if (highlighter) highlighter->activate(syntax);
    settings->Write(wxT("Log"), (long)dlg.getLog());
    settings->Write(wxT("NewProgramm"), dlg.getProgpath());
    settings->Write(wxT("NewUProgramm"), dlg.getUprogpath());
    settings->Write(wxT("Path"), dlg.getPath());
    settings->Write(wxT("Verify"), dlg.cb_verify->GetValue() ? 1L : 0L);
    settings->Write(wxT("GrosseProgramme"), dlg.cb_large->GetValue() ? 1L : 0L);
    // The default folder is not stored, so that it follows the user's data folder; an empty field
    // goes back to it.
    const wxString safety = dlg.txt_safety->GetValue();
    // With no entry, an untouched default stays unstored. Once an entry exists, a folder equal to
    // the default is written like any other, and only an empty field removes it.
    if (safety.empty() || (safety == safety_default && !settings->HasEntry(wxT("Sicherungen"))))
        settings->DeleteEntry(wxT("Sicherungen"), false);
    else
        settings->Write(wxT("Sicherungen"), safety);
    settings->Write(wxT("Eilgang"), dlg.txt_rapid->GetValue().Strip(wxString::both));
    for (int i = 0; i < 3; ++i) {
        // Blanks around the value are dropped, so " 600 " is stored as "600" and a field of blanks
        // deletes its key, which then shows as empty next time.
        const wxString v = dlg.txt_travel[i]->GetValue().Strip(wxString::both);
        if (v.empty())
            settings->DeleteEntry(travel_keys[i], false);
        else
            settings->Write(travel_keys[i], v);
    }
    // Stored when chosen or already stored; an absent value stays absent (German).
    if (dlg.get_language() != (language == wxT("en") ? wxT("en") : wxT("de")) ||
        settings->HasEntry(wxT("Sprache")))
        settings->Write(wxT("Sprache"), dlg.get_language());
    settings->Flush(true);
    if (preview) preview->refresh_now();
}

void Project2Frm::Mnuinfo1074Click(wxCommandEvent&) {
    ZXTRACE();
    AboutDLG dlg(this, 1, UT("Info über Zov Floppy"), wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSTAY_ON_TOP | wxSYSTEM_MENU | wxCLOSE_BOX);
    dlg.ShowModal();
}
