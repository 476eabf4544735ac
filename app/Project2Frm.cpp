// The main window: start-up, window structure, layout, geometry and the end of the program.
#include "app/Project2Frm.h"

#include <wx/artprov.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <cstring>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "app/latin1.h"
#include "app/paths.h"
#include "app/startup.h"
#include "editor/highlight.h"
#include "project/projekt.h"
#include "editor/recovery.h"
#include <wx/timer.h>

Project2Frm::Project2Frm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                         const wxSize& size, long style)
    : wxFrame(parent, id, title, position, size, style) {
    // Every pointer is null until the step that makes it, so that a destructor never meets garbage.
    datenanz = 0;
    std::memset(daten, 0, sizeof daten);
    highlighter = NULL;
    treeicons = NULL;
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
    right_panel = NULL;
    prjtemp = NULL;
    prjtemplen = 0;

    CreateGUIControls();

    changed = 0;
    filetyp = FileClosed;

    closeprj();
    load_floppy_prj();
    open_hd_store();

    wxString last = settings->Read(wxT("Lasproject"), wxEmptyString);
    if (!last.empty()) openprj(path_bytes(last).c_str());

    last_treeview = wxTreeItemId();

    highlighter = new Highlight(txt_edit);
    highlighter->activate(settings->ReadLong(wxT("SyntaxHighlighter"), 0) == 1 ? 1 : 0);

    if (wxTheApp && wxTheApp->argc > 1) {
        std::string arg = path_bytes(wxTheApp->argv[1]);
        open_commandline(arg.c_str());
    }

    place_window();
    desk_setup();
}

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

bool Project2Frm::commandline_is_project(const char* arg) {
    size_t n = std::strlen(arg);
    return n >= 3 && std::strcmp(arg + n - 3, "prj") == 0;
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
    if (dir.empty()) dir = wxT(".");
    return dir;
}

wxString Project2Frm::joinpath(const wxString& dir, const wxString& file) {
    if (dir.empty()) return file;
    if (dir.EndsWith(wxT("/"))) return dir + file;
    return dir + wxT("/") + file;
}

wxString Project2Frm::settingsfile(const wxString& name) { return joinpath(settingsdir(), name); }

std::string Project2Frm::tobytes(const wxString& s) { return to_bytes(s); }

wxString Project2Frm::frombytes(const char* data, size_t len) { return latin1(data, len); }

static wxBitmap art(const wxArtID& id, const wxArtClient& client = wxART_MENU) {
    return wxArtProvider::GetBitmap(id, client, wxSize(16, 16));
}

