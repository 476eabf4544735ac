// USB floppy drives and USB floppy emulators.
#include "disk/usb_ch.h"
#include "app/latin1.h"

#include <wx/artprov.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include <sys/stat.h>

#include <cerrno>

#include "app/Project2Frm.h"
#include "app/desk.h"
#include "app/paths.h"
#include "app/zxLog.h"
#include "disk/emulator.h"
#include "disk/imaging.h"
#include "disk/layout.h"
#include "disk/stick.h"
#include "editor/printpages.h"

// Lets the user choose between a USB floppy drive, a folder of images and a raw stick, shows what
// the slots of a stick hold, and stores the choice in the settings. The three radio buttons decide
// which field counts; a change of button or path makes fill_slots rebuild the list from the stick.
// row_slot grows together with the list rows, so that a selected row leads back to its slot
// number. The settings of the choice are written only by bt_okClick, after its checks have passed.
// The file chooser and the raw stick check are free functions, because the dialog that prepares
// sticks uses them too.
std::string usb_ch::sys_root = "/sys";
std::string usb_ch::dev_root = "/dev";

namespace {

// The anonymous namespace lets these names exist in the preparing dialog as well, with other
// values.
enum {
    ID_RB_DRIVE = 2001,
    ID_LB_DRIVES,
    ID_RB_STICK,
    ID_TXT_FOLDER,
    ID_BT_FOLDER,
    ID_SP_SLOT,
    ID_LC_SLOTS,
    ID_RB_RAW,
    ID_CB_RAW,
    ID_BT_RAW,
    ID_BT_PRINT,
};

// A known floppy size wins and gives its geometry's name. Otherwise 0 stands for a drive without a
// disk, and other sizes are shown as a plain byte count.
wxString size_text(long long bytes) {
    if (const zov::Geometry* g = zov::geometry_for_size(bytes)) return wxString::FromAscii(g->name);
    if (bytes == 0) return UT("keine Diskette");
    return wxString::Format(wxT("%lld Bytes"), bytes);
}

// The main window, whose print path prints the slot index.
Project2Frm* main_window() {
    // Searches by type because the dialog's parent is a plain wxWindow that need not be the main
    // window. The result is null when no such window is open, and callers have to check for that.
    for (wxWindow* w : wxTopLevelWindows)
        if (Project2Frm* f = dynamic_cast<Project2Frm*>(w)) return f;
    return nullptr;
}

}  // namespace

// Starts in the directory last used for images and remembers the new one only after OK, so
// cancelling changes no setting.
wxString choose_stick_file(wxWindow* parent, wxConfigBase* settings) {
    wxFileDialog fd(parent, UT("Emulator-Stick oder Stickdatei wählen"), last_dir(settings, DirKind::Images),
                    wxEmptyString, UT("Alle Dateien|*.*"), wxFD_OPEN);
    if (fd.ShowModal() != wxID_OK) return wxString();
    const wxString path = chosen_path(fd);
    remember_dir(settings, DirKind::Images, path);
    return path;
}

// The checks run from the general to the specific, and the first that fails supplies the sentence.
// size_out is set as soon as the size has been asked for, even if a later check fails, but stays
// untouched when the path is empty. A negative size means the stick could not be opened or
// measured, with the reason in e.
wxString raw_stick_problem(const wxString& stick, long long* size_out) {
    if (stick.empty()) return UT("Bitte den Emulator-Stick (Gerät oder Stickdatei) angeben.");
    int e = 0;
    const long long size = zov::stick_size(path_bytes(stick), &e);
    if (size_out) *size_out = size;
    // A folder is picked out before the general open error so that the message can point to the
    // option meant for folders.
    if (size < 0 && e == EISDIR)
        return wxString::Format(
            UT("%s ist ein Ordner; einen Ordner mit Images unter \"USB-Stick mit Images\" "
               "wählen."),
            stick);
    if (size < 0)
        return wxString::Format(UT("Emulator-Stick %s: %s."), stick,
                                wxString::FromUTF8(zov::stick_open_reason(e).c_str()));
    // Tested before the slot count, so that a disk image gets the hint to its own option instead
    // of being judged by its length as a stick.
    if (zov::is_standard_image_size(size))
        return wxString::Format(
            UT("%s ist ein Disketten-Image, kein Stick; dafür \"Disketten Image:\" wählen."), stick);
    if (zov::raw_slot_count(size) == 0)
        return wxString::Format(
            UT("%s ist kein Emulator-Stick: kürzer als ein Slot (%lld Bytes, ein Slot hat 1474560)."), stick,
            size);
    return wxString();
}

