#pragma once
// USB floppy drives and USB floppy emulators, reached from the drive choice dialog.
//
// - A USB floppy drive appears as a removable block device; the dialog lists those of floppy
//   size (and floppy drives without a disk) and stores the chosen one by its stable path:
//   "drive" = "d", "usbdrive" = the path.
// - A USB stick for a floppy emulator is a folder and a slot number 0..999; the slot's image
//   DSKA<NNNN>.IMG in that folder is the disk: "drive" = "u", "usbfolder", "usbslot".
// - A raw emulator stick (no file system; slot N at byte N x 1.5 MiB) is a block device, offered
//   from every removable device of at least one slot by its /dev/disk/by-id name (with its size,
//   the slots it holds and "keine Zov-Diskette" for a new stick), or a
//   file holding a copy of a stick, typed or chosen with "...": "drive" = "r", "usbstick" = its
//   path, "usbslot" the slot (shared with the image-file stick). "usbfolder" is kept, so going
//   back to the folder finds it again.
// - The slot list shows every slot of the chosen stick with its kind, size and programs, from
//   the core's listing (the one `zovdisk slots` shows); images that are not Zov disks are marked,
//   gaps in an image-file stick's numbering are named below the list. Choosing a row chooses its
//   slot. "Slot-Verzeichnis drucken..." prints the list as the slot index page.
// - OK stores the choice and ends the dialog with wxID_OK, after refusing a stick that is none
//   (a folder, a FIFO, a disk image, shorter than one slot) or a slot that does not lie on it;
//   "Abbrechen" stores nothing.
#include <wx/wx.h>
#include <wx/config.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>

#include <string>
#include <vector>

#include "disk/removable.h"

// Puts `field` (a stick's folder or path) in a row of `top` with a "..." button of `button_id`
// beside it; the button.
wxButton* add_browse_row(wxWindow* parent, wxSizer* top, wxWindow* field, int button_id);
// "..." beside a stick's folder: the folder dialog, starting at the folder in `field`.
void browse_stick_folder(wxWindow* parent, wxTextCtrl* field);
// "..." beside a raw stick's path: the chosen stick file into `field`.
void browse_stick_file(wxWindow* parent, wxConfigBase* settings, wxComboBox* field);

// The stick file chosen with "..." beside a raw stick's path (the file dialog's choice, through
// the tests' seam); empty when the user cancels.
wxString choose_stick_file(wxWindow* parent, wxConfigBase* settings);
// Why `stick` is no raw stick (a folder, a FIFO, missing, a disk image, shorter than one slot), as
// a German sentence; empty when it is one. Its size in `*size`.
wxString raw_stick_problem(const wxString& stick, long long* size = nullptr);

class usb_ch : public wxDialog {
  public:
    usb_ch(wxConfigBase* settings, wxWindow* parent);

    // Where the drive scan looks (tests point these at a tree of their own).
    static std::string sys_root;
    static std::string dev_root;

    void fill_drives();
    void fill_slots();  // the slot list of the stick chosen (folder or raw stick)
    // The stick the slot list and the print are of: the folder or the raw stick's path.
    wxString stick_path() const;
    void bt_okClick(wxCommandEvent& event);
    void bt_folderClick(wxCommandEvent& event);
    void slot_selected(wxListEvent& event);
    void choice_changed(wxCommandEvent& event);
    void folder_changed(wxCommandEvent& event);
    void bt_rawClick(wxCommandEvent& event);
    void raw_selected(wxCommandEvent& event);  // a stick of the list: its path into the field
    void bt_printClick(wxCommandEvent& event);

    wxConfigBase* settings;
    std::vector<zov::RemovableDrive> drives;
    std::vector<zov::RemovableDrive> sticks;  // the removable sticks found, in the order of cb_raw's list
    std::vector<int> row_slot;                // slot number of each row of lc_slots (-1: not a slot)
    int slot_count = -1;                      // raw stick: its whole slots (-1: none listed)
    wxRadioButton* rb_drive;
    wxListBox* lb_drives;
    wxRadioButton* rb_stick;
    wxTextCtrl* txt_folder;
    wxButton* bt_folder;
    wxRadioButton* rb_raw;
    wxComboBox* cb_raw;
    wxButton* bt_raw;
    wxSpinCtrl* sp_slot;
    wxListCtrl* lc_slots;
    wxStaticText* st_note;  // "10 Slots", the gaps, why a stick cannot be listed
    wxButton* bt_print;
    wxButton* bt_ok;
    wxButton* bt_cancel;

  private:
    void enable_controls();
    DECLARE_EVENT_TABLE()
};
