#pragma once
// The program settings: highlighting, trace log, the two template files, the directory of the
// program's own files, reading back what was written to a disk and the folder of safety copies.
#include <wx/wx.h>
#include <wx/dialog.h>

#include "app/zovtypes.h"

class AppSettings : public wxDialog {
  public:
    AppSettings(wxWindow* parent, wxWindowID id = 1, const wxString& title = wxT("Einstellungen"),
                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX);
    virtual ~AppSettings();

    wxStaticText* WxStaticText9;
    wxStaticText* WxStaticText8;
    wxTextCtrl* txt_log;
    wxButton* bt_log;
    wxStaticText* WxStaticText7;
    wxCheckBox* cb_log;
    wxStaticBox* WxStaticBox3;
    wxStaticText* WxStaticText6;
    wxStaticText* WxStaticText5;
    wxButton* bt_cancel;
    wxButton* bt_ok;
    wxTextCtrl* txt_uprog;
    wxStaticText* WxStaticText4;
    wxButton* bt_uprog;
    wxButton* bt_prog;
    wxTextCtrl* txt_prog;
    wxStaticText* WxStaticText3;
    wxStaticText* WxStaticText2;
    wxStaticBox* WxStaticBox2;
    wxStaticText* WxStaticText1;
    wxCheckBox* cb_syntax;
    wxStaticBox* WxStaticBox1;
    // Beside each template's label: the file that "Programm"/"Unterprogramm" really use.
    wxStaticText* txt_prog_used;
    wxStaticText* txt_uprog_used;
    // Writing to disks: read back what was written, and the folder of the safety copies.
    wxStaticBox* WxStaticBox4;
    wxCheckBox* cb_verify;
    wxCheckBox* cb_large;  // "GrosseProgramme": programs over 18432 bytes as runs of entries
    wxStaticText* WxStaticText10;
    wxTextCtrl* txt_safety;
    wxButton* bt_safety;
    // The machine, for the preview's machining time and travel check ("Eilgang" in mm/min;
    // "Verfahrweg X/Y/Z" as "MIN..MAX", empty = no limit).
    wxTextCtrl* txt_rapid;
    wxTextCtrl* txt_travel[3];
    // "Sprache": Deutsch or English, taking effect at the next start.
    wxChoice* ch_language;
    void set_language(const wxString& code);
    wxString get_language();

    enum {
        ID_WXSTATICTEXT9 = 1035,
        ID_WXSTATICTEXT8 = 1034,
        ID_TXT_LOG = 1032,
        ID_BT_LOG = 1033,
        ID_WXSTATICTEXT7 = 1030,
        ID_CB_LOG = 1029,
        ID_WXSTATICBOX3 = 1028,
        ID_WXSTATICTEXT6 = 1027,
        ID_WXSTATICTEXT5 = 1026,
        ID_BT_CANCEL = 1025,
        ID_BT_OK = 1024,
        ID_TXT_UPROG = 1023,
        ID_WXSTATICTEXT4 = 1020,
        ID_BT_UPROG = 1022,
        ID_BT_PROG = 1010,
        ID_TXT_PROG = 1009,
        ID_WXSTATICTEXT3 = 1008,
        ID_WXSTATICTEXT2 = 1007,
        ID_WXSTATICBOX2 = 1006,
        ID_WXSTATICTEXT1 = 1005,
        ID_CB_SYNTAX = 1004,
        ID_WXSTATICBOX1 = 1003,
        ID_TXT_PROG_USED = 1036,
        ID_TXT_UPROG_USED = 1037,
        ID_WXSTATICBOX4 = 1038,
        ID_CB_VERIFY = 1039,
        ID_WXSTATICTEXT10 = 1040,
        ID_TXT_SAFETY = 1041,
        ID_BT_SAFETY = 1042,
        ID_CB_LARGE = 1043,
        ID_CH_LANGUAGE = 1044,
    };

    void setSyntax(BOOL on);
    void setLog(BOOL on);
    BOOL getSyntax();
    BOOL getLog();
    void setProgpath(const char* p);
    void setUprogpath(const char* p);
    void setPath(const char* p);
    // The same with the configuration's text as it is (no byte conversion on the way).
    void setProgpath(const wxString& p);
    void setUprogpath(const wxString& p);
    void setPath(const wxString& p);
    wxString getProgpath();
    wxString getUprogpath();
    wxString getPath();

    void AppSettingsClose(wxCloseEvent& event);
    void bt_okClick(wxCommandEvent& event);
    void bt_cancelClick(wxCommandEvent& event);
    void bt_progClick(wxCommandEvent& event);
    void bt_uprogClick(wxCommandEvent& event);
    void log_change(wxCommandEvent& event);
    void safety_change(wxCommandEvent& event);

    // Shows the settings' values; `machine_values` checks the fields: false (and the field
    // focused, a message naming it) when one holds no valid value.
    void set_machine_values(const wxString& rapid, const wxString travel[3]);
    bool machine_values_ok();

  private:
    void CreateGUIControls();
    void add_machine_controls();
    // File chooser for a template; on OK `field` gets the chosen file's path.
    void choose_template(wxTextCtrl* field, const char* wildcard);
    // Folder chooser; on OK `field` gets the chosen folder.
    void choose_folder(wxTextCtrl* field);
    // Shows the file really used for each template field's current text.
    void show_used_templates();
    DECLARE_EVENT_TABLE()
};