// Both path fields share one handler, since fill_slots finds out itself which of them counts. The
// drive list needs no entry: its selection is read when OK is pressed.
BEGIN_EVENT_TABLE(usb_ch, wxDialog)
EVT_BUTTON(wxID_OK, usb_ch::bt_okClick)
EVT_BUTTON(ID_BT_FOLDER, usb_ch::bt_folderClick)
EVT_BUTTON(ID_BT_RAW, usb_ch::bt_rawClick)
EVT_BUTTON(ID_BT_PRINT, usb_ch::bt_printClick)
EVT_LIST_ITEM_SELECTED(ID_LC_SLOTS, usb_ch::slot_selected)
EVT_RADIOBUTTON(ID_RB_DRIVE, usb_ch::choice_changed)
EVT_RADIOBUTTON(ID_RB_STICK, usb_ch::choice_changed)
EVT_RADIOBUTTON(ID_RB_RAW, usb_ch::choice_changed)
EVT_TEXT(ID_TXT_FOLDER, usb_ch::folder_changed)
EVT_TEXT(ID_CB_RAW, usb_ch::folder_changed)
END_EVENT_TABLE()

usb_ch::usb_ch(wxConfigBase* settings_, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, UT("USB-Laufwerk / Emulator wählen"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      settings(settings_) {
    ZXTRACE();
    SetIcon(wxArtProvider::GetIcon(wxART_FLOPPY, wxART_FRAME_ICON));
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

    // Starts the group that rb_stick and rb_raw join by following without the flag, so that one of
    // the three is chosen at a time.
    rb_drive = new wxRadioButton(this, ID_RB_DRIVE, UT("USB-Diskettenlaufwerk:"), wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
    top->Add(rb_drive, 0, wxALL, 6);
    lb_drives = new wxListBox(this, ID_LB_DRIVES, wxDefaultPosition, wxSize(-1, 70));
    top->Add(lb_drives, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    rb_stick = new wxRadioButton(this, ID_RB_STICK, UT("USB-Stick mit Images (Emulator):"));
    top->Add(rb_stick, 0, wxALL, 6);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    txt_folder = new wxTextCtrl(this, ID_TXT_FOLDER, wxEmptyString);
    row->Add(txt_folder, 1, wxALIGN_CENTER_VERTICAL);
    bt_folder = new wxButton(this, ID_BT_FOLDER, wxT("..."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    row->Add(bt_folder, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    rb_raw = new wxRadioButton(this, ID_RB_RAW,
                               UT("USB-Stick ohne Dateisystem (Emulator, Gerät oder Stickdatei):"));
    top->Add(rb_raw, 0, wxALL, 6);
    wxBoxSizer* raw_row = new wxBoxSizer(wxHORIZONTAL);
    cb_raw = new wxComboBox(this, ID_CB_RAW, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                            wxCB_DROPDOWN);
    raw_row->Add(cb_raw, 1, wxALIGN_CENTER_VERTICAL);
    bt_raw = new wxButton(this, ID_BT_RAW, wxT("..."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    raw_row->Add(bt_raw, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    top->Add(raw_row, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    wxBoxSizer* slot_row = new wxBoxSizer(wxHORIZONTAL);
    slot_row->Add(new wxStaticText(this, wxID_ANY, UT("Slot:")), 0, wxALIGN_CENTER_VERTICAL);
    // One slot field serves both kinds of stick. Its range is the general limit; whether a slot
    // lies on a particular raw stick is checked in bt_okClick.
    sp_slot = new wxSpinCtrl(this, ID_SP_SLOT, wxEmptyString, wxDefaultPosition, wxSize(110, -1),
                             wxSP_ARROW_KEYS, 0, zov::MAX_SLOT, 0);
    slot_row->Add(sp_slot, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    slot_row->AddStretchSpacer();
    bt_print = new wxButton(this, ID_BT_PRINT, UT("Slot-Verzeichnis drucken..."));
    slot_row->Add(bt_print, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(slot_row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);

    lc_slots =
        new wxListCtrl(this, ID_LC_SLOTS, wxDefaultPosition, wxSize(600, 200), wxLC_REPORT | wxLC_SINGLE_SEL);
    // The order of these columns is fixed by fill_slots, which fills them by index 0 to 5.
    lc_slots->AppendColumn(UT("Slot"), wxLIST_FORMAT_RIGHT, 50);
    lc_slots->AppendColumn(UT("Datei / Art"), wxLIST_FORMAT_LEFT, 120);
    lc_slots->AppendColumn(UT("Grösse"), wxLIST_FORMAT_LEFT, 70);
    lc_slots->AppendColumn(UT("Name"), wxLIST_FORMAT_LEFT, 110);
    lc_slots->AppendColumn(UT("Typ"), wxLIST_FORMAT_LEFT, 150);
    lc_slots->AppendColumn(UT("Bytes"), wxLIST_FORMAT_RIGHT, 70);
    top->Add(lc_slots, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
    st_note = new wxStaticText(this, wxID_ANY, wxEmptyString);
    top->Add(st_note, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    bt_ok = new wxButton(this, wxID_OK, wxT("OK"));
    bt_cancel = new wxButton(this, wxID_CANCEL, UT("Abbrechen"));
    buttons->Add(bt_ok, 0, wxRIGHT, 8);
    buttons->Add(bt_cancel, 0);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(top);

    // The drives must be known before the stored one can be looked up and before the radio button
    // is chosen below.
    fill_drives();
    const wxString drive = settings->Read(wxT("drive"), wxT("a"));
    const wxString usbdrive = settings->Read(wxT("usbdrive"), wxEmptyString);
    // Compared by path and not by list position, because the position depends on which drives are
    // plugged in now. If the stored drive is absent, nothing is selected here and the first drive
    // is taken further down.
    for (size_t i = 0; i < drives.size(); ++i)
        if (path_text(drives[i].path) == usbdrive) lb_drives->SetSelection(static_cast<int>(i));
    // ChangeValue sends no text event. SetValue would run fill_slots here, before the radio button
    // that it reads has been set.
    txt_folder->ChangeValue(settings->Read(wxT("usbfolder"), wxEmptyString));
    cb_raw->ChangeValue(settings->Read(wxT("usbstick"), wxEmptyString));
    int slot = 0;
    // An entry that is no valid slot number falls back to slot 0, whatever the parser may have
    // left in the variable.
    if (!zov::parse_slot_number(path_bytes(settings->Read(wxT("usbslot"), wxT("0"))), slot)) slot = 0;
    sp_slot->SetValue(slot);
    // The stored choice is followed when it can be. "d" without a drive present ends at the folder
    // option, and so does "a"; "a" with a drive present selects the drive.
    if (drive == wxT("d") && !drives.empty())
        rb_drive->SetValue(true);
    else if (drive == wxT("r"))
        rb_raw->SetValue(true);
    else if (drive == wxT("u") || drives.empty())
        rb_stick->SetValue(true);
    else
        rb_drive->SetValue(true);
    if (lb_drives->GetSelection() == wxNOT_FOUND && !drives.empty()) lb_drives->SetSelection(0);
    // None of the settings above sent an event, so the list and the enabled state have to be
    // brought up to date by hand.
    fill_slots();
    enable_controls();
    Centre();
}

// Keeps the list box in the same order as drives, since bt_okClick uses the selected index
// directly in that vector.
void usb_ch::fill_drives() {
    drives = zov::scan_floppy_drives(sys_root, dev_root);
    lb_drives->Clear();
    for (const zov::RemovableDrive& d : drives)
        lb_drives->Append(path_text(d.label()) + wxT(" - ") + size_text(d.bytes) + wxT(" - ") +
                          path_text(d.path));
    // This line has no entry in drives behind it, which is why an empty drives is tested before a
    // selection is used.
    if (drives.empty()) lb_drives->Append(UT("(kein USB-Diskettenlaufwerk gefunden)"));
    // Raw sticks by their stable names; a stick file is typed or chosen with "...".
    sticks = zov::scan_raw_sticks(sys_root, dev_root);
    for (const zov::RemovableDrive& d : sticks) cb_raw->Append(path_text(d.path));
}

// Yields the folder text when a floppy drive is chosen too, so a caller for whom that matters has
// to check rb_drive itself.
wxString usb_ch::stick_path() const {
    return rb_raw->GetValue() ? cb_raw->GetValue() : txt_folder->GetValue();
}

// Clears the rows, row_slot, the count and the note first, so that each early return leaves an
// empty list and not the slots of the previous stick.
void usb_ch::fill_slots() {
    lc_slots->DeleteAllItems();
    row_slot.clear();
    slot_count = -1;
    st_note->SetLabel(wxEmptyString);
    const bool raw = rb_raw->GetValue();
    const wxString where = stick_path();
    if (where.empty() || rb_drive->GetValue()) return;
    std::vector<zov::SlotInfo> slots;
    if (raw) {
        std::string err;
        slots = zov::list_raw_slots(path_bytes(where), &err);
        if (!err.empty()) {
            st_note->SetLabel(wxString::FromUTF8(err.c_str()));
            return;
        }
        // Set before the test for an empty list: a stick that is too short gives 0, while one that
        // could not be listed keeps -1.
        slot_count = static_cast<int>(slots.size());
        if (slots.empty()) {
            st_note->SetLabel(UT("Kein Emulator-Stick: kürzer als ein Slot (1474560 Bytes)."));
            return;
        }
    } else {
        slots = zov::list_slots(path_bytes(where));
    }
    // A slot takes one row per program, or a single row saying why it has none. Slot 3 with two
    // programs followed by an empty slot 4 gives three rows, and row_slot becomes 3, 3, 4.
    for (const zov::SlotInfo& s : slots) {
        // The only place that inserts rows. It appends at the end and pushes one entry to row_slot
        // each time, which keeps row index and vector index equal. A negative slot leaves the
        // first column blank but still gets its entry.
        auto add = [&](const wxString& name, const wxString& typ, const wxString& bytes) {
            const long row = lc_slots->InsertItem(
                lc_slots->GetItemCount(), s.slot >= 0 ? wxString::Format(wxT("%d"), s.slot) : wxString());
            lc_slots->SetItem(row, 1, raw ? UT("Roh-Slot") : path_text(s.file));
            lc_slots->SetItem(row, 2, s.floppy_typ ? size_text(s.size) : wxString(wxT("-")));
            lc_slots->SetItem(row, 3, name);
            lc_slots->SetItem(row, 4, typ);
            lc_slots->SetItem(row, 5, bytes);
            // Red marks both unreadable slots and those that hold something other than a Zov disk.
            if (!s.floppy_typ) lc_slots->SetItemTextColour(row, *wxRED);
            row_slot.push_back(s.slot);
        };
        // The order matters: whether a slot is readable comes first, then whether it is a Zov
        // disk, and only then does a lack of programs mean "leer".
        if (!s.readable)
            add(wxEmptyString, raw ? UT("nicht lesbar") : UT("kein Disketten-Image"),
                wxString::Format(wxT("%lld"), s.size));
        else if (!s.floppy_typ)
            add(wxEmptyString, UT("keine Zov-Diskette"), size_text(s.size));
        else if (s.programs.empty())
            add(wxEmptyString, UT("leer"), wxEmptyString);
        for (const zov::SlotProgram& p : s.programs)
            add(latin1(p.name),
                p.typ == 2   ? UT("Unterprogramm")
                : p.typ == 1 ? UT("Programm")
                             : wxString::Format(UT("Typ %d"), p.typ),
                wxString::Format(wxT("%zu"), p.size));
    }
    wxString note =
        raw ? wxString::Format(UTN("%i Slots auf dem Stick.", "%i Slots auf dem Stick.", slot_count),
                               slot_count)
            : wxString::Format(UTN("%i Images im Ordner.", "%i Images im Ordner.", slots.size()),
                               static_cast<int>(slots.size()));
    // Gaps can occur only in a folder, where each slot is a file of its own; on a raw stick a
    // slot's place follows from its number.
    const std::vector<int> gaps = raw ? std::vector<int>() : zov::slot_gaps(slots);
    if (!gaps.empty())
        note += wxT(" ") +
                wxString::Format(UT("Lücke: es fehlen die Slots %s; der Emulator zeigt die Images danach "
                                    "nicht an (Stick vorbereiten füllt sie)."),
                                 wxString::FromUTF8(zov::number_ranges(gaps).c_str()));
    st_note->SetLabel(note);
    // Wrap breaks the label as it stands at that moment, so it has to follow SetLabel.
    st_note->Wrap(lc_slots->GetSize().x);
}

// The slot field, list and print button serve both kinds of stick and are off only for a floppy
// drive. The drive list also stays off when it holds nothing but the placeholder line.
void usb_ch::enable_controls() {
    const bool stick = rb_stick->GetValue(), raw = rb_raw->GetValue();
    lb_drives->Enable(!stick && !raw && !drives.empty());
    txt_folder->Enable(stick);
    bt_folder->Enable(stick);
    cb_raw->Enable(raw);
    bt_raw->Enable(raw);
    sp_slot->Enable(stick || raw);
    lc_slots->Enable(stick || raw);
    bt_print->Enable(stick || raw);
}

void usb_ch::choice_changed(wxCommandEvent&) {
    fill_slots();
    enable_controls();
}

// Runs on each change of the text, so while a path is being typed the list is read again for every
// intermediate state.
void usb_ch::folder_changed(wxCommandEvent&) { fill_slots(); }

void usb_ch::slot_selected(wxListEvent& event) {
    const long row = event.GetIndex();
    // Rows of files that belong to no slot carry -1 and leave the slot field as it is; the bounds
    // test covers an index without an entry in row_slot.
    if (row >= 0 && static_cast<size_t>(row) < row_slot.size() && row_slot[row] >= 0)
        sp_slot->SetValue(row_slot[row]);
}

void usb_ch::bt_folderClick(wxCommandEvent&) {
    ZXTRACE();
    wxDirDialog dlg(this, UT("Ordner des USB-Sticks wählen"), txt_folder->GetValue());
    // SetValue, unlike ChangeValue, sends the text event, and that refreshes the slot list for the
    // new folder.
    if (dlg.ShowModal() == wxID_OK) txt_folder->SetValue(chosen_path(dlg));
}

void usb_ch::bt_rawClick(wxCommandEvent&) {
    ZXTRACE();
    const wxString path = choose_stick_file(this, settings);
    if (!path.empty()) cb_raw->SetValue(path);  // the slot list follows
}

void usb_ch::bt_printClick(wxCommandEvent&) {
    ZXTRACE();
    const wxString where = stick_path();
    Project2Frm* f = main_window();
    if (where.empty() || !f) return;
    // Hands over the path and not the rows on display, so the printing does not depend on the list
    // control.
    f->print_pages(Project2Frm::PrintKind::SlotIndex, path_bytes(where));
}

// Each refusal returns before the first Write of its branch, so a rejected choice leaves the
// stored one whole.
void usb_ch::bt_okClick(wxCommandEvent&) {
    ZXTRACE();
    auto refuse = [this](const wxString& text) {
        wxMessageBox(text, UT("Fehler"), wxOK | wxICON_ERROR, this);
    };
    if (rb_raw->GetValue()) {
        const wxString stick = cb_raw->GetValue();
        long long size = -1;
        // The check also delivers the size, which the slot test below needs.
        const wxString problem = raw_stick_problem(stick, &size);
        if (!problem.empty()) return refuse(problem);
        const int slot = sp_slot->GetValue();
        // Slots count from 0, so a stick with 10 slots takes 0 to 9 and slot 10 is refused.
        if (slot >= zov::raw_slot_count(size))
            return refuse(
                wxString::Format(UT("Slot %i liegt nicht auf dem Emulator-Stick %s: er fasst %i Slots."),
                                 slot, stick, zov::raw_slot_count(size)));
        settings->Write(wxT("drive"), wxT("r"));
        settings->Write(wxT("usbstick"), stick);
        settings->Write(wxT("usbslot"), static_cast<long>(slot));
    } else if (rb_stick->GetValue()) {
        if (txt_folder->GetValue().empty()) return refuse(UT("Bitte den Ordner des USB-Sticks angeben."));
        settings->Write(wxT("drive"), wxT("u"));
        settings->Write(wxT("usbfolder"), txt_folder->GetValue());
        settings->Write(wxT("usbslot"), static_cast<long>(sp_slot->GetValue()));
    } else {
        const int sel = lb_drives->GetSelection();
        // The placeholder line can yield index 0 although drives has no element, so the selection
        // alone would not be enough to index the vector.
        if (drives.empty() || sel == wxNOT_FOUND)
            return refuse(UT("Es ist kein USB-Diskettenlaufwerk ausgewählt."));
        settings->Write(wxT("drive"), wxT("d"));
        settings->Write(wxT("usbdrive"), path_text(drives[sel].path));
    }
    // Writes the settings out at once instead of leaving that until the config object is
    // destroyed.
    settings->Flush();
    // Ends the modal loop; a test that answers ShowModal itself reads the return code instead.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
