#pragma once
// The main window: owns the configuration, the stores, the document, the highlighter,
// the find dialog and all controls. Its operations are spread over the subsystem folders.
#include <wx/wx.h>
#include <wx/frame.h>
#include <wx/treectrl.h>
#include <wx/splitter.h>
#include <wx/imaglist.h>
#include <wx/fdrepdlg.h>
#include <wx/config.h>
#include <wx/toolbar.h>
#include <wx/statusbr.h>
#include <wx/cmndata.h>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/zovtypes.h"
#include "app/zxLog.h"
#include "app/fileio.h"
#include "disk/layout.h"
#include "disk/operations.h"
#include "editor/document.h"
#include "editor/edithistory.h"
#include "editor/edittext.h"
#include "app/recent.h"

class Projekt_files;
namespace zov {
class RecoverySession;
struct RecoveryRecord;
}  // namespace zov
class wxTimer;
class Highlight;
#include "editor/editorctrl.h"

#define ZOV_VERSION "0.2.1.555"

enum Filetyp { FileClosed = 0, FileOpen = 1, FileFloppy = 2, FileHD = 3, FilePRJ = 4 };

// Command ids of menus, tool buttons and the tree's context menu.
enum {
    ID_WXTOOLBAR1 = 1017,
    ID_FILETREE = 1008,
    ID_TXT_EDIT = 1010,
    ID_LEFT_PANEL = 1085,
    ID_MAINSPLITTER = 1086,

    ID_MNU_NEU_1081 = 1081,
    ID_MNU_PROGRAMM_1084 = 1084,
    ID_MNU_UNTERPROGRAMM_1083 = 1083,
    ID_MNU_OEFFNEN_1013 = 1013,
    ID_MNU_SPEICHERN_1015 = 1015,
    ID_MNU_SPEICHERNUNTER_1016 = 1016,
    ID_MNU_SCHLIESSEN_1019 = 1019,
    ID_MNU_EIGENSCHAFTEN_1025 = 1025,
    ID_MNU_BEENDEN_1031 = 1031,

    ID_MNU_RUECKGAENGIG_1075 = 1075,
    ID_MNU_WIEDERHERSTELLEN_1076 = 1076,
    ID_MNU_AUSSCHNEIDEN_1027 = 1027,
    ID_MNU_KOPIEREN_1032 = 1032,
    ID_MNU_EINFUEGEN_1033 = 1033,
    ID_MNU_SUCHEN_1035 = 1035,
    ID_MNU_SUCHENERSETZEN_1036 = 1036,
    ID_MNU_ALLESAUSWAEHLEN_1038 = 1038,

    ID_MNU_DISKETTEEINLESEN_1007 = 1007,
    ID_MNU_DISKETTEALSPROJEKT_1039 = 1039,
    ID_MNU_IMAGEERSTELLEN_1003 = 1003,
    ID_MNU_IMAGESCHREIBEN_1004 = 1004,
    ID_MNU_LAUFWERKWAEHLEN_1006 = 1006,
    ID_MNU_FORMATIEREN_1005 = 1005,

    ID_MNU_PRJ_NEU_1043 = 1043,
    ID_MNU_PRJ_OEFFNEN_1045 = 1045,
    ID_MNU_PRJ_SPEICHERN_1047 = 1047,
    ID_MNU_PRJ_SPEICHERNUNTER_1048 = 1048,
    ID_MNU_PRJ_AUFDISKETTE_1049 = 1049,
    ID_MNU_PRJ_SCHLIESSEN_1050 = 1050,
    ID_MNU_PRJ_DATEI_1052 = 1052,
    ID_MNU_PRJ_HINZUFUEGEN_1055 = 1055,
    ID_MNU_PRJ_LOESCHEN_1056 = 1056,
    ID_MNU_PRJ_UMBENNEN_1057 = 1057,
    ID_MNU_PRJ_EIGENSCHAFTEN_1054 = 1054,

    ID_MNU_EINSTELLUNGEN_1072 = 1072,
    ID_MNU_INFO_1074 = 1074,

    ID_TBT_NEW = 1018,
    ID_TBT_OPEN = 1021,
    ID_TBT_SAVE = 1020,
    ID_WXTOOLBUTTON1 = 1058,
    ID_WXTOOLBUTTON2 = 1059,
    ID_WXTOOLBUTTON3 = 1060,
    ID_WXTOOLBUTTON4 = 1061,
    ID_WXTOOLBUTTON5 = 1064,
    ID_WXTOOLBUTTON6 = 1066,
    ID_WXTOOLBUTTON7 = 1067,
    ID_WXTOOLBUTTON8 = 1069,
    ID_WXTOOLBUTTON9 = 1070,

