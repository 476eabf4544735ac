// The drive choice dialog.
#include "disk/laufwerk_ch.h"
#include "app/latin1.h"

#include <wx/artprov.h>
#include <wx/filedlg.h>

#include "app/paths.h"
#include "app/desk.h"
#include "app/zxLog.h"
#include "disk/usb_ch.h"

namespace {}  // namespace

// The buttons use their own ids rather than wxID_OK and wxID_CANCEL, so wxDialog's built-in
// handling does not act on them. A new control needs an entry here to have any effect when
// clicked.
BEGIN_EVENT_TABLE(laufwerk_ch, wxDialog)
EVT_CLOSE(laufwerk_ch::laufwerk_chClose)
EVT_CHECKBOX(laufwerk_ch::ID_CH_1_44MB, laufwerk_ch::ch_1_44mbClick)
EVT_BUTTON(laufwerk_ch::ID_BT_CANCEL, laufwerk_ch::bt_cancelClick)
EVT_BUTTON(laufwerk_ch::ID_BT_OK, laufwerk_ch::bt_okClick)
EVT_BUTTON(laufwerk_ch::ID_BT_CH_PATH, laufwerk_ch::bt_ch_pathClick)
EVT_BUTTON(laufwerk_ch::ID_BT_USB, laufwerk_ch::bt_usbClick)
EVT_RADIOBUTTON(laufwerk_ch::ID_CB_VIRTUELL, laufwerk_ch::cb_virtuellClick)
EVT_RADIOBUTTON(laufwerk_ch::ID_CB_DRIVE_B, laufwerk_ch::cb_drive_bClick)
EVT_RADIOBUTTON(laufwerk_ch::ID_CB_DRIVE_A, laufwerk_ch::cb_drive_aClick)
END_EVENT_TABLE()

laufwerk_ch::laufwerk_ch(wxConfigBase* settings_, wxWindow* parent, wxWindowID id, const wxString& title,
                         const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style), settings(settings_) {
    ZXTRACE();
    // The controls must exist before the settings are copied into them below.
    CreateGUIControls();
    SetEscapeId(ID_BT_CANCEL);  // Escape acts as "Abbrechen"

    // A missing key selects drive A.
    wxString drive = settings->Read(wxT("drive"), wxT("a"));
    if (drive == wxT("a")) {
        cb_drive_a->SetValue(true);
    } else if (drive == wxT("b")) {
        cb_drive_b->SetValue(true);
    } else {
        // Each value other than "a" and "b" lands here, so a USB drive or emulator slot also shows
        // the image choice as marked. SetValue sends no click event, so cb_virtuellClick does not
        // run: the path controls are enabled by hand and usb_in_use is not cleared.
        cb_virtuell->SetValue(true);
        txt_path->Enable(true);
        bt_ch_path->Enable(true);
    }
    // A USB drive or emulator slot in use is kept by OK until one of the three choices is clicked.
    usb_in_use = drive == wxT("d") || drive == wxT("u") || drive == wxT("r");
    if (usb_in_use) bt_usb->SetLabel(UT("USB / Emulator (gewählt)..."));
    txt_path->ChangeValue(settings->Read(wxT("virtuellpath"), wxEmptyString));
    if (settings->Read(wxT("1.44MB"), wxEmptyString) == wxT("x")) ch_1_44mb->SetValue(true);
    Show(true);
}

// The child controls are deleted by wxWidgets along with the dialog. The settings object is only
// borrowed and has to outlive it.
laufwerk_ch::~laufwerk_ch() {}

