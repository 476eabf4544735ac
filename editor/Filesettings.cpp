// The file properties dialog.
#include "editor/Filesettings.h"
#include "app/fit_texts.h"
#include "app/latin1.h"
#include "app/paths.h"

#include <cstring>
#include <string>

#include "editor/AboutDLG.h"
#include "editor/progfile.h"

// The two buttons carry ids of their own instead of wxID_OK and wxID_CANCEL, so wxDialog's
// standard handling of those ids does not end the dialog. These entries do, and a further button
// would need an entry too.
BEGIN_EVENT_TABLE(Filesettings, wxDialog)
EVT_CLOSE(Filesettings::FilesettingsClose)
EVT_BUTTON(ID_BT_OK, Filesettings::bt_okClick)
EVT_BUTTON(ID_WXBUTTON1, Filesettings::WxButton1Click)
END_EVENT_TABLE()

namespace {
// Gives one byte for each character taken from the string: values below 256 are kept, which is
// Latin-1, and others become '?'. So 'ä' (U+00E4) turns into the byte 0xE4, while '€' (U+20AC)
// turns into '?'.
std::string bytes(const wxString& s) {
    std::string out;
    out.reserve(s.length());
    for (wxUniChar c : s) out += static_cast<char>(c.GetValue() < 256 ? c.GetValue() : '?');
    return out;
}
}  // namespace

// Starts without document bytes: as long as setBin has not supplied a buffer, bin is null and OK
// skips writing the comment.
Filesettings::Filesettings(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                           const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style), bin(NULL), lenbin(0) {
    std::memset(data, 0, sizeof data);
    std::memset(name, 0, sizeof name);
    CreateGUIControls();
    // Escape acts as "Abbrechen".
    SetEscapeId(ID_WXBUTTON1);
}

Filesettings::~Filesettings() {}

// wxWidgets takes the Tab order from the order of creation, so moving these blocks changes how the
// keyboard walks through the dialog.
void Filesettings::CreateGUIControls() {
    const wxFont font(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Arial"));

    WxButton1 = new wxButton(this, ID_WXBUTTON1, wxT("Abbrechen"), wxPoint(168, 112), wxSize(137, 25), 0,
                             wxDefaultValidator, wxT("WxButton1"));
    WxButton1->SetFont(font);

    bt_ok = new wxButton(this, ID_BT_OK, wxT("OK"), wxPoint(8, 112), wxSize(137, 25), 0, wxDefaultValidator,
                         wxT("bt_ok"));
    bt_ok->SetFont(font);

    txt_komment = new wxTextCtrl(this, ID_TXT_KOMMENT, wxEmptyString, wxPoint(8, 80), wxSize(297, 21), 0,
                                 wxDefaultValidator, wxT("txt_komment"));
    // Since bytes() maps characters to single bytes, 20 typed characters fit the 20-character
    // comment field.
    txt_komment->SetMaxLength(20);

    txt_pfad = new wxTextCtrl(this, ID_TXT_PFAD, wxEmptyString, wxPoint(72, 32), wxSize(233, 21),
                              wxTE_READONLY, wxDefaultValidator, wxT("txt_pfad"));

    txt_name = new wxTextCtrl(this, ID_TXT_NAME, wxEmptyString, wxPoint(72, 8), wxSize(114, 21), 0,
                              wxDefaultValidator, wxT("txt_name"));

    WxStaticText3 = new wxStaticText(this, ID_WXSTATICTEXT3,
                                     wxT("Kommentar (max. 20 Zeichen, wird in der Datei gespeichert)"),
                                     wxPoint(8, 56), wxSize(294, 18), 0, wxT("WxStaticText3"));
    WxStaticText3->SetFont(font);

    WxStaticText2 = new wxStaticText(this, ID_WXSTATICTEXT2, wxT("Pfad:"), wxPoint(8, 32), wxSize(29, 18), 0,
                                     wxT("WxStaticText2"));
    WxStaticText2->SetFont(font);

    WxStaticText1 = new wxStaticText(this, ID_WXSTATICTEXT1, wxT("Dateiname:"), wxPoint(8, 8), wxSize(57, 18),
                                     0, wxT("WxStaticText1"));
    WxStaticText1->SetFont(font);

    SetIcon(zov_floppy_icon());
    SetSize(wxSize(320, 182));
    grow_to_fit_texts(this);
    // Centring comes last because the position depends on the final size.
    Center(wxBOTH);
}

// Keeps the pointer and copies nothing, so the buffer must stay valid until the dialog has ended:
// OK writes through it. A null pointer forces the length to 0 and empties the field.
void Filesettings::setBin(char* b, int len) {
    bin = b;
    lenbin = b ? len : 0;
    txt_komment->ChangeValue(bin ? latin1(zov::read_comment(bin, lenbin)) : wxString());
}

// A null name counts as empty. The bytes are also kept in shown_name, against which bt_okClick
// compares the field to see whether the user changed it and from which it restores a refused name.
void Filesettings::setName(const char* n) {
    txt_name->ChangeValue(latin1(n ? n : ""));
    shown_name = n ? n : "";
}

void Filesettings::setPath(const char* p) { txt_pfad->ChangeValue(path_text(p)); }

// Locking the name also keeps bt_okClick from calling name_check, which it does only for an
// editable field.
void Filesettings::setReadonly(BOOL kommentar) {
    txt_name->SetEditable(false);
    txt_komment->SetEditable(kommentar != 0);
}

void Filesettings::FilesettingsClose(wxCloseEvent&) {
    // Closing writes nothing.
    SetReturnCode(wxID_CANCEL);
    EndDialog(wxID_CANCEL);
}

// The name is checked before the comment is written, so a refused name leaves the document's bytes
// untouched. With "A" shown and "B" typed, a name_check returning false puts "A" back, moves the
// focus there and keeps the dialog open.
void Filesettings::bt_okClick(wxCommandEvent&) {
    // A changed name is never dropped without a word: the check says why it is not taken.
    const std::string typed = bytes(txt_name->GetValue());
    if (txt_name->IsEditable() && typed != shown_name && name_check && !name_check(typed)) {
        txt_name->ChangeValue(latin1(shown_name));
        txt_name->SetFocus();
        return;
    }
    // Written whether or not the comment was editable: the field then gets back what was
    // read, padded with spaces.
    if (bin) zov::write_comment(bin, lenbin, bytes(txt_komment->GetValue()));
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}

// Escape ends up here as well, through SetEscapeId; the document's bytes stay as they were.
void Filesettings::WxButton1Click(wxCommandEvent&) {
    SetReturnCode(wxID_CANCEL);
    EndDialog(wxID_CANCEL);
}
