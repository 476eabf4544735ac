// "Stick vorbereiten...".
#include "disk/stick_dlg.h"

#include <wx/artprov.h>
#include <wx/dirdlg.h>

#include <sys/stat.h>

#include "app/Project2Frm.h"
#include "app/latin1.h"
#include "app/paths.h"
#include "app/zxLog.h"
#include "disk/disk_progress.h"
#include "disk/usb_ch.h"
#include "editor/printpages.h"

// Collects a target (a folder or a raw stick), a slot count and a disk size, hands them to the
// core's prepare functions and turns the result into a German report. bt_okClick drives the work:
// it checks the target, makes a first pass without force, asks about the refused slots and repeats
// the whole pass with force only after a yes. The radio buttons are the shared state, read both
// for enabling the fields and for choosing the target. The two roots are read in the constructor,
// so they have to be set before a dialog is created.
std::string stick_dlg::sys_root = "/sys";
std::string stick_dlg::dev_root = "/dev";

namespace {

// Only controls that the event table names need fixed ids here; the two size buttons use wxID_ANY
// because nothing reacts to them until OK reads them.
enum { ID_RB_FOLDER = 2101, ID_TXT_FOLDER, ID_BT_FOLDER, ID_RB_RAW, ID_CB_RAW, ID_BT_RAW, ID_SP_COUNT };

}  // namespace

// The handler for wxID_OK replaces the default one that would close the dialog, so a refused input
// leaves it open. wxID_CANCEL has no entry and is left to wxDialog, which closes without running
// any code of this class.
BEGIN_EVENT_TABLE(stick_dlg, wxDialog)
EVT_BUTTON(wxID_OK, stick_dlg::bt_okClick)
EVT_BUTTON(ID_BT_FOLDER, stick_dlg::bt_folderClick)
EVT_BUTTON(ID_BT_RAW, stick_dlg::bt_rawClick)
EVT_RADIOBUTTON(ID_RB_FOLDER, stick_dlg::choice_changed)
EVT_RADIOBUTTON(ID_RB_RAW, stick_dlg::choice_changed)
END_EVENT_TABLE()