    ID_POPUP_OEFFNEN_1080 = 1080,
    ID_POPUP_LOESCHEN_1076 = 1077,  // an id of its own: 1076 is "&Wiederherstellen"
    ID_POPUP_UMBENNEN_1079 = 1079,
    ID_POPUP_KOPIERENNACH_1078 = 1078,
    ID_POPUP_HD_1081 = 1081,
    ID_POPUP_PROJEKT_1082 = 1082,
};

class Project2Frm : public wxFrame {
  public:
    Project2Frm(wxWindow* parent, wxWindowID id = 1, const wxString& title = wxT("Zov Floppy"),
                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
                             wxCLOSE_BOX);
    virtual ~Project2Frm();

    // ---- fields, in declaration order ----
    files daten[256];
    int datenanz;
    Highlight* highlighter;
    long popupmenuitem;
    char popupmenuid;
    wxTreeItemId root;
    wxTreeItemId floppy;
    wxTreeItemId hd;
    wxTreeItemId projekt;
    wxImageList* treeicons;
    int treeicon_floppy;
    int treeicon_folder_open;
    int treeicon_folder_closed;
    int treeicon_file;
    int treeicon_home;
    int treeicon_hd;
    int treeicon_projekt;
    char* bintemp;
    int lenbintemp;
    char typ;
    char* prjtemp;
    int prjtemplen;
    wxTreeItemId last_treeview;
    wxConfigBase* settings;
    char filename[512];
    BOOL changed;
    char dateiname[512];
    Projekt_files* flpprj;
    Projekt_files* hdprj;
    Projekt_files* prj;
    Filetyp filetyp;
    wxFindReplaceData* find;
    wxFindReplaceDialog* searchwin;
    int s_searchstart;
    wxMenuBar* WxMenuBar1;
    wxToolBar* WxToolBar1;
    EditorCtrl* txt_edit;
    wxTreeCtrl* filetree;
    wxPanel* left_panel;
    wxPanel* right_panel;
    wxSplitterWindow* mainsplitter;
    wxStatusBar* WxStatusBar1;
    // ---- editor undo and the text that search reads ----
    // Undo and redo of the editor's text (the toolkit's control keeps no history on this host):
    // the edits themselves, never copies of the whole text. Each text event of the editor ends a
    // step, so each change by the user is one step; everything between undo_begin() and
    // undo_end() is one step (replace all, or a command that changes the whole text).
    std::unique_ptr<zov::EditHistory> undo_history;
    std::unique_ptr<EditorText> edittext;  // follows the editor's text edit by edit
    bool undo_restoring = false;           // true while undo or redo puts text back
    int undo_depth = 0;
    void undo_attach();  // once the editor exists
    void undo_reset();
    void undo_record();
    void undo_step(bool redo);
    void undo_begin();
    void undo_end();
    // True while endprogramm runs: closing the project then keeps "Lasproject" for the next start.
    bool ending = false;

    // ---- settings helpers (an empty or absent "Path" is the working directory) ----
    wxString settingsdir();
    wxString settingsfile(const wxString& name);
    static wxString joinpath(const wxString& dir, const wxString& file);
    void setstatus(const wxString& text);
    // "GrosseProgramme": programs over 18432 bytes are written to disks as runs of entries.
    bool large_programs();
    // Where a program enters a store or project: the note that a disk write will not take it as
    // things are set ("" when it will). note_disk_size puts the note, if any, into the status bar
    // after `status` (which is shown either way when it is not empty).
    wxString disk_size_note(const std::string& name, size_t length);
    void note_disk_size(const std::string& name, size_t length, const wxString& status = wxString());
    // The bytes of a wxString holding Latin-1 text, and back.
    static std::string tobytes(const wxString& s);
    static wxString frombytes(const char* data, size_t len);
    static wxString frombytes(const std::string& s) { return frombytes(s.data(), s.size()); }

