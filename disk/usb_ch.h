#pragma once
// USB floppy drives and USB floppy emulators, reached from the drive choice dialog.
//
// - A USB floppy drive appears as a removable block device; the dialog lists those of floppy
//   size (and floppy drives without a disk) and stores the chosen one by its stable path:
//   "drive" = "d", "usbdrive" = the path.
// - A USB stick for a floppy emulator is a folder and a slot number 0..999; the slot's image
//   DSKA<NNNN>.IMG in that folder is the disk: "drive" = "u", "usbfolder", "usbslot".
// - The slot list shows every image on the stick with the programs it holds, read with the
//   ordinary reader; images that are not Zov disks are marked. Choosing a row chooses its slot.
// - OK stores the choice and ends the dialog with wxID_OK; "Abbrechen" stores nothing.
#include <wx/wx.h>
#include <wx/config.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>

#include <string>
#include <vector>

#include "disk/removable.h"

class usb_ch : public wxDialog {
  public:
    usb_ch(wxConfigBase* settings, wxWindow* parent);

    // Where the drive scan looks (tests point these at a tree of their own).
    static std::string sys_root;
    static std::string dev_root;

    void fill_drives();
    void fill_slots();  // the slot list of the folder in txt_folder
    void bt_okClick(wxCommandEvent& event);
    void bt_folderClick(wxCommandEvent& event);
    void slot_selected(wxListEvent& event);
    void choice_changed(wxCommandEvent& event);
    void folder_changed(wxCommandEvent& event);

    wxConfigBase* settings;
    std::vector<zov::RemovableDrive> drives;
    std::vector<int> row_slot;  // slot number of each row of lc_slots (-1: not a slot)
    wxRadioButton* rb_drive;
    wxListBox* lb_drives;
    wxRadioButton* rb_stick;
    wxTextCtrl* txt_folder;
    wxButton* bt_folder;
    wxSpinCtrl* sp_slot;
    wxListCtrl* lc_slots;
    wxButton* bt_ok;
    wxButton* bt_cancel;

  private:
    void enable_controls();
    DECLARE_EVENT_TABLE()
};
