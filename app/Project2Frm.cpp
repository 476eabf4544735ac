// The main window: start-up, window structure, layout, geometry and the end of the program.
#include "app/Project2Frm.h"

#include <wx/artprov.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <cstring>
#include <strings.h>

#include "app/latin1.h"
#include "app/paths.h"
#include "editor/editorctrl.h"
#include "app/startup.h"
#include "editor/highlight.h"
#include "project/container.h"
#include "project/projekt.h"
#include "editor/recovery.h"
#include <wx/timer.h>

// Builds the window in a fixed order: fields, settings, log, controls, stores, last project,
// highlighter, command-line file and, last, the geometry. The settings come before the log because
// they say whether and where to log; the controls come before the highlighter because it is handed
// the editor.
Project2Frm::Project2Frm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                         const wxSize& size, long style)
    : wxFrame(parent, id, title, position, size, style) {
    // Every pointer is null until the step that makes it, so that a destructor never meets garbage.
    datenanz = 0;
    std::memset(daten, 0, sizeof daten);
    highlighter = NULL;
    treeicons = NULL;
    // These presets equal the positions at which CreateGUIControls adds the pictures (home 0,
    // floppy 1, up to projekt 6); the indices returned by Add then replace them.
    treeicon_home = 0;
    treeicon_floppy = 1;
    treeicon_folder_open = 2;
    treeicon_folder_closed = 3;
    treeicon_file = 4;
    treeicon_hd = 5;
    treeicon_projekt = 6;
    bintemp = NULL;
    typ = 0;
    filename[0] = 0;
    dateiname[0] = 0;
    find = NULL;
    searchwin = NULL;
    s_searchstart = -1;
    WxMenuBar1 = NULL;
    WxToolBar1 = NULL;
    txt_edit = NULL;
    filetree = NULL;
    left_panel = NULL;
    mainsplitter = NULL;
    WxStatusBar1 = NULL;

    settings = zov_make_config();

    // An absent "Log" key reads as 1, so logging is on until the setting holds another number.
    if (settings->ReadLong(wxT("Log"), 1) == 1) {
        std::string logpath = path_bytes(settingsfile(wxT("access.log")));
        zxLog::CreateLog(1, logpath.c_str(), true);
    } else {
        zxLog::CreateLog(0, "", true);
    }
    zxLog::GetLog(NULL) << "Log Start\nVersion: " << ZOV_VERSION << "\n";
    ZXTRACE();

    popupmenuitem = 0;
    popupmenuid = 0;
    lenbintemp = 0;
    setfilename(NULL, NULL);
    flpprj = NULL;
    hdprj = NULL;
    prj = NULL;
    // Must be null before CreateGUIControls: its SetSize call can raise a size event while no pane
    // exists, and the size handler tests this pointer.
    right_panel = NULL;
    prjtemp = NULL;
    prjtemplen = 0;

    changed = 0;
    filetyp = FileClosed;
    CreateGUIControls();

    closeprj();
    load_floppy_prj();
    open_hd_store();

    // An empty or absent name means that no project is reopened.
    wxString last = settings->Read(wxT("Lasproject"), wxEmptyString);
    if (!last.empty()) openprj(path_bytes(last).c_str());

    last_treeview = wxTreeItemId();

    highlighter = new Highlight(txt_edit);
    highlighter->activate(settings->ReadLong(wxT("SyntaxHighlighter"), 0) == 1 ? 1 : 0);

    // argv[0] is the program itself, so an argument exists only from argc 2 on. It is opened after
    // the last project, and further arguments are ignored.
    if (wxTheApp && wxTheApp->argc > 1) {
        std::string arg = path_bytes(wxTheApp->argv[1]);
        open_commandline(arg.c_str());
    }

    place_window();
    desk_setup();
}

// The timer stops first so that no tick meets freed members. The child controls still exist
// throughout this body, since the base class destroys them afterwards; the highlighter therefore
// goes before its editor.
Project2Frm::~Project2Frm() {
    if (recovery_timer) recovery_timer->Stop();
    zxLog::GetLog(NULL) << "Log End\n";
    zxLog::EndLog();
    delete highlighter;
    highlighter = NULL;
    delete flpprj;
    delete hdprj;
    delete prj;
    flpprj = hdprj = prj = NULL;
    delete[] bintemp;
    delete[] prjtemp;
    bintemp = prjtemp = NULL;
    delete find;
    find = NULL;
    delete settings;
    settings = NULL;
}

// The content test comes first, so a container is recognised under any name. Otherwise the last
// three characters decide: for "TEIL.PRJ" n is 8 and the comparison starts at offset 5. No dot is
// required, and the length test keeps the offset from going below zero.
bool Project2Frm::commandline_is_project(const char* arg) {
    if (zov::is_container_file(arg)) return true;
    size_t n = std::strlen(arg);
    return n >= 3 && strcasecmp(arg + n - 3, "prj") == 0;
}