    // ---- start-up and main window ----
    void CreateGUIControls();
    void do_layout();
    void Project2FrmClose(wxCloseEvent& event);
    void endprogramm();
    void Project2FrmSize(wxSizeEvent& event);
    void mainsplitter_change(wxSplitterEvent& event);
    // First command-line argument (as the desktop hands over a double-clicked file): a project
    // when its bytes begin with the container's magic or its name ends in "prj" in any case,
    // else a program file.
    static bool commandline_is_project(const char* arg);
    void open_commandline(const char* arg);

    // ---- command handlers (menus, tool buttons) ----
    void Mnuprogramm1084Click(wxCommandEvent& event);
    void Mnuunterprogrammctrlshiftn1083Click(wxCommandEvent& event);
    void open_zov_file(wxCommandEvent& event);
    void file_save(wxCommandEvent& event);
    void file_save_as(wxCommandEvent& event);
    void _close_file(wxCommandEvent& event);
    void Mnueigenschaftenctrle1025Click(wxCommandEvent& event);
    void Mnubeenden1031Click(wxCommandEvent& event);
    void Mnurckgngictrlz1075Click(wxCommandEvent& event);
    void Mnuwiederherstellen1076Click(wxCommandEvent& event);
    void Mnuaussschneidenctrlx1027Click(wxCommandEvent& event);
    void Mnukopierenctrlc1032Click(wxCommandEvent& event);
    void Mnueinfgen1033Click(wxCommandEvent& event);
    void Mnusuchenctrlf1035Click(wxCommandEvent& event);
    void Mnusuchenersetztenctrlr1036Click(wxCommandEvent& event);
    void Mnuallesauswhlen1038Click(wxCommandEvent& event);
    void read_floppy(wxCommandEvent& event);
    void Mnudiskettealsprojektspeichern1039Click(wxCommandEvent& event);
    void create_img(wxCommandEvent& event);
    void write_img(wxCommandEvent& event);
    void change_drive(wxCommandEvent& event);
    void format(wxCommandEvent& event);
    void Mnuneu1043Click(wxCommandEvent& event);
    void Mnuffnen1045Click(wxCommandEvent& event);
    void Mnuspeichern1047Click(wxCommandEvent& event);
    void Mnuspeichernunter1048Click(wxCommandEvent& event);
    void Mnusubmenuitem361049Click(wxCommandEvent& event);
    void Mnuschliessen1050Click(wxCommandEvent& event);
    void Mnuhinzufgen1055Click(wxCommandEvent& event);
    void Mnulschen1056Click(wxCommandEvent& event);
    void Mnuumbennen1057Click(wxCommandEvent& event);
    void Mnueigenschaften1054Click(wxCommandEvent& event);
    void Mnueinstellungen1072Click(wxCommandEvent& event);
    void Mnuinfo1074Click(wxCommandEvent& event);
    void tbt_newClick(wxCommandEvent& event);
    void WxToolButton1Click(wxCommandEvent& event);
    void WxToolButton2Click(wxCommandEvent& event);
    void WxToolButton3Click(wxCommandEvent& event);
    void WxToolButton4Click(wxCommandEvent& event);
    void WxToolButton5Click(wxCommandEvent& event);
    void WxToolButton6Click(wxCommandEvent& event);
    void WxToolButton7Click(wxCommandEvent& event);
    void WxToolButton8Click(wxCommandEvent& event);
    void WxToolButton9Click(wxCommandEvent& event);
    // tree context menu
    void Mnuffnen1080Click(wxCommandEvent& event);
    void Mnulschen1076Click(wxCommandEvent& event);
    void Mnuumbennen1079Click(wxCommandEvent& event);
    void Mnuhd1081Click(wxCommandEvent& event);
    void Mnuprojekt1082Click(wxCommandEvent& event);

    // ---- disk layout and sector access ----
    char is_zov_floppy();
    BOOL getFloppydrive(char* floppydisk, BOOL checksize);

    // ---- reading, writing, formatting, images ----
    void read_floppy_();
    void addbin(const char* text, int size);
    void prj2disk();
    void format_zov();

