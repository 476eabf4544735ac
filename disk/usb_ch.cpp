// USB floppy drives and USB floppy emulators.
#include "disk/usb_ch.h"
#include "app/latin1.h"

#include <wx/artprov.h>
#include <wx/dirdlg.h>

#include "app/paths.h"
#include "app/zxLog.h"
#include "disk/emulator.h"
#include "disk/layout.h"

std::string usb_ch::sys_root = "/sys";
std::string usb_ch::dev_root = "/dev";

namespace {

enum {
    ID_RB_DRIVE = 2001,
    ID_LB_DRIVES,
    ID_RB_STICK,
    ID_TXT_FOLDER,
    ID_BT_FOLDER,
    ID_SP_SLOT,
    ID_LC_SLOTS,
};

wxString size_text(long long bytes) {
    if (const zov::Geometry* g = zov::geometry_for_size(bytes)) return wxString::FromAscii(g->name);
    if (bytes == 0) return U("keine Diskette");
    return wxString::Format(wxT("%lld Bytes"), bytes);
}

}  // namespace

BEGIN_EVENT_TABLE(usb_ch, wxDialog)
EVT_BUTTON(wxID_OK, usb_ch::bt_okClick)
EVT_BUTTON(ID_BT_FOLDER, usb_ch::bt_folderClick)
EVT_LIST_ITEM_SELECTED(ID_LC_SLOTS, usb_ch::slot_selected)
EVT_RADIOBUTTON(ID_RB_DRIVE, usb_ch::choice_changed)
EVT_RADIOBUTTON(ID_RB_STICK, usb_ch::choice_changed)
EVT_TEXT(ID_TXT_FOLDER, usb_ch::folder_changed)
END_EVENT_TABLE()

