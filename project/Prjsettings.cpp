// The project properties dialog.
#include "project/Prjsettings.h"
#include "app/fit_texts.h"
#include "app/latin1.h"
#include "app/paths.h"

#include <wx/artprov.h>

#include <algorithm>
#include <cstring>

BEGIN_EVENT_TABLE(Prjproperties, wxDialog)
EVT_CLOSE(Prjproperties::PrjpropertiesClose)
EVT_BUTTON(ID_BT_CANCEL, Prjproperties::bt_cancelClick)
EVT_BUTTON(ID_BT_OK, Prjproperties::bt_okClick)
END_EVENT_TABLE()

Prjproperties::Prjproperties(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, wxT("dialog")) {
    CreateGUIControls();
    SetEscapeId(ID_BT_CANCEL);  // Escape acts as "Abbrechen"
}

Prjproperties::~Prjproperties() {}

void Prjproperties::CreateGUIControls() {
    SetSize(8, 8, 320, 266);
    SetTitle(wxT("Projekteigenschaften"));
    Center();
    // The program's icon, as the main window carries it, at 32 x 32.
    wxIcon icon;
    if (wxTopLevelWindow* top = wxDynamicCast(wxGetTopLevelParent(GetParent()), wxTopLevelWindow))
        if (!top->GetIcons().IsEmpty()) icon = top->GetIcons().GetIconByIndex(0);
    if (icon.IsOk() && (icon.GetWidth() != 32 || icon.GetHeight() != 32)) {
        wxBitmap bmp;
        bmp.CopyFromIcon(icon);
        wxImage img = bmp.ConvertToImage();
        img.Rescale(32, 32, wxIMAGE_QUALITY_HIGH);
        icon.CopyFromBitmap(wxBitmap(img));
    }
    SetIcon(icon.IsOk() ? icon : wxArtProvider::GetIcon(wxART_FLOPPY, wxART_FRAME_ICON, wxSize(32, 32)));

    wxFont label_font(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Arial"));

    txt_files = new wxTextCtrl(this, ID_TXT_FILES, wxEmptyString, wxPoint(78, 99), wxSize(226, 21),
                               wxTE_READONLY, wxDefaultValidator, wxT("txt_files"));
    txt_path = new wxTextCtrl(this, ID_TXT_PATH, wxEmptyString, wxPoint(80, 40), wxSize(226, 45),
                              wxTE_READONLY | wxTE_MULTILINE, wxDefaultValidator, wxT("txt_path"));
    WxStaticText4 = new wxStaticText(this, ID_WXSTATICTEXT4, wxT("Dateien:"), wxPoint(8, 96), wxSize(43, 18),
                                     0, wxT("WxStaticText4"));
    WxStaticText4->SetFont(label_font);
    WxStaticText4->SetSize(wxSize(43, 18));  // a new font would resize the label to its text
    WxStaticText3 = new wxStaticText(this, ID_WXSTATICTEXT3, wxT("Pfad:"), wxPoint(8, 40), wxSize(29, 18), 0,
                                     wxT("WxStaticText3"));
    WxStaticText3->SetFont(label_font);
    WxStaticText3->SetSize(wxSize(29, 18));  // a new font would resize the label to its text
    bt_cancel = new wxButton(this, ID_BT_CANCEL, wxT("Abbrechen"), wxPoint(185, 196), wxSize(113, 24), 0,
                             wxDefaultValidator, wxT("bt_cancel"));
    bt_ok = new wxButton(this, ID_BT_OK, wxT("OK"), wxPoint(8, 196), wxSize(113, 24), 0, wxDefaultValidator,
                         wxT("bt_ok"));
    txtPrjName = new wxTextCtrl(this, ID_TXTPRJNAME, wxEmptyString, wxPoint(80, 8), wxSize(226, 21), 0,
                                wxDefaultValidator, wxT("txtPrjName"));
    WxStaticText1 = new wxStaticText(this, ID_WXSTATICTEXT1, wxT("Projektname:"), wxPoint(8, 8),
                                     wxSize(65, 18), 0, wxT("WxStaticText1"));
    WxStaticText1->SetFont(label_font);
    WxStaticText1->SetSize(wxSize(65, 18));  // a new font would resize the label to its text
    // The project's size against what a 720k and a 1.44MB disk take.
    WxStaticText5 = new wxStaticText(this, ID_WXSTATICTEXT5, U("Grösse:"), wxPoint(8, 128), wxSize(43, 18), 0,
                                     wxT("WxStaticText5"));
    WxStaticText5->SetFont(label_font);
    WxStaticText5->SetSize(wxSize(43, 18));
    txt_size = new wxTextCtrl(this, ID_TXT_SIZE, wxEmptyString, wxPoint(78, 128), wxSize(226, 60),
                              wxTE_READONLY | wxTE_MULTILINE, wxDefaultValidator, wxT("txt_size"));
    grow_to_fit_texts(this);
    Center();
}

// The size text says, per disk size, whether the project fits and why not; the box grows (and the
// dialog with it) until the whole text shows, so nobody has to scroll in a read-only field.
void Prjproperties::setSize(const wxString& text) {
    txt_size->ChangeValue(text);
    const int width = txt_size->GetClientSize().GetWidth() - 8;
    if (width <= 0) return;
    int lines = 0, line_height = 0;
    wxArrayString paragraphs = wxSplit(text, '\n', '\0');
    for (const wxString& para : paragraphs) {
        wxString line;
        int n = 1;
        for (const wxString& word : wxSplit(para, ' ', '\0')) {
            const wxString longer = line.empty() ? word : line + wxT(" ") + word;
            int w = 0, h = 0;
            txt_size->GetTextExtent(longer, &w, &h);
            line_height = std::max(line_height, h);
            if (w > width && !line.empty()) {
                ++n;
                line = word;
            } else {
                line = longer;
            }
        }
        lines += n;
    }
    const int wanted = std::min(lines * line_height + 12, 400);
    const int grow = wanted - txt_size->GetSize().GetHeight();
    if (grow <= 0) return;
    txt_size->SetSize(txt_size->GetSize().GetWidth(), wanted);
    bt_ok->Move(bt_ok->GetPosition().x, bt_ok->GetPosition().y + grow);
    bt_cancel->Move(bt_cancel->GetPosition().x, bt_cancel->GetPosition().y + grow);
    SetSize(GetSize().GetWidth(), GetSize().GetHeight() + grow);
}

void Prjproperties::setprjname(const char* name) { txtPrjName->ChangeValue(latin1(name)); }

char* Prjproperties::getPrjname() {
    const std::string bytes = to_bytes(txtPrjName->GetValue());
    char* out = new char[bytes.size() + 1];
    std::memcpy(out, bytes.c_str(), bytes.size() + 1);
    return out;
}

void Prjproperties::setFiles(const char* files) { txt_files->ChangeValue(latin1(files)); }

void Prjproperties::setPath(const char* path) { txt_path->ChangeValue(path_text(path)); }

void Prjproperties::bt_okClick(wxCommandEvent&) { EndModal(wxID_OK); }

void Prjproperties::bt_cancelClick(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void Prjproperties::PrjpropertiesClose(wxCloseEvent&) {
    // The owner destroys a modal dialog once ShowModal has returned; deleting it from inside
    // its own modal loop would pull it away under the loop.
    if (IsModal()) {
        EndModal(wxID_CANCEL);
        return;
    }
    SetReturnCode(wxID_CANCEL);
    Destroy();
}