    // ---- tree of stores ----
    void load_from_prj(Projekt_files* projektcls, wxTreeItemId akitem);
    void delfile(Projekt_files* projektcls, wxTreeItemId akitem, wxTreeItemId treeitem);
    BOOL controlname(const char* name);
    void strtoupper(char* name);
    void open_from_tree(wxTreeEvent& event);
    void tree_rightclick(wxTreeEvent& event);
    void tree_keydown(wxTreeEvent& event);
    void tree_change(wxTreeEvent& event);
    void tree_changed(wxTreeEvent& event);
    // The tooltip of a file item: its type and size, and the note when a disk write will not take it.
    void tree_tooltip(wxTreeEvent& event);
    wxString tree_tooltip_text(wxTreeItemId item);
    // Which store a file item belongs to (1 floppy, 2 HD, 3 project; 0 for any other item),
    // and the store of such a code.
    char store_of(wxTreeItemId item);
    Projekt_files* store_by_code(char code);
    // Every rebuild of a store's branch goes through here: the open document's item stays bold.
    void show_branch(Projekt_files* store, wxTreeItemId branch);
    // The entry of a tree item in its store: its bytes (name, size and type filled in), or
    // null after the "not found" / "not loaded" message.
    const char* tree_file(Projekt_files* store, wxTreeItemId item, char name[12], int* size, char* t);
    // The menu that a right click on `item` pops up (null for none); the caller owns it.
    wxMenu* tree_popup(wxTreeItemId item);

    // ---- project commands ----
    void load_floppy_prj();
    void save_floppy_prj();
    void new_prj();
    void openprj(const char* name);
    BOOL save_prj();
    BOOL save_prj_as();
    BOOL closeprj();
    void _opened_prj();
    void prjsettings();
    void open_hd_store();

    // ---- file commands between stores ----
    void copyprjfile(Projekt_files* projektcls, wxTreeItemId akitem, Projekt_files* projektcls2,
                     wxTreeItemId treeitem);
    void prj_remfile();
    void prj_renfile();

    // ---- program files and documents ----
    void file_open(const char* name);
    void setfileende(char* bin, int* len, char typ = 0);  // typ: see zov::setfileende
    // The document as one value, read from the fields above: where it lives (from `filetyp`,
    // `filename` and `dateiname`), its program (the header in `bintemp`, the editor's text),
    // `doc_stamp` and `changed`. Code asks this instead of taking the names apart.
    zov::Location location() const;
    zov::Document document() const;
    // A program as read becomes the document's bytes: `bintemp` (header and text), `lenbintemp`,
    // `typ` and the editor's text.
    void show_program(const zov::Program& p);
    void _file_save(const char* name);
    void new_file(int typ);
    BOOL _open_zov_file();
    void _opened_file();
    void _file_save_as();
    BOOL close_file();
    void setfilename(const char* fname, const char* n);
    void text_edit_change(wxCommandEvent& event);
    // A key typed into the editor: Enter raises the editor's text-enter event (text_edit_change)
    // before the control inserts the line break.
    void editor_char(wxKeyEvent& event);
    // Any change of the editor's text by the user (typing, deleting, cut, paste, undo, replace).
    void txt_edit_updated(wxCommandEvent& event);
    void filesettings();

    // ---- search, replace, clipboard ----
    void copy();
    void cut();
    void paste();
    void mark_all();
    void search();
    void search_replace();
    void search_replace_search(wxFindDialogEvent& event);
    void search_replace_search_continue(wxFindDialogEvent& event);
    void search_replace_replace(wxFindDialogEvent& event);
    void search_replace_all(wxFindDialogEvent& event);
    void search_replace_close(wxFindDialogEvent& event);
    void search_replace_search_continue_(const char* findstr, int flag);
    int s_search(const char* s, int start, BOOL case_sensitiv, BOOL forward);
    void s_mark(int start, int len);

    // ---- toolpath preview ----
    enum { ID_MNU_VORSCHAU_1201 = 1201, ID_TBT_VORSCHAU_1202 = 1202 };
    class ToolpathPreview* preview = nullptr;  // the open preview window, or null
    void vorschau();
    void Mnuvorschau1201Click(wxCommandEvent& event);