usb_ch::usb_ch(wxConfigBase* settings_, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, U("USB-Laufwerk / Emulator wählen"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      settings(settings_) {
    ZXTRACE();
    SetIcon(wxArtProvider::GetIcon(wxART_FLOPPY, wxART_FRAME_ICON));
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

    rb_drive = new wxRadioButton(this, ID_RB_DRIVE, U("USB-Diskettenlaufwerk:"), wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
    top->Add(rb_drive, 0, wxALL, 6);
    lb_drives = new wxListBox(this, ID_LB_DRIVES, wxDefaultPosition, wxSize(-1, 70));
    top->Add(lb_drives, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    rb_stick = new wxRadioButton(this, ID_RB_STICK, U("USB-Stick (Emulator):"));
    top->Add(rb_stick, 0, wxALL, 6);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    txt_folder = new wxTextCtrl(this, ID_TXT_FOLDER, wxEmptyString);
    row->Add(txt_folder, 1, wxALIGN_CENTER_VERTICAL);
    bt_folder = new wxButton(this, ID_BT_FOLDER, wxT("..."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    row->Add(bt_folder, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    row->Add(new wxStaticText(this, wxID_ANY, U("Slot:")), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    sp_slot = new wxSpinCtrl(this, ID_SP_SLOT, wxEmptyString, wxDefaultPosition, wxSize(110, -1),
                             wxSP_ARROW_KEYS, 0, zov::MAX_SLOT, 0);
    row->Add(sp_slot, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    lc_slots =
        new wxListCtrl(this, ID_LC_SLOTS, wxDefaultPosition, wxSize(560, 200), wxLC_REPORT | wxLC_SINGLE_SEL);
    lc_slots->AppendColumn(U("Slot"), wxLIST_FORMAT_RIGHT, 50);
    lc_slots->AppendColumn(U("Datei"), wxLIST_FORMAT_LEFT, 130);
    lc_slots->AppendColumn(U("Name"), wxLIST_FORMAT_LEFT, 110);
    lc_slots->AppendColumn(U("Typ"), wxLIST_FORMAT_LEFT, 150);
    lc_slots->AppendColumn(U("Bytes"), wxLIST_FORMAT_RIGHT, 70);
    top->Add(lc_slots, 1, wxEXPAND | wxALL, 6);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    bt_ok = new wxButton(this, wxID_OK, wxT("OK"));
    bt_cancel = new wxButton(this, wxID_CANCEL, U("Abbrechen"));
    buttons->Add(bt_ok, 0, wxRIGHT, 8);
    buttons->Add(bt_cancel, 0);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(top);

    fill_drives();
    const wxString drive = settings->Read(wxT("drive"), wxT("a"));
    const wxString usbdrive = settings->Read(wxT("usbdrive"), wxEmptyString);
    for (size_t i = 0; i < drives.size(); ++i)
        if (path_text(drives[i].path) == usbdrive) lb_drives->SetSelection(static_cast<int>(i));
    txt_folder->ChangeValue(settings->Read(wxT("usbfolder"), wxEmptyString));
    sp_slot->SetValue(static_cast<int>(settings->ReadLong(wxT("usbslot"), 0)));
    if (drive == wxT("d") && !drives.empty())
        rb_drive->SetValue(true);
    else if (drive == wxT("u") || drives.empty())
        rb_stick->SetValue(true);
    else
        rb_drive->SetValue(true);
    if (lb_drives->GetSelection() == wxNOT_FOUND && !drives.empty()) lb_drives->SetSelection(0);
    fill_slots();
    enable_controls();
    Centre();
}

void usb_ch::fill_drives() {
    drives = zov::scan_floppy_drives(sys_root, dev_root);
    lb_drives->Clear();
    for (const zov::RemovableDrive& d : drives)
        lb_drives->Append(path_text(d.label()) + wxT(" - ") + size_text(d.bytes) + wxT(" - ") +
                          path_text(d.path));
    if (drives.empty()) lb_drives->Append(U("(kein USB-Diskettenlaufwerk gefunden)"));
}

void usb_ch::fill_slots() {
    lc_slots->DeleteAllItems();
    row_slot.clear();
    const wxString folder = txt_folder->GetValue();
    if (folder.empty()) return;
    for (const zov::SlotInfo& s : zov::list_slots(path_bytes(folder))) {
        auto add = [&](const wxString& name, const wxString& typ, const wxString& bytes) {
            const long row = lc_slots->InsertItem(
                lc_slots->GetItemCount(), s.slot >= 0 ? wxString::Format(wxT("%d"), s.slot) : wxString());
            lc_slots->SetItem(row, 1, path_text(s.file));
            lc_slots->SetItem(row, 2, name);
            lc_slots->SetItem(row, 3, typ);
            lc_slots->SetItem(row, 4, bytes);
            if (!s.floppy_typ) lc_slots->SetItemTextColour(row, *wxRED);
            row_slot.push_back(s.slot);
        };
        if (!s.readable)
            add(wxEmptyString, U("kein Disketten-Image"), wxString::Format(wxT("%lld"), s.size));
        else if (!s.floppy_typ)
            add(wxEmptyString, U("keine Zov-Diskette"), size_text(s.size));
        else if (s.programs.empty())
            add(wxEmptyString, U("leer"), size_text(s.size));
        for (const zov::SlotProgram& p : s.programs)
            add(latin1(p.name),
                p.typ == 2   ? U("Unterprogramm")
                : p.typ == 1 ? U("Programm")
                             : wxString::Format(wxT("Typ %d"), p.typ),
                wxString::Format(wxT("%zu"), p.size));
    }
}

void usb_ch::enable_controls() {
    const bool stick = rb_stick->GetValue();
    lb_drives->Enable(!stick && !drives.empty());
    txt_folder->Enable(stick);
    bt_folder->Enable(stick);
    sp_slot->Enable(stick);
    lc_slots->Enable(stick);
}

void usb_ch::choice_changed(wxCommandEvent&) { enable_controls(); }

void usb_ch::folder_changed(wxCommandEvent&) { fill_slots(); }

void usb_ch::slot_selected(wxListEvent& event) {
    const long row = event.GetIndex();
    if (row >= 0 && static_cast<size_t>(row) < row_slot.size() && row_slot[row] >= 0)
        sp_slot->SetValue(row_slot[row]);
}

void usb_ch::bt_folderClick(wxCommandEvent&) {
    ZXTRACE();
    wxDirDialog dlg(this, U("Ordner des USB-Sticks wählen"), txt_folder->GetValue());
    if (dlg.ShowModal() == wxID_OK) txt_folder->SetValue(chosen_path(dlg));
}

void usb_ch::bt_okClick(wxCommandEvent&) {
    ZXTRACE();
    if (rb_stick->GetValue()) {
        if (txt_folder->GetValue().empty()) {
            wxMessageBox(U("Bitte den Ordner des USB-Sticks angeben."), U("Fehler"), wxOK | wxICON_ERROR,
                         this);
            return;
        }
        settings->Write(wxT("drive"), wxT("u"));
        settings->Write(wxT("usbfolder"), txt_folder->GetValue());
        settings->Write(wxT("usbslot"), static_cast<long>(sp_slot->GetValue()));
    } else {
        const int sel = lb_drives->GetSelection();
        if (drives.empty() || sel == wxNOT_FOUND) {
            wxMessageBox(U("Es ist kein USB-Diskettenlaufwerk ausgewählt."), U("Fehler"), wxOK | wxICON_ERROR,
                         this);
            return;
        }
        settings->Write(wxT("drive"), wxT("d"));
        settings->Write(wxT("usbdrive"), path_text(drives[sel].path));
    }
    settings->Flush();
    // Ends the modal loop; a test that answers ShowModal itself reads the return code instead.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