// A 16 x 16 tree picture on a magenta background, so that the mask colour makes it transparent.
static wxBitmap treepic(const wxArtID& id) {
    wxBitmap src = art(id, wxART_OTHER);
    wxImage img = src.IsOk() ? src.ConvertToImage() : wxImage(16, 16);
    if (img.GetWidth() != 16 || img.GetHeight() != 16) img.Rescale(16, 16);
    wxImage out(16, 16);
    out.SetRGB(wxRect(0, 0, 16, 16), 255, 0, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            unsigned a = img.HasAlpha() ? img.GetAlpha(x, y) : 255;
            if (img.HasMask() && img.GetRed(x, y) == img.GetMaskRed() &&
                img.GetGreen(x, y) == img.GetMaskGreen() && img.GetBlue(x, y) == img.GetMaskBlue())
                a = 0;
            if (a < 128) continue;
            out.SetRGB(x, y, img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
        }
    return wxBitmap(out);
}

static wxMenuItem* additem(wxMenu* menu, int id, const wxString& label, const wxString& help,
                           const wxArtID& pic) {
    wxMenuItem* item = new wxMenuItem(menu, id, label, help, wxITEM_NORMAL);
    item->SetBitmap(art(pic));
    menu->Append(item);
    return item;
}

void Project2Frm::CreateGUIControls() {
    ZXTRACE();

    // Tool bar
    WxToolBar1 =
        new wxToolBar(this, ID_WXTOOLBAR1, wxPoint(0, 0), wxSize(546, 24), wxTB_HORIZONTAL | wxNO_BORDER);
    WxToolBar1->SetToolBitmapSize(wxSize(16, 16));
    struct Tool {
        int id;
        wxArtID pic;
        const char* tip;
    };
    const Tool tools[] = {
        {ID_TBT_NEW, wxART_NEW, "Erstellt eine neue Datei (Ctrl-N)"},
        {ID_TBT_OPEN, wxART_FILE_OPEN, "Öffnen eines Programmes / Unterprogrammes (Ctrl-O)"},
        {ID_TBT_SAVE, wxART_FILE_SAVE, "Speichern des Programmes / Unterprogrammes (Ctrl-S)"},
        {ID_WXTOOLBUTTON1, wxART_REPORT_VIEW,
         "Eingenschaften der geöffneten Dateie anzeigen / ändern (Ctrl-E)"},
        {0, wxART_MISSING_IMAGE, NULL},
        {ID_WXTOOLBUTTON2, wxART_CUT, "Schneidet den markierten Text aus (Ctrl-X)"},
        {ID_WXTOOLBUTTON3, wxART_COPY, "Kopiert den Markierten Text (Ctrl-C)"},
        {ID_WXTOOLBUTTON4, wxART_PASTE, "Fügt den Kopierten Text ein (Ctrl-V)"},
        {0, wxART_MISSING_IMAGE, NULL},
        {ID_WXTOOLBUTTON5, wxART_FIND, "Sucht nach einem Text (Ctrl-F)"},
        {0, wxART_MISSING_IMAGE, NULL},
        {ID_WXTOOLBUTTON6, wxART_FLOPPY, "Liest die eingelegte Diskette ein"},
        {ID_WXTOOLBUTTON7, wxART_GO_DOWN, "Speichert das Projekt auf die Diskette"},
        {0, wxART_MISSING_IMAGE, NULL},
        {ID_WXTOOLBUTTON8, wxART_NEW_DIR, "Erstellt ein neues Projekt"},
        {ID_WXTOOLBUTTON9, wxART_FOLDER_OPEN, "Öffnet ein Projekt"},
    };
    for (const Tool& t : tools) {
        if (!t.tip) {
            WxToolBar1->AddSeparator();
            continue;
        }
        WxToolBar1->AddTool(t.id, wxEmptyString, art(t.pic, wxART_TOOLBAR), wxNullBitmap, wxITEM_NORMAL,
                            wxString::FromUTF8(t.tip), wxEmptyString);
    }

    // Menu bar
    WxMenuBar1 = new wxMenuBar();
    wxMenu* m0 = new wxMenu();
    WxMenuBar1->Append(m0, U("&Datei"));
    wxMenu* neu = new wxMenu();
    additem(neu, ID_MNU_PROGRAMM_1084, U("Programm\tCtrl-N"), U("Erstellt ein neues Programm"), wxART_NEW);
    additem(neu, ID_MNU_UNTERPROGRAMM_1083, U("U&nterprogramm\tCtrl-Shift-N"),
            U("Erstellt ein neus Unterprogramm"), wxART_NEW);
    m0->Append(ID_MNU_NEU_1081, U("&Neu"), neu, wxEmptyString);
    additem(m0, ID_MNU_OEFFNEN_1013, U("&Öffnen\tCtrl-O"), U("Öffnen eines Programmes / Unterprogrammes"),
            wxART_FILE_OPEN);
    m0->AppendSeparator();
    additem(m0, ID_MNU_SPEICHERN_1015, U("&Speichern\tCtrl-S"),
            U("Speichern des Programmes / Unterprogrammes"), wxART_FILE_SAVE);
    m0->Enable(ID_MNU_SPEICHERN_1015, false);
    additem(m0, ID_MNU_SPEICHERNUNTER_1016, U("Speichern &unter\tCtrl-Shift-S"),
            U("Speichert die Datei unter einem neuen Namen"), wxART_FILE_SAVE_AS);
    m0->Enable(ID_MNU_SPEICHERNUNTER_1016, false);
    additem(m0, ID_MNU_SCHLIESSEN_1019, U("S&chliessen\tCtrl-W"), U("Schliest das aktuelle Dokument"),
            wxART_CLOSE);
    m0->Enable(ID_MNU_SCHLIESSEN_1019, false);
    m0->AppendSeparator();
    additem(m0, ID_MNU_EIGENSCHAFTEN_1025, U("&Eigenschaften\tCtrl-E"),
            U("Eingenschaften der geöffneten Dateie anzeigen / ändern"), wxART_REPORT_VIEW);
    m0->Enable(ID_MNU_EIGENSCHAFTEN_1025, false);
    m0->AppendSeparator();
    additem(m0, ID_MNU_BEENDEN_1031, U("&Beenden\tAlt-F4"), U("Beendet die Anwendung"), wxART_QUIT);

    wxMenu* m1 = new wxMenu();
    WxMenuBar1->Append(m1, U("&Bearbeiten"));
    additem(m1, ID_MNU_RUECKGAENGIG_1075, U("&Rückgängig\tCTRL-Z"), U("Mach die letzte Änderung rückgängig"),
            wxART_UNDO);
    additem(m1, ID_MNU_WIEDERHERSTELLEN_1076, U("&Wiederherstellen\tCTRL-Y"),
            U("Stellt die vorher rückgängig gemachte Aktion wieder her"), wxART_REDO);
    m1->AppendSeparator();
    additem(m1, ID_MNU_AUSSCHNEIDEN_1027, U("&Aussschneiden\tCtrl-X"), U("Schneidet den markierten Text aus"),
            wxART_CUT);
    additem(m1, ID_MNU_KOPIEREN_1032, U("&Kopieren\tCtrl-C"), U("Kopiert den Markierten Text"), wxART_COPY);
    additem(m1, ID_MNU_EINFUEGEN_1033, U("&Einfügen\tCtrl-V"), U("Fügt den Kopierten Text ein"), wxART_PASTE);
    m1->AppendSeparator();
    additem(m1, ID_MNU_SUCHEN_1035, U("&Suchen\tCtrl-F"), U("Sucht nach einem Text"), wxART_FIND);
    additem(m1, ID_MNU_SUCHENERSETZEN_1036, U("Suchen &ersetzten\tCtrl-R"), U("Sucht und ersetzt einen Text"),
            wxART_FIND_AND_REPLACE);
    m1->AppendSeparator();
    additem(m1, ID_MNU_ALLESAUSWAEHLEN_1038, U("&Alles auswählen\tCtrl-A"), U("Wählt den gesamten Text aus"),
            wxART_LIST_VIEW);

    wxMenu* m2 = new wxMenu();
    WxMenuBar1->Append(m2, U("D&iskette"));
    additem(m2, ID_MNU_DISKETTEEINLESEN_1007, U("Diskette &einlesen"), U("Liest die eingelegte Diskette ein"),
            wxART_FLOPPY);
    additem(m2, ID_MNU_DISKETTEALSPROJEKT_1039, U("Diskette als &Projekt speichern"),
            U("Speichert die Diskette als Projekt"), wxART_FILE_SAVE_AS);
    m2->AppendSeparator();
    additem(m2, ID_MNU_IMAGEERSTELLEN_1003, U("&Image erstellen"), U("Erstellt ein Image von der Diskette"),
            wxART_CDROM);
    additem(m2, ID_MNU_IMAGESCHREIBEN_1004, U("Image &schreiben"), U("Kopiert ein Image auf die Diskette"),
            wxART_REMOVABLE);
    m2->AppendSeparator();
    additem(m2, ID_MNU_LAUFWERKWAEHLEN_1006, U("&Laufwerk wählen"),
            U("Wählt das Laufwerk auf das geschrieben / von dem gelesen wird"), wxART_HARDDISK);
    additem(m2, ID_MNU_FORMATIEREN_1005, U("&Formatieren"), U("Formatiert die Diskette im Zov Format"),
            wxART_DELETE);
    m2->AppendSeparator();
    additem(m2, ID_MNU_SICHERUNGEN_1401, U("Si&cherungen..."),
            U("Zeigt die Sicherungen der überschriebenen Disketten und liest eine davon ein"), wxART_UNDO);

    wxMenu* m3 = new wxMenu();
    WxMenuBar1->Append(m3, U("&Projekt"));
    additem(m3, ID_MNU_PRJ_NEU_1043, U("&Neu"), U("Erstellt ein neues Projekt"), wxART_NEW_DIR);
    additem(m3, ID_MNU_PRJ_OEFFNEN_1045, U("Ö&ffnen"), U("Öffnet ein Projekt"), wxART_FOLDER_OPEN);
    m3->AppendSeparator();
    additem(m3, ID_MNU_PRJ_SPEICHERN_1047, U("&Speichern"), U("Speichert ein Projekt"), wxART_FILE_SAVE);
    additem(m3, ID_MNU_PRJ_SPEICHERNUNTER_1048, U("Speichern &unter"),
            U("Speichert ein Projekt unter einem neuen Namen"), wxART_FILE_SAVE_AS);
    additem(m3, ID_MNU_PRJ_AUFDISKETTE_1049, U("auf &Diskette speichern"),
            U("Speichert das Projekt auf die Diskette"), wxART_FLOPPY);
    additem(m3, ID_MNU_PRJ_SCHLIESSEN_1050, U("S&chliessen"), U("Schliesst das Projekt"), wxART_CLOSE);
    m3->AppendSeparator();
    wxMenu* datei = new wxMenu();
    additem(datei, ID_MNU_PRJ_HINZUFUEGEN_1055, U("&Hinzufügen\tCtrl-+"),
            U("Fügt eine Datei dem Projekt hinzu"), wxART_PLUS);
    additem(datei, ID_MNU_PRJ_LOESCHEN_1056, U("&Löschen"), U("Löscht die markierte Datei aus dem Projekt"),
            wxART_DELETE);
    wxMenuItem* umbennen;
    {
        // "F2 " with its trailing space is shown but is no shortcut; the toolkit must not complain.
        wxLogNull quiet;
        umbennen = additem(datei, ID_MNU_PRJ_UMBENNEN_1057, U("&Umbennen\tF2 "),
                           U("Ändert den Namen der markierten Datei"), wxART_EDIT);
    }
    m3->Append(ID_MNU_PRJ_DATEI_1052, U("D&atei"), datei, wxEmptyString);
    m3->AppendSeparator();
    additem(m3, ID_MNU_PRJ_EIGENSCHAFTEN_1054, U("&Eigenschaften"),
            U("Eigenschaften des Projektes anzeigen / ändern"), wxART_REPORT_VIEW);

    wxMenu* m4 = new wxMenu();
    WxMenuBar1->Append(m4, U("&Extras"));
    additem(m4, ID_MNU_EINSTELLUNGEN_1072, U("&Einstellungen"), U("Einstellungen des Programmes ändern"),
            wxART_EXECUTABLE_FILE);
    additem(m4, ID_MNU_INFO_1074, U("&Info"), U("Info über die Programmversion"), wxART_INFORMATION);
    add_preview_controls(m4);

    SetMenuBar(WxMenuBar1);
#ifdef __WXGTK__
    // The toolkit reads "F2 " as F2; keep it on show but never let it act, so that F2 stays
    // with the focused control (the tree renames on F2 by itself).
    if (GtkWidget* w = umbennen->GetMenuItem()) {
        GSList* groups = gtk_accel_groups_from_object(G_OBJECT(GetHandle()));
        for (GSList* g = groups; g; g = g->next)
            gtk_accel_group_disconnect_key(GTK_ACCEL_GROUP(g->data), GDK_KEY_F2, (GdkModifierType)0);
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(w));
        if (GTK_IS_ACCEL_LABEL(label))
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), GDK_KEY_F2, (GdkModifierType)0);
    }