    // ---- editor tools: where am I, go to line, import, renumber, compare, regular expressions ----
    enum {
        ID_MNU_IMPORTIEREN_1301 = 1301,
        ID_MNU_GEHEZUZEILE_1302 = 1302,
        ID_MNU_SATZNUMMERN_1303 = 1303,
        ID_MNU_VERGLEICHEN_1304 = 1304,
        ID_POPUP_VERGLEICHEN_1305 = 1305,
        ID_POPUP_VERSIONEN_1306 = 1306,
    };
    // The position fields of the status bar and what keeps them up to date.
    void edtools_setup();
    // Fields 2 and 3 of the status bar: "Zeile L, Spalte C" of the cursor and the number of lines.
    void show_position();
    // Puts the cursor at the start of line `line` (1-based, clamped) and scrolls it into view.
    void goto_line(long line);
    // Scrolls the editor so that the text offsets [from, to) are in view (a search match).
    void scroll_into_view(long from, long to);
    void Mnugehezuzeile1302Click(wxCommandEvent& event);
    void Mnuimportieren1301Click(wxCommandEvent& event);
    void Mnusatznummern1303Click(wxCommandEvent& event);
    void Mnuvergleichen1304Click(wxCommandEvent& event);
    void Mnuvergleichen1305Click(wxCommandEvent& event);
    // ---- history: "Versionen..." of a program of the HD store or the project ----
    void Mnuversionen1306Click(wxCommandEvent& event);
    void show_versions(Projekt_files* store, const std::string& name);
    // A revision's bytes as a read-only document named `label` (NAME@N).
    void open_revision(const std::string& label, const std::vector<unsigned char>& bytes, char t);
    // After a disk was read: the list of its programs against the HD store (setting "Abgleich").
    void review_after_read();
    // Imports plain program texts: each one becomes the document in turn, or all go into the
    // open project under names the user confirms.
    void import_files(const std::vector<wxString>& paths);
    // The template of a new program (`typ` 2) or subprogram (any other): the configured one, else
    // the default in the working directory, else the one installed with the program.
    wxString template_path(int typ);
    // The files chosen in the import dialog; a test sets this to answer in place of the dialog.
    std::vector<wxString> (*import_paths_seam)(Project2Frm*) = nullptr;
    // Compares `left` (its text and label) with a program or file the user picks; `skip` names
    // the store entry that is `left` itself ("" for the document), `prefer` the entry offered first.
    void compare_with(const std::string& left, const wxString& leftlabel, const wxString& skip,
                      const wxString& prefer);
    // Regular expressions in find and replace: an option of the find dialog, off by default. The
    // dialog adds this bit to the flags of its events; the handlers then take the regex path.
    static constexpr int ZOV_FR_REGEX = 0x100;
    static wxFindReplaceDialog* make_find_dialog(wxWindow* parent, wxFindReplaceData* data,
                                                 const wxString& title, int style);
    void regex_find(const wxString& pattern, int flags, bool first);
    void regex_replace(const wxString& pattern, const wxString& repl, int flags, bool all);
    wxString position_shown;

    // ---- USB drives, emulator slots, safety copies, verify after write ----
    enum { ID_MNU_SICHERUNGEN_1401 = 1401, ID_MNU_STICKVORBEREITEN_1402 = 1402 };
    // A safety copy opened with "Sicherungen...": read instead of the chosen drive while set.
    std::string drive_override;
    // "drive" = "u": the chosen emulator slot; its folder and number.
    bool drive_is_slot(std::string* folder = nullptr, int* slot = nullptr);
    // "drive" = "r": the chosen slot of a raw emulator stick ("usbstick", "usbslot"); the stick
    // (a block device or a file holding its copy) and the number (-1: no valid number).
    bool drive_is_raw_slot(std::string* stick = nullptr, int* slot = nullptr);
    // The chosen drive or image at `path` (from getFloppydrive) opened to read: a raw stick's slot
    // alone, anything else through its path. null after a message.
    std::unique_ptr<zov::SectorDevice> reading_device(const char* path);
    // "Stick vorbereiten...": slots of an emulator stick made ready (disk/stick_dlg.h).
    void Mnustickvorbereiten1402Click(wxCommandEvent& event);
    // The drive as a short name for safety copies ("a", "b", "slot3", the image's name).
    std::string drive_label();
    std::string safety_dir();
    // The chosen drive, image or slot as the target of a disk operation, and what every run on
    // it does around its work ("Verify", "Sicherungen", "1.44MB" for a new slot image).
    zov::DiskTarget disk_target();
    zov::DiskPolicy disk_policy();
    // The sectors that read back differently after `what` wrote them.
    void verify_failed_message(const zov::VerifyResult& v, const wxString& what);
    void Mnusicherungen1401Click(wxCommandEvent& event);

