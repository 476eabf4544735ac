#pragma once
// "Stick vorbereiten...": an emulator stick made ready for the machine, through the core's
// prepare_folder_stick / prepare_raw_stick (the ones `zovdisk stick prepare` uses).
//
// - The stick is a folder (a stick with a file system: DSKA0000.IMG ...) or a raw stick (a block
//   device, offered from the removable devices that look like one, or a file holding a copy of a
//   stick, typed or chosen with "..."). Slots 1 to 1000, size 1.44MB or 720k.
// - Slots that hold programs are always kept, and empty Zov disks of the size too. Anything else
//   is overwritten only after the question, which lists it (the question is `--force`); on a raw
//   stick nothing at all is written before it is answered.
// - For a folder, FF.CFG with "nav-mode = indexed" is written when there is none; an existing one
//   is left alone and the line it needs is said. Gaps left in the numbering are said.
// - The work shows the window's progress and can be cancelled between two slots.
// - The report is shown in a message box and kept in `report` (the tests read it).
#include <wx/wx.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/spinctrl.h>

#include <string>
#include <vector>

#include "disk/removable.h"
#include "disk/stick.h"

class Project2Frm;

class stick_dlg : public wxDialog {
  public:
    stick_dlg(Project2Frm* frm, wxConfigBase* settings);

    // Where the device scan looks (tests point these at a tree of their own).
    static std::string sys_root;
    static std::string dev_root;

    void bt_okClick(wxCommandEvent& event);
    void bt_folderClick(wxCommandEvent& event);
    void bt_rawClick(wxCommandEvent& event);
    void choice_changed(wxCommandEvent& event);

    Project2Frm* frm;
    wxConfigBase* settings;
    std::vector<zov::RemovableDrive> sticks;
    wxRadioButton* rb_folder;
    wxTextCtrl* txt_folder;
    wxButton* bt_folder;
    wxRadioButton* rb_raw;
    wxComboBox* cb_raw;
    wxButton* bt_raw;
    wxSpinCtrl* sp_count;
    wxRadioButton* rb_144;
    wxRadioButton* rb_720;
    wxButton* bt_ok;
    wxButton* bt_cancel;
    wxString report;  // what the last run did, as shown

  private:
    void enable_controls();
    // One run of the core's preparing, with the progress window.
    zov::PrepareResult run(const std::string& where, bool folder, int count, int typ, bool force);
    wxString report_text(const zov::PrepareResult& r, bool folder, int typ) const;
    DECLARE_EVENT_TABLE()
};