#else
    (void)umbennen;
#endif
    WxToolBar1->SetToolBitmapSize(wxSize(16, 16));
    WxToolBar1->Realize();
    SetToolBar(WxToolBar1);

    // Window structure
    SetSize(8, 8, 554, 451);
    SetTitle(wxT("Zov Floppy"));
    Center();
    wxString iconfile = zov_find_data(wxT("zovfloppy.png"));
    wxIcon icon;
    if (!iconfile.empty()) {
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
    txt_edit =
        new wxTextCtrl(right_panel, ID_TXT_EDIT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxTE_MULTILINE | wxTE_RICH | wxTE_PROCESS_ENTER | wxTE_NOHIDESEL | wxTE_DONTWRAP,
                       wxDefaultValidator, wxT("txt_edit"));
    txt_edit->SetFocus();
    txt_edit->SetInsertionPointEnd();
    // The editor's font is the highlighter's plain set: plain words are shown in it untagged.
    txt_edit->SetFont(Highlight::style_attr(zov::StyleKind::Plain).GetFont());
    undo_attach();

    WxStatusBar1 = new wxStatusBar(this, 0, 0);
    WxStatusBar1->SetFieldsCount(2);
    int widths[2] = {-1, -1};
    WxStatusBar1->SetStatusWidths(2, widths);
    SetStatusBar(WxStatusBar1);
    WxStatusBar1->SetStatusText(wxEmptyString, 0);
    WxStatusBar1->SetStatusText(wxT("gestartet..."), 1);

    do_layout();

    treeicons = new wxImageList(16, 16, true, 1);
    wxColour magenta = wxTheColourDatabase->Find(wxT("MAGENTA"));
    treeicon_home = treeicons->Add(treepic(wxART_GO_HOME), magenta);
    filetree->AssignImageList(treeicons);
    treeicon_floppy = treeicons->Add(treepic(wxART_FLOPPY), magenta);
    treeicon_folder_open = treeicons->Add(treepic(wxART_FOLDER_OPEN), magenta);
    treeicon_folder_closed = treeicons->Add(treepic(wxART_FOLDER), magenta);
    treeicon_file = treeicons->Add(treepic(wxART_NORMAL_FILE), magenta);
    treeicon_hd = treeicons->Add(treepic(wxART_HARDDISK), magenta);
    treeicon_projekt = treeicons->Add(treepic(wxART_EXECUTABLE_FILE), magenta);

    root = filetree->AddRoot(wxT("Dateien"), treeicon_home, treeicon_home);
    floppy = filetree->AppendItem(root, wxT("Floppy"), treeicon_floppy, treeicon_floppy);
    hd = filetree->AppendItem(root, wxT("HD"), treeicon_hd, treeicon_hd);
    projekt = filetree->AppendItem(root, wxT("<kein Projekt>"), treeicon_projekt, treeicon_projekt);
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
    rs->Add(txt_edit, 0, wxEXPAND, 0);
    right_panel->SetSizer(rs);
    rs->Fit(right_panel);
    rs->SetSizeHints(right_panel);

    mainsplitter->SplitVertically(left_panel, right_panel);
    // The splitter resizes the right pane on its own (also after the frame's size event); the
    // editor follows every such change so that it always fills the pane.
    right_panel->Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
        right_panel->Layout();
        txt_edit->SetSize(right_panel->GetClientSize());
    });

    wxBoxSizer* fs = new wxBoxSizer(wxVERTICAL);
    fs->Add(mainsplitter, 1, wxEXPAND, 0);
    SetSizer(fs);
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

void Project2Frm::Project2FrmClose(wxCloseEvent&) {
    ZXTRACE("Exit...");
    endprogramm();
}

void Project2Frm::endprogramm() {
    ZXTRACE();
    if (!close_file()) return;
    ending = true;
    BOOL closed = closeprj();
    ending = false;
    if (!closed) return;
    int w, h, x, y;
    GetSize(&w, &h);
    GetPosition(&x, &y);
    settings->Write(wxT("Width"), (long)w);
    settings->Write(wxT("Height"), (long)h);
    settings->Write(wxT("X"), (long)x);
    settings->Write(wxT("Y"), (long)y);
    settings->Write(wxT("SashPos"), (long)mainsplitter->GetSashPosition());
    settings->Flush();
    // A clean end: nothing is left to recover.
    if (recovery_timer) recovery_timer->Stop();
    if (recovery) recovery->end();
    Destroy();
}