void Project2Frm::open_commandline(const char* arg) {
    ZXTRACE();
    if (commandline_is_project(arg))
        openprj(arg);
    else
        file_open(arg);
}

wxString Project2Frm::settingsdir() {
    wxString dir = settings->Read(wxT("Path"), wxT("."));
    // The default above covers only an absent key; a key stored with an empty value still arrives
    // here as an empty string.
    if (dir.empty()) dir = wxT(".");
    return dir;
}

wxString Project2Frm::joinpath(const wxString& dir, const wxString& file) { return join_path(dir, file); }

wxString Project2Frm::settingsfile(const wxString& name) { return joinpath(settingsdir(), name); }

std::string Project2Frm::tobytes(const wxString& s) { return to_bytes(s); }

wxString Project2Frm::frombytes(const char* data, size_t len) { return latin1(data, len); }

static wxBitmap art(const wxArtID& id, const wxArtClient& client = wxART_MENU) {
    return wxArtProvider::GetBitmap(id, client, wxSize(16, 16));
}

// A 16 x 16 tree picture on a magenta background, so that the mask colour makes it transparent.
static wxBitmap treepic(const wxArtID& id) {
    wxBitmap src = art(id, wxART_OTHER);
    // The art provider may have no picture for the id; a blank 16 x 16 image then stands in, so
    // the index in the image list stays valid.
    wxImage img = src.IsOk() ? src.ConvertToImage() : wxImage(16, 16);
    if (img.GetWidth() != 16 || img.GetHeight() != 16) img.Rescale(16, 16);
    wxImage out(16, 16);
    out.SetRGB(wxRect(0, 0, 16, 16), 255, 0, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            unsigned a = img.HasAlpha() ? img.GetAlpha(x, y) : 255;
            // A pixel in the source's own mask colour counts as fully transparent, whatever its
            // alpha says.
            if (img.HasMask() && img.GetRed(x, y) == img.GetMaskRed() &&
                img.GetGreen(x, y) == img.GetMaskGreen() && img.GetBlue(x, y) == img.GetMaskBlue())
                a = 0;
            // The mask knows only on or off, so alpha is cut at half: 127 leaves the magenta
            // background, 128 copies the pixel at full strength. Blending would leave pinkish
            // edges that the mask no longer matches.
            if (a < 128) continue;
            out.SetRGB(x, y, img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
        }
    return wxBitmap(out);
}

void Project2Frm::CreateGUIControls() {
    ZXTRACE();

    // Tool bar and menu bar, from the command table (app/commands.cpp).
    build_commands();

    // Window structure
    SetSize(8, 8, 554, 451);
    SetTitle(wxT("Zov Floppy"));
    Center();
    wxString iconfile = zov_find_data(wxT("zovfloppy.png"));
    wxIcon icon;
    if (!iconfile.empty()) {
        // Keeps the toolkit from reporting an unreadable picture; the icon then stays invalid and
        // the stock floppy icon is used below.
        wxLogNull quiet;
        icon.LoadFile(iconfile, wxBITMAP_TYPE_PNG);
    }
    SetIcon(icon.IsOk() ? icon : wxArtProvider::GetIcon(wxART_FLOPPY, wxART_FRAME_ICON, wxSize(32, 32)));

    mainsplitter = new wxSplitterWindow(this, ID_MAINSPLITTER, wxDefaultPosition, wxDefaultSize,
                                        wxSP_3D | wxSP_LIVE_UPDATE, wxT("splitter"));
    right_panel =
        new wxPanel(mainsplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxTAB_TRAVERSAL);
    left_panel = new wxPanel(mainsplitter, ID_LEFT_PANEL, wxDefaultPosition, wxDefaultSize,
                             wxNO_BORDER | wxTAB_TRAVERSAL);
    filetree = new wxTreeCtrl(left_panel, ID_FILETREE, wxDefaultPosition, wxDefaultSize,
                              wxTR_HAS_BUTTONS | wxTR_EDIT_LABELS);
    // The tree answers its own tooltip requests (a cut-off label); a program's size comes first.
    filetree->Bind(wxEVT_TREE_ITEM_GETTOOLTIP, &Project2Frm::tree_tooltip, this);
    txt_edit = new EditorCtrl(right_panel, ID_TXT_EDIT);
    // Enter's text-enter event comes from editor_char, before the control inserts the line break.
    txt_edit->Bind(wxEVT_KEY_DOWN, &Project2Frm::editor_char, this);
    txt_edit->SetFocus();
    txt_edit->SetInsertionPointEnd();
    undo_attach();

    WxStatusBar1 = new wxStatusBar(this, 0, 0);
    WxStatusBar1->SetFieldsCount(2);
    // Negative widths are proportions, so the two fields share the bar equally.
    int widths[2] = {-1, -1};
    WxStatusBar1->SetStatusWidths(2, widths);
    SetStatusBar(WxStatusBar1);
    WxStatusBar1->SetStatusText(wxEmptyString, 0);
    WxStatusBar1->SetStatusText(UT("gestartet..."), 1);

    do_layout();

    treeicons = new wxImageList(16, 16, true, 1);
    // Has to be the same colour that treepic paints as background, or the icons would show magenta
    // squares.
    wxColour magenta = wxTheColourDatabase->Find(wxT("MAGENTA"));
    treeicon_home = treeicons->Add(treepic(wxART_GO_HOME), magenta);
    // The tree owns the list from here on, which is why the destructor does not delete treeicons.
    // Pictures added later still reach the tree because it holds this same list.
    filetree->AssignImageList(treeicons);
    treeicon_floppy = treeicons->Add(treepic(wxART_FLOPPY), magenta);
    treeicon_folder_open = treeicons->Add(treepic(wxART_FOLDER_OPEN), magenta);
    treeicon_folder_closed = treeicons->Add(treepic(wxART_FOLDER), magenta);
    treeicon_file = treeicons->Add(treepic(wxART_NORMAL_FILE), magenta);
    treeicon_hd = treeicons->Add(treepic(wxART_HARDDISK), magenta);
    treeicon_projekt = treeicons->Add(treepic(wxART_EXECUTABLE_FILE), magenta);

    root = filetree->AddRoot(UT("Dateien"), treeicon_home, treeicon_home);
    floppy = filetree->AppendItem(root, wxT("Floppy"), treeicon_floppy, treeicon_floppy);
    hd = filetree->AppendItem(root, wxT("HD"), treeicon_hd, treeicon_hd);
    projekt = filetree->AppendItem(root, UT("<kein Projekt>"), treeicon_projekt, treeicon_projekt);
    // Comes after the branches are appended, as an item without children has nothing to expand.
    filetree->Expand(root);
    edtools_setup();
}

void Project2Frm::do_layout() {
    ZXTRACE();
    wxBoxSizer* ls = new wxBoxSizer(wxHORIZONTAL);
    ls->Add(filetree, 1, wxEXPAND, 0);
    left_panel->SetSizer(ls);
    ls->Fit(left_panel);
    ls->SetSizeHints(left_panel);

    wxBoxSizer* rs = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 0 gives the editor its full height but no share of spare width; the size handlers
    // supply the width.
    rs->Add(txt_edit, 0, wxEXPAND, 0);
    right_panel->SetSizer(rs);
    rs->Fit(right_panel);
    rs->SetSizeHints(right_panel);

    mainsplitter->SplitVertically(left_panel, right_panel);
    // The splitter resizes the right pane on its own (also after the frame's size event); the
    // editor follows every such change so that it always fills the pane.
    right_panel->Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
        // Layout has to run before SetSize, because the sizer would otherwise put the editor back
        // to its own narrower width.
        right_panel->Layout();
        txt_edit->SetSize(right_panel->GetClientSize());
    });

    wxBoxSizer* fs = new wxBoxSizer(wxVERTICAL);
    fs->Add(mainsplitter, 1, wxEXPAND, 0);
    SetSizer(fs);
    // Fit shrinks the frame to its minimum, undoing the size set in CreateGUIControls;
    // place_window settles the final geometry at the end of the constructor.
    fs->Fit(this);
    fs->SetSizeHints(this);
    Layout();
}

