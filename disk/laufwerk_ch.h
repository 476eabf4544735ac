#pragma once
// The drive choice dialog: drive A:, drive B: or a disk image file, and the size the formatter
// writes. Modeless; it shows itself when made and destroys itself when closed. OK stores the
// choice under "drive", "virtuellpath" and "1.44MB".
#include <wx/wx.h>
#include <wx/dialog.h>
#include <wx/config.h>
#include <wx/radiobut.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/button.h>

class laufwerk_ch : public wxDialog {
  public:
    laufwerk_ch(wxConfigBase* settings, wxWindow* parent, wxWindowID id = 1,
                const wxString& title = wxString::FromUTF8("Laufwerk wählen"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxSTAY_ON_TOP |
                             wxDIALOG_NO_PARENT);
    virtual ~laufwerk_ch();

    void laufwerk_chClose(wxCloseEvent& event);
    void ch_1_44mbClick(wxCommandEvent& event);
    void bt_cancelClick(wxCommandEvent& event);
    void bt_okClick(wxCommandEvent& event);
    void bt_ch_pathClick(wxCommandEvent& event);
    void cb_virtuellClick(wxCommandEvent& event);
    void cb_drive_bClick(wxCommandEvent& event);
    void cb_drive_aClick(wxCommandEvent& event);
    // USB floppy drives and emulator sticks are chosen in a dialog of their own; its OK stores
    // the choice and closes this dialog too.
    void bt_usbClick(wxCommandEvent& event);

    wxConfigBase* settings;
    wxStaticText* WxStaticText1;
    wxCheckBox* ch_1_44mb;
    wxButton* bt_cancel;
    wxButton* bt_ok;
    wxButton* bt_ch_path;
    wxTextCtrl* txt_path;
    wxRadioButton* cb_virtuell;
    wxRadioButton* cb_drive_b;
    wxRadioButton* cb_drive_a;
    wxButton* bt_usb;
    bool usb_in_use = false;  // "drive" names a USB drive or emulator slot and no choice was clicked

    enum {
        ID_CB_DRIVE_A = 1001,
        ID_CB_DRIVE_B = 1002,
        ID_CB_VIRTUELL = 1003,
        ID_TXT_PATH = 1004,
        ID_BT_CH_PATH = 1005,
        ID_BT_OK = 1006,
        ID_BT_CANCEL = 1007,
        ID_CH_1_44MB = 1008,
        ID_WXSTATICTEXT1 = 1009,
        ID_BT_USB = 1010,
    };

  private:
    void CreateGUIControls();
    DECLARE_EVENT_TABLE()
};