    // ---- program bytes are never re-encoded ----
    // True when every character of the editor's text has a single byte (Latin-1). Otherwise
    // says which character on which line cannot be saved, puts the cursor there and is false;
    // nothing of the text or the document changes.
    bool text_fits_latin1();
    // ---- commands: menus, tool bar, context menus and their states (app/commands.h) ----
    // True from a successful save_prj_as until the project is closed.
    bool prj_named = false;
    // Makes the tool bar and the menu bar from the command table and binds the handlers.
    void build_commands();
    // The state the table's `enabled` rules read; `store` for a file item's context menu.
    zov_ui::CommandState command_state(char store = 0) const;
    // The rows of `place` below the submenu `parent` (0: the top) as a new menu; with `st` the
    // items get their states and a tree popup only the rows of st->store.
    wxMenu* command_menu(int place, int parent, const zov_ui::CommandState* st);
    // Sets every menu item and tool button that has an `enabled` rule from whether a document is
    // open (`filetyp`), whether a project is open (`prj`) and `prj_named`. Called after each
    // change of any of them.
    void update_enabled();

    // ---- a program file changed by another program ----
    // The document's disk file as it was when it was read or last saved: saving into it again
    // asks first when another program changed it since.
    zov::FileStamp doc_stamp;

    // ---- the desktop: title, first start, recent files, drops, recovery (app/frm_desk.cpp) ----
    enum { ID_MNU_ZULETZT_1501 = 1501, ID_MNU_ZULETZT_FIRST = 1510 };
    static constexpr int kRecentMax = 8;
    // End of the constructor: the title's updates, "Zuletzt geöffnet", drop targets, recovery.
    void desk_setup();
    // Size, position and sash: stored values, else what fits the screen.
    void place_window();
    // "DOKUMENT – PROJEKT – Zov Floppy" with "*" on parts with unsaved changes.
    void update_title();
    wxMenu* recent_menu = nullptr;
    std::vector<RecentEntry> recent_entries;  // what the submenu shows, in its order
    bool opening_template = false;            // a template is no recently used file
    void recent_remember(const std::string& path, bool project);
    void recent_fill();
    void recent_fill_empty();
    void recent_open(int index);
    // Files dropped onto the window (`onto_hd`: onto the tree's HD branch).
    void drop_files(const std::vector<wxString>& files, bool onto_hd);
    std::string hd_name_for(const std::string& path, const std::string& suggested);
    void drop_program_to_hd(const std::string& path);
    void drop_project_to_hd(const std::string& path);
    void drop_texts_to_hd(const std::vector<wxString>& paths);
    // Unsaved changes kept for a crash: every 30 seconds and when the project is saved.
    std::unique_ptr<zov::RecoverySession> recovery;
    std::unique_ptr<wxTimer> recovery_timer;
    unsigned long edit_generation = 0, kept_generation = 0;
    bool recovery_warned = false;
    void recovery_keep();
    void recovery_drop();
    void recovery_offer();
    void recovery_failed(const std::string& why);
    bool recovery_restore(const zov::RecoveryRecord& r);

    // ---- printing: listing, setup sheet, disk label (editor/frm_print.cpp) ----
    enum {
        ID_MNU_DRUCKEN_1601 = 1601,
        ID_MNU_EINRICHTEBLATT_1602 = 1602,
        ID_MNU_ETIKETT_1603 = 1603,
        ID_MNU_SEITENANSICHT_1604 = 1604,
        ID_MNU_SEITEEINRICHTEN_1605 = 1605,
    };
    enum class PrintKind { Listing, Sheet, Label, SlotIndex };
    // The paper and printer chosen in "Seite einrichten..." and the print dialog (A4 at first).
    std::unique_ptr<wxPrintDialogData> print_data;
    wxPrintDialogData& print_settings();
    // Prints `kind` through the desktop's print dialog, or, when the seam gives a path, as PDF
    // into that file (what the dialog's "Print to File" does). false after a message or a cancel.
    // SlotIndex: the slot index of the emulator stick `stick` (a folder, a device or a file).
    bool print_pages(PrintKind kind, const std::string& stick = std::string());
    // Shows the pages of `kind` in the toolkit's print preview.
    void print_preview(PrintKind kind);
    // A test's answer in place of the print dialog: the PDF file to print into ("" = cancel).
    std::string (*print_file_seam)(Project2Frm*) = nullptr;
    void Mnudrucken1601Click(wxCommandEvent& event);
    void Mnueinrichteblatt1602Click(wxCommandEvent& event);
    void Mnuetikett1603Click(wxCommandEvent& event);
    void Mnuseitenansicht1604Click(wxCommandEvent& event);
    void Mnuseiteeinrichten1605Click(wxCommandEvent& event);

  private:
    DECLARE_EVENT_TABLE()
};