stick_dlg::stick_dlg(Project2Frm* frm_, wxConfigBase* settings_)
    : wxDialog(frm_, wxID_ANY, UT("Stick vorbereiten"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      frm(frm_),
      settings(settings_) {
    ZXTRACE();
    SetIcon(wxArtProvider::GetIcon(wxART_FLOPPY, wxART_FRAME_ICON));
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

    // wxRB_GROUP starts a group which rb_raw joins by being the next radio button created without
    // the flag. Another radio button created between the two would join it as well.
    rb_folder = new wxRadioButton(this, ID_RB_FOLDER, UT("USB-Stick mit Images (Ordner):"), wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP);
    top->Add(rb_folder, 0, wxALL, 6);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    txt_folder = new wxTextCtrl(this, ID_TXT_FOLDER, wxEmptyString, wxDefaultPosition, wxSize(420, -1));
    row->Add(txt_folder, 1, wxALIGN_CENTER_VERTICAL);
    bt_folder = new wxButton(this, ID_BT_FOLDER, wxT("..."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    row->Add(bt_folder, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    rb_raw = new wxRadioButton(this, ID_RB_RAW, UT("USB-Stick ohne Dateisystem (Gerät oder Stickdatei):"));
    top->Add(rb_raw, 0, wxALL, 6);
    wxBoxSizer* raw_row = new wxBoxSizer(wxHORIZONTAL);
    cb_raw = new wxComboBox(this, ID_CB_RAW, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                            wxCB_DROPDOWN);
    raw_row->Add(cb_raw, 1, wxALIGN_CENTER_VERTICAL);
    bt_raw = new wxButton(this, ID_BT_RAW, wxT("..."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    raw_row->Add(bt_raw, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    top->Add(raw_row, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 6, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, UT("Anzahl Slots (1 bis 1000):")), 0, wxALIGN_CENTER_VERTICAL);
    // The count applies to folders and raw sticks alike. The upper limit comes from the core,
    // while the label beside it spells out 1000 as text, so the two have to be changed together.
    sp_count = new wxSpinCtrl(this, ID_SP_COUNT, wxEmptyString, wxDefaultPosition, wxSize(110, -1),
                              wxSP_ARROW_KEYS, 1, zov::RAW_MAX_SLOTS, 100);
    grid->Add(sp_count, 0);
    grid->Add(new wxStaticText(this, wxID_ANY, UT("Diskettengrösse:")), 0, wxALIGN_CENTER_VERTICAL);
    wxBoxSizer* sizes = new wxBoxSizer(wxHORIZONTAL);
    // This second wxRB_GROUP keeps the sizes apart from the target choice; without it, picking a
    // size would clear the folder or raw button.
    rb_144 = new wxRadioButton(this, wxID_ANY, U("1.44MB"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    rb_720 = new wxRadioButton(this, wxID_ANY, U("720k"));
    sizes->Add(rb_144, 0, wxRIGHT, 12);
    sizes->Add(rb_720, 0);
    grid->Add(sizes, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(grid, 0, wxALL, 6);
    top->Add(new wxStaticText(
                 this, wxID_ANY,
                 UT("Slots mit Programmen bleiben erhalten. Was sonst überschrieben würde, wird vorher "
                    "erfragt.")),
             0, wxLEFT | wxRIGHT, 6);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    bt_ok = new wxButton(this, wxID_OK, UT("Vorbereiten"));
    bt_cancel = new wxButton(this, wxID_CANCEL, UT("Abbrechen"));
    buttons->Add(bt_ok, 0, wxRIGHT, 8);
    buttons->Add(bt_cancel, 0);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(top);

    // The scan runs once per dialog. A stick plugged in later is not in the list, but its path can
    // still be typed, since the combo box is editable.
    sticks = zov::scan_raw_sticks(sys_root, dev_root);
    for (const zov::RemovableDrive& d : sticks) cb_raw->Append(path_text(d.path));
    // The stick chosen as the drive, else the last folder or stick.
    const wxString drive = settings->Read(wxT("drive"), wxT("a"));
    // Both fields are filled whichever target is selected, so switching over shows the last path
    // at once.
    txt_folder->ChangeValue(settings->Read(wxT("usbfolder"), wxEmptyString));
    cb_raw->ChangeValue(settings->Read(wxT("usbstick"), wxEmptyString));
    if (drive == wxT("r"))
        rb_raw->SetValue(true);
    else
        rb_folder->SetValue(true);
    // A raw stick starts at 1.44MB whatever the stored size is. For example, drive "r" with an
    // empty "1.44MB" entry gives 1.44MB, while drive "a" with the same entry gives 720k.
    if (settings->Read(wxT("1.44MB"), wxEmptyString) == wxT("x") || drive == wxT("r"))
        rb_144->SetValue(true);
    else
        rb_720->SetValue(true);
    // Setting a radio button from code sends no event, so choice_changed has not run and the
    // fields must be matched to the choice here.
    enable_controls();
    Centre();
}

// The target group has just two buttons, so "not raw" means folder. A disabled field keeps its
// text.
void stick_dlg::enable_controls() {
    const bool raw = rb_raw->GetValue();
    txt_folder->Enable(!raw);
    bt_folder->Enable(!raw);
    cb_raw->Enable(raw);
    bt_raw->Enable(raw);
}

void stick_dlg::choice_changed(wxCommandEvent&) { enable_controls(); }

void stick_dlg::bt_folderClick(wxCommandEvent&) {
    ZXTRACE();
    wxDirDialog dlg(this, UT("Ordner des USB-Sticks wählen"), txt_folder->GetValue());
    if (dlg.ShowModal() == wxID_OK) txt_folder->SetValue(chosen_path(dlg));
}

void stick_dlg::bt_rawClick(wxCommandEvent&) {
    ZXTRACE();
    const wxString path = choose_stick_file(this, settings);
    // An empty path means the user cancelled; the field then keeps what was in it.
    if (!path.empty()) cb_raw->SetValue(path);
}

// The progress object lives for exactly one call: the result is computed before the object is
// destroyed on return. typ is 1 for 720k and 2 for 1.44MB, as bt_okClick derives it.
zov::PrepareResult stick_dlg::run(const std::string& where, bool folder, int count, int typ, bool force) {
    DiskProgress progress(frm, UT("Stick vorbereiten"),
                          UT("Bitte warten bis der Stick vorbereitet wurde..."));
    return folder ? zov::prepare_folder_stick(where, count, typ, force, progress.callback())
                  : zov::prepare_raw_stick(where, count, typ, force, progress.callback());
}

// Works on runs of like slots instead of single slots, which keeps the report short. Refused and
// failed slots count neither as made nor as kept, so the two totals may add up to less than the
// slots handled. With slots 0 to 4 made, 5 full and 6 refused, it counts 5 made and 1 kept and
// lists slots 5 and 6.
wxString stick_dlg::report_text(const zov::PrepareResult& r, bool folder, int typ) const {
    int made = 0, kept = 0;
    wxString lines;
    for (const zov::PrepareRun& s : zov::prepare_runs(r.slots)) {
        // Both ends belong to the run: first 3 and last 7 make 5 slots.
        const int n = s.last - s.first + 1;
        const wxString slot = n > 1 ? wxString::Format(UT("Slot %i bis %i"), s.first, s.last)
                                    : wxString::Format(UT("Slot %i"), s.first);
        switch (s.action) {
            case zov::PrepareAction::Made:
                made += n;
                break;
            case zov::PrepareAction::KeptEmpty:
                kept += n;
                break;
            case zov::PrepareAction::KeptFull:
                kept += n;
                lines += slot + wxT(": ") + U(s.what) + UT(", bleibt erhalten\n");
                break;
            case zov::PrepareAction::Overwritten:
                made += n;
                lines += slot + wxT(": ") + path_text(s.what) + UT(", überschrieben\n");
                break;
            case zov::PrepareAction::Refused:
                lines += slot + wxT(": ") + path_text(s.what) + UT(", nicht überschrieben\n");
                break;
            case zov::PrepareAction::Failed:
                lines += slot + UT(" kann nicht geschrieben werden: ") + U(s.error) + wxT("\n");
                break;
        }
    }
    // TRANSLATORS: "3 Slots vorbereitet (1.44MB), 1 vorhandener blieb."
    wxString text = wxString::Format(
        UT("%s vorbereitet (%s), %s."), wxString::Format(UTN("%i Slot", "%i Slots", made), made),
        typ == 1 ? U("720k") : U("1.44MB"),
        wxString::Format(UTN("%i vorhandener blieb", "%i vorhandene blieben", kept), kept));
    // The number of results serves as the first untouched slot, which relies on one result per
    // slot counted from 0: 12 results cover slots 0 to 11, so the text says "ab 12".
    if (r.cancelled)
        text += wxString::Format(UT("\nAbgebrochen: die Slots ab %i wurden nicht bearbeitet."),
                                 static_cast<int>(r.slots.size()));
    if (!lines.empty()) text += wxT("\n\n") + lines;
    if (!r.ok && !folder && !r.cancelled) text += UT("\nDer Stick ist nicht vollständig vorbereitet.");
    // FF.CFG and gaps in the numbering matter only to a folder. An existing file that already fits
    // gets no line.
    if (folder) {
        text += wxT("\n");
        if (r.cfg_written)
            text += wxString::Format(UT("\n%s angelegt: %s"), zov::FF_CFG_NAME, zov::FF_CFG_LINE);
        else if (!r.cfg_ok)
            text += wxString::Format(
                UT("\n%s ist vorhanden und bleibt unverändert; für nummerierte Images braucht "
                   "sie die Zeile:\n%s"),
                zov::FF_CFG_NAME, zov::FF_CFG_LINE);
        if (!r.error.empty()) text += wxT("\n") + U(r.error);
        if (!r.gaps.empty())
            text += wxString::Format(
                UT("\nLücke: es fehlen die Slots %s; der Emulator zeigt die Images danach nicht "
                   "an."),
                U(zov::number_ranges(r.gaps)));
    }
    return text;
}

void stick_dlg::bt_okClick(wxCommandEvent&) {
    ZXTRACE();
    const bool folder = rb_folder->GetValue();
    const wxString where_text = folder ? txt_folder->GetValue() : cb_raw->GetValue();
    const std::string where = path_bytes(where_text);
    const int count = sp_count->GetValue(), typ = rb_720->GetValue() ? 1 : 2;
    // Returns nothing, so "return refuse(...)" shows the message and leaves the handler with the
    // dialog still open.
    auto refuse = [this](const wxString& text) {
        wxMessageBox(text, UT("Stick vorbereiten"), wxOK | wxICON_ERROR, this);
    };
    if (where.empty())
        return refuse(folder ? UT("Bitte den Ordner des USB-Sticks angeben.")
                             : UT("Bitte den Emulator-Stick (Gerät oder Stickdatei) angeben."));
    struct stat st;
    // stat follows symbolic links, so a link to a folder is accepted.
    if (folder && (stat(where.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        return refuse(wxString::Format(UT("%s ist kein Ordner."), where_text));
    if (!folder) {
        // A stick shorter than the slots asked for is said by the preparing itself.
        const wxString problem = raw_stick_problem(where_text);
        if (!problem.empty()) return refuse(problem);
    }
    zov::PrepareResult r = run(where, folder, count, typ, false);
    // An error without any slot results ends here. An error that comes with results goes on to the
    // report instead.
    if (!r.error.empty() && r.slots.empty())
        return refuse(wxString::Format(U("%s: %s"), where_text, U(r.error)));
    // What would be overwritten is asked about first; the answer is the "--force".
    wxString refused;
    for (const zov::PrepareRun& s : zov::prepare_runs(r.slots))
        if (s.action == zov::PrepareAction::Refused)
            refused += (s.last > s.first ? wxString::Format(UT("Slot %i bis %i"), s.first, s.last)
                                         : wxString::Format(UT("Slot %i"), s.first)) +
                       wxT(": ") + path_text(s.what) + wxT("\n");
    // The question appears only if something was refused, and No is the preset answer. After a No,
    // r remains the result of the first pass and the report lists those slots as not overwritten.
    if (!refused.empty() &&
        wxMessageBox(
            UT("Diese Slots enthalten etwas anderes als eine leere Zov Diskette der gewählten Grösse:\n\n") +
                refused + UT("\nSollen sie überschrieben werden?"),
            UT("Stick vorbereiten"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) == wxYES)
        r = run(where, folder, count, typ, true);
    report = report_text(r, folder, typ);
    // Gaps or an unsuitable FF.CFG turn the icon into a warning, but only r.ok decides below
    // whether the dialog closes.
    const bool clean = r.ok && r.gaps.empty() && r.cfg_ok;
    wxMessageBox(report, UT("Stick vorbereiten"), wxOK | (clean ? wxICON_INFORMATION : wxICON_WARNING), this);
    // The status bar gets just the summary sentence, since the details start after the first line
    // break.
    frm->setstatus(report.BeforeFirst('\n'));
    if (!r.ok) return;
    // EndModal may only be called while the modal loop runs; otherwise just the return code is
    // set.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