// Places the controls at fixed coordinates, then widens those whose text needs more room. The
// order of creation matters, since it sets the keyboard order and the grouping of the radio
// buttons.
void laufwerk_ch::CreateGUIControls() {
    ZXTRACE();
    const wxFont font(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Arial"));

    WxStaticText1 =
        new wxStaticText(this, ID_WXSTATICTEXT1, UT("Wird beim Formatieren verwendet"), wxPoint(144, 32),
                         wxSize(167, 18), wxST_NO_AUTORESIZE, wxT("WxStaticText1"));
    WxStaticText1->SetFont(font);

    ch_1_44mb = new wxCheckBox(this, ID_CH_1_44MB, UT("1.40MB Floppy (sonst 720k)"), wxPoint(144, 6),
                               wxSize(156, 28), 0, wxDefaultValidator, wxT("ch_1_44mb"));
    ch_1_44mb->SetFont(font);

    bt_cancel = new wxButton(this, ID_BT_CANCEL, UT("Abbrechen"), wxPoint(168, 136), wxSize(137, 25), 0,
                             wxDefaultValidator, wxT("bt_cancel"));
    bt_cancel->SetFont(font);

    bt_ok = new wxButton(this, ID_BT_OK, wxT("OK"), wxPoint(8, 136), wxSize(137, 25), 0, wxDefaultValidator,
                         wxT("bt_ok"));
    bt_ok->SetFont(font);

    bt_ch_path = new wxButton(this, ID_BT_CH_PATH, wxT("..."), wxPoint(272, 105), wxSize(33, 21),
                              wxBU_EXACTFIT, wxDefaultValidator, wxT("bt_ch_path"));
    bt_ch_path->Enable(false);
    bt_ch_path->SetFont(font);

    txt_path = new wxTextCtrl(this, ID_TXT_PATH, wxEmptyString, wxPoint(8, 104), wxSize(257, 22), 0,
                              wxDefaultValidator, wxT("txt_path"));
    txt_path->Enable(false);
    txt_path->SetFont(font);

    // wxRB_GROUP starts the group here. The next two radio buttons join it because they lack the
    // flag, which makes the three choices exclude each other.
    cb_drive_a = new wxRadioButton(this, ID_CB_DRIVE_A, UT("Laufwerk A:"), wxPoint(8, 6), wxSize(90, 28),
                                   wxRB_GROUP, wxDefaultValidator, wxT("cb_drive_a"));
    cb_drive_a->SetFont(font);

    cb_drive_b = new wxRadioButton(this, ID_CB_DRIVE_B, UT("Laufwerk B:"), wxPoint(8, 40), wxSize(90, 28), 0,
                                   wxDefaultValidator, wxT("cb_drive_b"));
    cb_drive_b->SetFont(font);

    cb_virtuell = new wxRadioButton(this, ID_CB_VIRTUELL, UT("Disketten Image:"), wxPoint(8, 72),
                                    wxSize(105, 28), 0, wxDefaultValidator, wxT("cb_virtuell"));
    cb_virtuell->SetFont(font);

    // Beside "Disketten Image:", where the layout has room: the USB drives and emulator sticks.
    bt_usb = new wxButton(this, ID_BT_USB, UT("USB / Emulator..."), wxPoint(144, 74), wxSize(161, 24), 0,
                          wxDefaultValidator, wxT("bt_usb"));
    bt_usb->SetFont(font);
    // In the keyboard order after "OK", so the way through the three choices stays as it was.
    bt_usb->MoveAfterInTabOrder(bt_ok);
    // Every control gets at least the room its text needs; the "..." button keeps its right edge
    // and the path field ends before it.
    for (wxWindow* w : {static_cast<wxWindow*>(ch_1_44mb), static_cast<wxWindow*>(cb_drive_a),
                        static_cast<wxWindow*>(cb_drive_b), static_cast<wxWindow*>(cb_virtuell)})
        grow_to_best(w);
    grow_to_best(bt_ch_path, true);
    // Leaves 4 pixels between field and button. Unchanged positions give 272 - 4 - 8 = 260, so the
    // field keeps its 257. If the button grows to 45 wide, its left edge moves to 260 and the
    // field shrinks to 248.
    const int gap = bt_ch_path->GetPosition().x - 4 - txt_path->GetPosition().x;
    if (gap < txt_path->GetSize().x) txt_path->SetSize(gap, -1);

    SetTitle(UT("Laufwerk wählen"));
    SetIcon(wxArtProvider::GetIcon(wxART_FLOPPY, wxART_FRAME_ICON));
    // This replaces the position and size given to the constructor. Center() has to follow, as it
    // works from the final size.
    SetSize(8, 8, 320, 199);
    Center();
}

// Closing the window stores nothing. Destroy() on a top-level window defers the deletion, so the
// handler can still return normally.
void laufwerk_ch::laufwerk_chClose(wxCloseEvent&) {
    ZXTRACE();
    Destroy();
}

// Nothing is stored on the click; bt_okClick reads the box.
void laufwerk_ch::ch_1_44mbClick(wxCommandEvent&) { ZXTRACE(); }

void laufwerk_ch::bt_cancelClick(wxCommandEvent&) {
    ZXTRACE();
    Destroy();
}

// Writes the choice to the settings, flushes them and closes the dialog. The path is stored even
// when a drive letter is chosen, so it is there again the next time the image choice is used.
void laufwerk_ch::bt_okClick(wxCommandEvent&) {
    ZXTRACE();
    wxString drive = wxT("x");
    // The stored value is read again rather than derived from the radio buttons. They show the
    // image choice in this state and would turn "d", "u" or "r" into "x".
    if (usb_in_use)
        drive = settings->Read(wxT("drive"), wxT("x"));
    else if (cb_drive_a->GetValue())
        drive = wxT("a");
    else if (cb_drive_b->GetValue())
        drive = wxT("b");
    settings->Write(wxT("drive"), drive);
    settings->Write(wxT("virtuellpath"), txt_path->GetValue());
    // Off is stored as a blank; the constructor ticks the box only for "x".
    settings->Write(wxT("1.44MB"), ch_1_44mb->GetValue() ? wxT("x") : wxT(" "));
    settings->Flush();
    Destroy();
}

void laufwerk_ch::bt_ch_pathClick(wxCommandEvent&) {
    ZXTRACE();
    wxFileDialog fd(this, UT("Image für virtuelles Laufwerk wählen / erstellen"),
                    last_dir(settings, DirKind::Images), wxEmptyString, UT("Alle Dateien|*.*"), wxFD_OPEN);
    if (fd.ShowModal() != wxID_OK) return;
    wxString path = chosen_path(fd);
    // The folder is remembered from the full path, before the cut to 4095 characters. The path
    // itself reaches the settings only through OK.
    remember_dir(settings, DirKind::Images, path);
    if (path.length() > 4095) path.Truncate(4095);
    txt_path->SetValue(path);
}

void laufwerk_ch::bt_usbClick(wxCommandEvent&) {
    ZXTRACE();
    usb_ch dlg(settings, this);
    // This closes without going through bt_okClick, which could overwrite the "drive" value just
    // stored with the radio choice. Edits to the path or the size box are dropped. After a cancel
    // this dialog stays open with usb_in_use unchanged.
    if (dlg.ShowModal() == wxID_OK) Destroy();
}

// A click on one of the three choices gives up the USB drive or slot, so OK then stores the radio
// choice. This one also opens the path controls; the other two lock them but leave the text in
// place.
void laufwerk_ch::cb_virtuellClick(wxCommandEvent&) {
    ZXTRACE();
    usb_in_use = false;
    txt_path->Enable(true);
    bt_ch_path->Enable(true);
}

void laufwerk_ch::cb_drive_bClick(wxCommandEvent&) {
    ZXTRACE();
    usb_in_use = false;
    txt_path->Enable(false);
    bt_ch_path->Enable(false);
}

void laufwerk_ch::cb_drive_aClick(wxCommandEvent&) {
    ZXTRACE();
    usb_in_use = false;
    txt_path->Enable(false);
    bt_ch_path->Enable(false);
}