void Project2Frm::Project2FrmSize(wxSizeEvent&) {
    ZXTRACE();
    Layout();
    if (right_panel) txt_edit->SetSize(right_panel->GetSize());
}

void Project2Frm::mainsplitter_change(wxSplitterEvent&) {
    ZXTRACE();
    Layout();
    if (right_panel) txt_edit->SetSize(right_panel->GetSize());
}

// Handling the event without destroying the frame keeps the window open, so a refusal inside
// endprogramm cancels the close.
void Project2Frm::Project2FrmClose(wxCloseEvent&) {
    ZXTRACE("Exit...");
    endprogramm();
}

// Ends the program only if both the document and the project agree to close. The document goes
// first; if it refuses, the project is not touched and no geometry is stored.
void Project2Frm::endprogramm() {
    ZXTRACE();
    if (!close_file()) return;
    // Set only around closeprj and reset even when that fails, so that a project closed later in
    // the same session is treated as an ordinary close.
    ending = true;
    BOOL closed = closeprj();
    ending = false;
    if (!closed) return;
    int w, h, x, y;
    GetSize(&w, &h);
    GetPosition(&x, &y);
    // The geometry is read and stored while the window and its splitter still exist, and flushed
    // before the frame is given up.
    settings->Write(wxT("Width"), (long)w);
    settings->Write(wxT("Height"), (long)h);
    settings->Write(wxT("X"), (long)x);
    settings->Write(wxT("Y"), (long)y);
    settings->Write(wxT("SashPos"), (long)mainsplitter->GetSashPosition());
    settings->Flush();
    // A clean end: nothing is left to recover.
    if (recovery_timer) recovery_timer->Stop();
    if (recovery) recovery->end();
    // For a frame this only schedules the deletion, so the current event handler can still return;
    // the destructor runs later and frees the stores and settings.
    Destroy();
}
