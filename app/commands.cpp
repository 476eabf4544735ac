// The window's command table and what is built from it: the menu bar, the tool bar, the tree's
// context menus and the enabled state of each (rules in app/commands.h).
#include "app/commands.h"

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/tokenzr.h>

#include <cstring>
#include <set>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "app/Project2Frm.h"
#include "app/i18n_mark.h"
#include "app/latin1.h"
#include "project/projekt.h"

namespace zov_ui {
namespace {

// When a command is enabled.
bool document(const CommandState& s) { return s.document; }
bool project(const CommandState& s) { return s.project; }
// command_state copies prj_named without looking at prj, so both flags are tested here: a name
// flag that is set while no project is open still leaves "Speichern" disabled.
bool project_named(const CommandState& s) { return s.project && s.project_named; }
// Stores 2 and 3 pass, and so does 0, the value for no store. The rule is therefore only
// meaningful on tree popup rows, where command_menu has already dropped every row for store 0.
bool not_floppy(const CommandState& s) { return s.store != 1; }
// The HD store always has a file and so a history; a project once it has a file.
bool has_history(const CommandState& s) { return s.store == 2 || (s.store == 3 && s.project_file); }

using F = Project2Frm;
// Must equal the 0 that build_commands passes as `parent`. For the same reason no Submenu row may
// have the id 0: command_menu would look for its items at the top of the place, meet the submenu
// row again and recurse without end.
constexpr int P = 0;  // at the top of its place

// clang-format off
const Command kCommands[] = {
    // place, parent, kind, id, label, key, help, picture, handler, enabled, stores
    {Datei, P, Submenu, ID_MNU_NEU_1081, N_("&Neu"), nullptr, "", nullptr, nullptr, nullptr, 0},
    {Datei, ID_MNU_NEU_1081, Item, ID_MNU_PROGRAMM_1084, N_("Programm"), "Ctrl-N", N_("Erstellt ein neues Programm"), wxART_NEW, &F::Mnuprogramm1084Click, nullptr, 0},
    {Datei, ID_MNU_NEU_1081, Item, ID_MNU_UNTERPROGRAMM_1083, N_("U&nterprogramm"), "Ctrl-Shift-N", N_("Erstellt ein neus Unterprogramm"), wxART_NEW, &F::Mnuunterprogrammctrlshiftn1083Click, nullptr, 0},
    {Datei, P, Item, ID_MNU_OEFFNEN_1013, N_("&Öffnen"), "Ctrl-O", N_("Öffnen eines Programmes / Unterprogrammes"), wxART_FILE_OPEN, &F::open_zov_file, nullptr, 0},
    {Datei, P, Submenu, F::ID_MNU_ZULETZT_1501, N_("&Zuletzt geöffnet"), nullptr, N_("Öffnet eine der zuletzt geöffneten oder gespeicherten Dateien"), nullptr, nullptr, nullptr, 0},
    {Datei, P, Item, F::ID_MNU_IMPORTIEREN_1301, N_("&Importieren..."), nullptr, N_("Macht aus Textdateien ohne Programmkopf (z.B. aus einem CAM-System) neue Programme"), wxART_GO_DIR_UP, &F::Mnuimportieren1301Click, nullptr, 0},
    {Datei, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Datei, P, Item, ID_MNU_SPEICHERN_1015, N_("&Speichern"), "Ctrl-S", N_("Speichern des Programmes / Unterprogrammes"), wxART_FILE_SAVE, &F::file_save, document, 0},
    {Datei, P, Item, ID_MNU_SPEICHERNUNTER_1016, N_("Speichern &unter"), "Ctrl-Shift-S", N_("Speichert die Datei unter einem neuen Namen"), wxART_FILE_SAVE_AS, &F::file_save_as, document, 0},
    {Datei, P, Item, ID_MNU_SCHLIESSEN_1019, N_("S&chliessen"), "Ctrl-W", N_("Schliest das aktuelle Dokument"), wxART_CLOSE, &F::_close_file, document, 0},
    {Datei, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Datei, P, Item, ID_MNU_EIGENSCHAFTEN_1025, N_("&Eigenschaften"), "Ctrl-E", N_("Eingenschaften der geöffneten Dateie anzeigen / ändern"), wxART_REPORT_VIEW, &F::Mnueigenschaftenctrle1025Click, document, 0},
    {Datei, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Datei, P, Item, F::ID_MNU_DRUCKEN_1601, N_("&Drucken..."), "Ctrl-P", N_("Druckt das Programm mit Zeilennummern (Listing)"), wxART_PRINT, &F::Mnudrucken1601Click, document, 0},
    {Datei, P, Item, F::ID_MNU_EINRICHTEBLATT_1602, N_("Ein&richteblatt drucken..."), nullptr, N_("Druckt das Einrichteblatt: Werkzeugweg, Grenzen, Bearbeitungszeit, Werkzeuge, Programmanfang"), wxART_PRINT, &F::Mnueinrichteblatt1602Click, document, 0},
    {Datei, P, Item, F::ID_MNU_ETIKETT_1603, N_("E&tikett drucken..."), nullptr, N_("Druckt das Etikett der eingelesenen Diskette: Name, Typ und Größe jedes Programmes"), wxART_PRINT, &F::Mnuetikett1603Click, nullptr, 0},
    {Datei, P, Item, F::ID_MNU_SEITENANSICHT_1604, N_("Seiten&ansicht..."), nullptr, N_("Zeigt das Listing so, wie es gedruckt wird"), "document-print-preview|wxART_FIND", &F::Mnuseitenansicht1604Click, document, 0},
    {Datei, P, Item, F::ID_MNU_SEITEEINRICHTEN_1605, N_("Seite einric&hten..."), nullptr, N_("Papierformat und Ausrichtung für das Drucken wählen"), "document-page-setup|wxART_PRINT", &F::Mnuseiteeinrichten1605Click, nullptr, 0},
    {Datei, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Datei, P, Item, ID_MNU_BEENDEN_1031, N_("&Beenden"), "Alt-F4", N_("Beendet die Anwendung"), wxART_QUIT, &F::Mnubeenden1031Click, nullptr, 0},

    {Bearbeiten, P, Item, ID_MNU_RUECKGAENGIG_1075, N_("&Rückgängig"), "CTRL-Z", N_("Mach die letzte Änderung rückgängig"), wxART_UNDO, &F::Mnurckgngictrlz1075Click, nullptr, 0},
    {Bearbeiten, P, Item, ID_MNU_WIEDERHERSTELLEN_1076, N_("&Wiederherstellen"), "CTRL-Y", N_("Stellt die vorher rückgängig gemachte Aktion wieder her"), wxART_REDO, &F::Mnuwiederherstellen1076Click, nullptr, 0},
    {Bearbeiten, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Bearbeiten, P, Item, ID_MNU_AUSSCHNEIDEN_1027, N_("&Aussschneiden"), "Ctrl-X", N_("Schneidet den markierten Text aus"), wxART_CUT, &F::Mnuaussschneidenctrlx1027Click, nullptr, 0},
    {Bearbeiten, P, Item, ID_MNU_KOPIEREN_1032, N_("&Kopieren"), "Ctrl-C", N_("Kopiert den Markierten Text"), wxART_COPY, &F::Mnukopierenctrlc1032Click, nullptr, 0},
    {Bearbeiten, P, Item, ID_MNU_EINFUEGEN_1033, N_("&Einfügen"), "Ctrl-V", N_("Fügt den Kopierten Text ein"), wxART_PASTE, &F::Mnueinfgen1033Click, nullptr, 0},
    {Bearbeiten, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Bearbeiten, P, Item, ID_MNU_SUCHEN_1035, N_("&Suchen"), "Ctrl-F", N_("Sucht nach einem Text"), wxART_FIND, &F::Mnusuchenctrlf1035Click, nullptr, 0},
    {Bearbeiten, P, Item, ID_MNU_SUCHENERSETZEN_1036, N_("Suchen &ersetzten"), "Ctrl-R", N_("Sucht und ersetzt einen Text"), wxART_FIND_AND_REPLACE, &F::Mnusuchenersetztenctrlr1036Click, nullptr, 0},
    {Bearbeiten, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Bearbeiten, P, Item, ID_MNU_ALLESAUSWAEHLEN_1038, N_("&Alles auswählen"), "Ctrl-A", N_("Wählt den gesamten Text aus"), wxART_LIST_VIEW, &F::Mnuallesauswhlen1038Click, nullptr, 0},
    {Bearbeiten, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Bearbeiten, P, Item, F::ID_MNU_GEHEZUZEILE_1302, N_("&Gehe zu Zeile..."), "Ctrl-G", N_("Springt zu einer Zeile des Programmes"), wxART_GO_FORWARD, &F::Mnugehezuzeile1302Click, nullptr, 0},
    {Bearbeiten, P, Item, F::ID_MNU_SATZNUMMERN_1303, N_("Satz&nummern..."), nullptr, N_("Nummeriert die Satznummern neu oder entfernt sie"), wxART_EDIT, &F::Mnusatznummern1303Click, document, 0},
    {Bearbeiten, P, Item, F::ID_MNU_VERGLEICHEN_1304, N_("&Vergleichen mit..."), nullptr, N_("Vergleicht das Programm mit einem anderen Programm oder einer Datei"), wxART_FIND, &F::Mnuvergleichen1304Click, document, 0},

    {Diskette, P, Item, ID_MNU_DISKETTEEINLESEN_1007, N_("Diskette &einlesen"), nullptr, N_("Liest die eingelegte Diskette ein"), wxART_FLOPPY, &F::read_floppy, nullptr, 0},
    {Diskette, P, Item, ID_MNU_DISKETTEALSPROJEKT_1039, N_("Diskette als &Projekt speichern"), nullptr, N_("Speichert die Diskette als Projekt"), wxART_FILE_SAVE_AS, &F::Mnudiskettealsprojektspeichern1039Click, nullptr, 0},
    {Diskette, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Diskette, P, Item, ID_MNU_IMAGEERSTELLEN_1003, N_("&Image erstellen"), nullptr, N_("Erstellt ein Image von der Diskette"), wxART_CDROM, &F::create_img, nullptr, 0},
    {Diskette, P, Item, ID_MNU_IMAGESCHREIBEN_1004, N_("Image &schreiben"), nullptr, N_("Kopiert ein Image auf die Diskette"), wxART_REMOVABLE, &F::write_img, nullptr, 0},
    {Diskette, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Diskette, P, Item, ID_MNU_LAUFWERKWAEHLEN_1006, N_("&Laufwerk wählen"), nullptr, N_("Wählt das Laufwerk auf das geschrieben / von dem gelesen wird"), wxART_HARDDISK, &F::change_drive, nullptr, 0},
    {Diskette, P, Item, ID_MNU_FORMATIEREN_1005, N_("&Formatieren"), nullptr, N_("Formatiert die Diskette im Zov Format"), wxART_DELETE, &F::format, nullptr, 0},
    {Diskette, P, Item, F::ID_MNU_STICKVORBEREITEN_1402, N_("S&tick vorbereiten..."), nullptr, N_("Richtet einen USB-Stick für einen Diskettenemulator mit leeren Slots ein"), wxART_REMOVABLE, &F::Mnustickvorbereiten1402Click, nullptr, 0},
    {Diskette, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Diskette, P, Item, F::ID_MNU_SICHERUNGEN_1401, N_("Si&cherungen..."), nullptr, N_("Zeigt die Sicherungen der überschriebenen Disketten und liest eine davon ein"), wxART_UNDO, &F::Mnusicherungen1401Click, nullptr, 0},

    {Projekt, P, Item, ID_MNU_PRJ_NEU_1043, N_("&Neu"), nullptr, N_("Erstellt ein neues Projekt"), wxART_NEW_DIR, &F::Mnuneu1043Click, nullptr, 0},
    {Projekt, P, Item, ID_MNU_PRJ_OEFFNEN_1045, N_("Ö&ffnen"), nullptr, N_("Öffnet ein Projekt"), wxART_FOLDER_OPEN, &F::Mnuffnen1045Click, nullptr, 0},
    {Projekt, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Projekt, P, Item, ID_MNU_PRJ_SPEICHERN_1047, N_("&Speichern"), nullptr, N_("Speichert ein Projekt"), wxART_FILE_SAVE, &F::Mnuspeichern1047Click, project_named, 0},
    {Projekt, P, Item, ID_MNU_PRJ_SPEICHERNUNTER_1048, N_("Speichern &unter"), nullptr, N_("Speichert ein Projekt unter einem neuen Namen"), wxART_FILE_SAVE_AS, &F::Mnuspeichernunter1048Click, project, 0},
    {Projekt, P, Item, ID_MNU_PRJ_AUFDISKETTE_1049, N_("auf &Diskette speichern"), nullptr, N_("Speichert das Projekt auf die Diskette"), wxART_FLOPPY, &F::Mnusubmenuitem361049Click, project, 0},
    {Projekt, P, Item, ID_MNU_PRJ_SCHLIESSEN_1050, N_("S&chliessen"), nullptr, N_("Schliesst das Projekt"), wxART_CLOSE, &F::Mnuschliessen1050Click, project, 0},
    {Projekt, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Projekt, P, Submenu, ID_MNU_PRJ_DATEI_1052, N_("D&atei"), nullptr, "", nullptr, nullptr, project, 0},
    {Projekt, ID_MNU_PRJ_DATEI_1052, Item, ID_MNU_PRJ_HINZUFUEGEN_1055, N_("&Hinzufügen"), "Ctrl-+", N_("Fügt eine Datei dem Projekt hinzu"), wxART_PLUS, &F::Mnuhinzufgen1055Click, nullptr, 0},
    {Projekt, ID_MNU_PRJ_DATEI_1052, Item, ID_MNU_PRJ_LOESCHEN_1056, N_("&Löschen"), nullptr, N_("Löscht die markierte Datei aus dem Projekt"), wxART_DELETE, &F::Mnulschen1056Click, nullptr, 0},
    {Projekt, ID_MNU_PRJ_DATEI_1052, Item, ID_MNU_PRJ_UMBENNEN_1057, N_("&Umbennen"), "F2 ", N_("Ändert den Namen der markierten Datei"), wxART_EDIT, &F::Mnuumbennen1057Click, nullptr, 0},
    {Projekt, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Projekt, P, Item, ID_MNU_PRJ_EIGENSCHAFTEN_1054, N_("&Eigenschaften"), nullptr, N_("Eigenschaften des Projektes anzeigen / ändern"), wxART_REPORT_VIEW, &F::Mnueigenschaften1054Click, project, 0},

    {Extras, P, Item, F::ID_MNU_VORSCHAU_1201, N_("&Vorschau"), "F5", N_("Zeigt den Werkzeugweg des Programmes"), "document-print-preview|wxART_FIND", &F::Mnuvorschau1201Click, document, 0},
    {Extras, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Extras, P, Item, ID_MNU_EINSTELLUNGEN_1072, N_("&Einstellungen"), nullptr, N_("Einstellungen des Programmes ändern"), wxART_EXECUTABLE_FILE, &F::Mnueinstellungen1072Click, nullptr, 0},
    {Extras, P, Item, ID_MNU_INFO_1074, N_("&Info"), nullptr, N_("Info über die Programmversion"), wxART_INFORMATION, &F::Mnuinfo1074Click, nullptr, 0},

    {Toolbar, P, Item, ID_TBT_NEW, "", nullptr, N_("Erstellt eine neue Datei (Ctrl-N)"), wxART_NEW, &F::tbt_newClick, nullptr, 0},
    {Toolbar, P, Item, ID_TBT_OPEN, "", nullptr, N_("Öffnen eines Programmes / Unterprogrammes (Ctrl-O)"), wxART_FILE_OPEN, &F::open_zov_file, nullptr, 0},
    {Toolbar, P, Item, ID_TBT_SAVE, "", nullptr, N_("Speichern des Programmes / Unterprogrammes (Ctrl-S)"), wxART_FILE_SAVE, &F::file_save, document, 0},
    {Toolbar, P, Item, ID_WXTOOLBUTTON1, "", nullptr, N_("Eingenschaften der geöffneten Dateie anzeigen / ändern (Ctrl-E)"), wxART_REPORT_VIEW, &F::WxToolButton1Click, nullptr, 0},
    {Toolbar, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Toolbar, P, Item, ID_WXTOOLBUTTON2, "", nullptr, N_("Schneidet den markierten Text aus (Ctrl-X)"), wxART_CUT, &F::WxToolButton2Click, nullptr, 0},
    {Toolbar, P, Item, ID_WXTOOLBUTTON3, "", nullptr, N_("Kopiert den Markierten Text (Ctrl-C)"), wxART_COPY, &F::WxToolButton3Click, nullptr, 0},
    {Toolbar, P, Item, ID_WXTOOLBUTTON4, "", nullptr, N_("Fügt den Kopierten Text ein (Ctrl-V)"), wxART_PASTE, &F::WxToolButton4Click, nullptr, 0},
    {Toolbar, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Toolbar, P, Item, ID_WXTOOLBUTTON5, "", nullptr, N_("Sucht nach einem Text (Ctrl-F)"), wxART_FIND, &F::WxToolButton5Click, nullptr, 0},
    {Toolbar, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Toolbar, P, Item, ID_WXTOOLBUTTON6, "", nullptr, N_("Liest die eingelegte Diskette ein"), wxART_FLOPPY, &F::WxToolButton6Click, nullptr, 0},
    {Toolbar, P, Item, ID_WXTOOLBUTTON7, "", nullptr, N_("Speichert das Projekt auf die Diskette"), wxART_GO_DOWN, &F::WxToolButton7Click, project, 0},
    {Toolbar, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Toolbar, P, Item, ID_WXTOOLBUTTON8, "", nullptr, N_("Erstellt ein neues Projekt"), wxART_NEW_DIR, &F::WxToolButton8Click, nullptr, 0},
    {Toolbar, P, Item, ID_WXTOOLBUTTON9, "", nullptr, N_("Öffnet ein Projekt"), wxART_FOLDER_OPEN, &F::WxToolButton9Click, nullptr, 0},
    {Toolbar, P, Separator, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {Toolbar, P, Item, F::ID_TBT_VORSCHAU_1202, "", nullptr, N_("Zeigt den Werkzeugweg des Programmes (F5)"), "document-print-preview|wxART_FIND", &F::Mnuvorschau1201Click, document, 0},

    {TreePopup, P, Item, ID_POPUP_OEFFNEN_1080, N_("&Öffnen"), "Enter", N_("Öffnet die Datei"), wxART_FILE_OPEN, &F::Mnuffnen1080Click, nullptr, AllFiles},
    {TreePopup, P, Item, ID_POPUP_LOESCHEN_1076, N_("&Löschen"), "Del", N_("Löscht die Datei aus dem Projekt"), wxART_CLOSE, &F::Mnulschen1076Click, not_floppy, AllFiles},
    {TreePopup, P, Item, ID_POPUP_UMBENNEN_1079, N_("&Umbennen"), "F2", N_("Bennent die Datei um"), wxART_EDIT, &F::Mnuumbennen1079Click, not_floppy, AllFiles},
    {TreePopup, P, Submenu, ID_POPUP_KOPIERENNACH_1078, N_("&Kopieren nach"), nullptr, "", nullptr, nullptr, nullptr, AllFiles},
    {TreePopup, ID_POPUP_KOPIERENNACH_1078, Item, ID_POPUP_HD_1081, N_("HD"), nullptr, N_("Kopiert die Datei auf die HD"), wxART_HARDDISK, &F::Mnuhd1081Click, nullptr, FloppyFiles | ProjectFiles},
    {TreePopup, ID_POPUP_KOPIERENNACH_1078, Item, ID_POPUP_PROJEKT_1082, N_("Projekt"), nullptr, N_("Kopiert die Datei in das geöffnete Projekt"), wxART_EXECUTABLE_FILE, &F::Mnuprojekt1082Click, project, FloppyFiles | HdFiles},
    {TreePopup, P, Item, F::ID_POPUP_VERGLEICHEN_1305, N_("&Vergleichen mit..."), nullptr, N_("Vergleicht die Datei mit einem anderen Programm oder einer Datei"), wxART_FIND, &F::Mnuvergleichen1305Click, nullptr, AllFiles},
    {TreePopup, P, Item, F::ID_POPUP_VERSIONEN_1306, N_("Versionen..."), nullptr, N_("Zeigt die gespeicherten Versionen der Datei, vergleicht und stellt sie wieder her"), wxART_LIST_VIEW, &F::Mnuversionen1306Click, has_history, HdFiles | ProjectFiles},
};
// clang-format on

}  // namespace

// Callers loop over the rows by index and filter by place, so the order of the table is the order
// on screen. `count` is written without a test and must not be null; the rows are static
// constants, so the pointer stays valid and nobody frees it.
const Command* commands(size_t* count) {
    *count = sizeof kCommands / sizeof kCommands[0];
    return kCommands;
}

}  // namespace zov_ui

using namespace zov_ui;

namespace {

// Indexed by Place from Datei to Extras, so the order must follow that enum: Diskette is 2 and
// takes the third title. The letters after "&" (D, B, i, P, E) differ, which gives each menu a
// mnemonic of its own.
const char* const kMenuTitles[] = {N_("&Datei"), N_("&Bearbeiten"), N_("D&iskette"), N_("&Projekt"),
                                   N_("&Extras")};

// The first of the row's pictures that the theme has, 16 by 16.
wxBitmap picture(const char* pics, const wxArtClient& client) {
    // A row without a picture gives the same empty bitmap as a row whose pictures are all unknown
    // to the theme, so callers have one case to handle.
    if (!pics) return wxNullBitmap;
    // "document-print-preview|wxART_FIND" gives two tokens, tried from left to right. The second
    // works as plain text because a wxART_ macro stands for the string of its own name; a single
    // art id without "|" is just one token.
    wxStringTokenizer t(wxString::FromAscii(pics), wxT("|"));
    while (t.HasMoreTokens()) {
        wxBitmap b = wxArtProvider::GetBitmap(t.GetNextToken(), client, wxSize(16, 16));
        // An art provider that does not know the id returns an invalid bitmap instead of failing,
        // so IsOk decides whether the next alternative is tried.
        if (b.IsOk()) return b;
    }
    return wxNullBitmap;
}

// Looks at the last character only: "F2 " has n = 3 and key[2] is a space, so it is true; "F2" has
// n = 2 and key[1] is '2', so it is false. The test n > 0 keeps an empty or null key from reading
// before the string.
bool shown_only(const Command& c) {
    const size_t n = c.key ? std::strlen(c.key) : 0;
    return n > 0 && c.key[n - 1] == ' ';
}

// wxWidgets splits an item's text at the tab: the left part is the label, the right part the
// shortcut. Without a key no tab is added. Separators have a null label, so command_menu deals
// with them before it gets here.
wxString item_label(const Command& c) {
    wxString s = UT(c.label);
    if (c.key) s += wxT("\t") + U(c.key);
    return s;
}

// Store 1, 2 or 3 becomes bit 1, 2 or 4. For a row with HdFiles | ProjectFiles (6), store 1 gives
// 6 & 1 = 0 and hides it, store 3 gives 6 & 4 = 4 and shows it. The range test comes first, so
// store 0 never leads to a shift by -1.
bool in_stores(const Command& c, char store) {
    return store >= 1 && store <= 3 && (c.stores & (1u << (store - 1)));
}

#ifdef __WXGTK__
// The key of a shortcut as GTK names it; 0 when there is no such key.
guint gtk_key(int code) {
    // Both toolkits number their function keys without gaps, so the distance from F1 carries over:
    // F5 is 4 above WXK_F1 and becomes GDK_KEY_F1 + 4.
    if (code >= WXK_F1 && code <= WXK_F24) return GDK_KEY_F1 + (code - WXK_F1);
    // Printable ASCII without the space. Letters go over in lower case ('N' becomes the key of
    // 'n'), since Shift is passed separately as a modifier in show_key_only.
    if (code > ' ' && code < 127) return gdk_unicode_to_keyval(wxTolower(code));
    // Other special keys, Enter or Del for instance, have no mapping here; show_key_only then
    // returns and leaves the item as it was. A row that is to show such a key without acting needs
    // a mapping added first.
    return 0;
}

// Keeps a shortcut on show beside the item but takes it from the window: the key then reaches
// the focused control.
void show_key_only(wxFrame* frame, wxMenuItem* item, const char* key) {
    wxAcceleratorEntry acc;
    // The trailing space is only the table's marker, so it is stripped before parsing. A key that
    // cannot be parsed leaves the item unchanged.
    if (!acc.FromString(wxString(key).Strip(wxString::both))) return;
    const guint keyval = gtk_key(acc.GetKeyCode());
    GtkWidget* w = item->GetMenuItem();
    if (!keyval || !w) return;
    // The modifiers must match those the shortcut was connected with, or the disconnect below
    // finds nothing. GDK_MOD1_MASK is the Alt key; a bare "F2" leaves the mask at 0.
    int mods = 0;
    if (acc.GetFlags() & wxACCEL_CTRL) mods |= GDK_CONTROL_MASK;
    if (acc.GetFlags() & wxACCEL_SHIFT) mods |= GDK_SHIFT_MASK;
    if (acc.GetFlags() & wxACCEL_ALT) mods |= GDK_MOD1_MASK;
    // Lists the accelerator groups attached to the frame's window at this moment, so the menu bar
    // must already be set on the frame. The list belongs to GTK and is not freed here.
    GSList* groups = gtk_accel_groups_from_object(G_OBJECT(frame->GetHandle()));
    // The match is by key and modifiers, not by item: another menu item with the same shortcut in
    // one of these groups would lose it too. Groups that do not hold the key are left as they are.
    for (GSList* g = groups; g; g = g->next)
        gtk_accel_group_disconnect_key(GTK_ACCEL_GROUP(g->data), keyval, (GdkModifierType)mods);
    // A menu item holds its label as its only child. The type is checked before the cast, because
    // an item built with another kind of child has no place to draw a shortcut.
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(w));
    // Sets only what the label draws and connects nothing, so the text stays on show although the
    // key was just removed from the groups.
    if (GTK_IS_ACCEL_LABEL(label))
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval, (GdkModifierType)mods);
}
#endif

}  // namespace

// Takes a fresh snapshot of the window on each call, so the result goes stale as soon as a
// document or project is opened, closed or saved. `store` is passed through untouched and matters
// only to the rules of the tree popup.
CommandState Project2Frm::command_state(char store) const {
    CommandState s;
    s.document = filetyp != FileClosed;
    s.project = prj != NULL;
    s.project_named = prj_named;
    // isFilename is asked only when a project exists; with none open the flag is false, and
    // has_history is then false for store 3.
    s.project_file = prj && prj->isFilename();
    s.store = store;
    return s;
}

// Builds one menu level and calls itself for each submenu, with the submenu's id as the new
// parent: for Datei at the top it meets ID_MNU_NEU_1081 and collects the two rows that name it.
// With a null `st` the items keep their default state, to be set later by update_enabled; with a
// state they are set at once. The caller owns the returned menu until it hands it to a bar or
// deletes it.
wxMenu* Project2Frm::command_menu(int place, int parent, const CommandState* st) {
    size_t n = 0;
    const Command* rows = commands(&n);
    wxMenu* menu = new wxMenu();
    for (size_t i = 0; i < n; ++i) {
        const Command& c = rows[i];
        if (c.place != place || c.parent != parent) continue;
        // Stands before the separator test, so a separator in the tree popup would need `stores`
        // bits as well, or it is never shown. Without a state the store counts as 0 and the popup
        // comes out empty.
        if (place == TreePopup && !in_stores(c, st ? st->store : 0)) continue;
        if (c.kind == Separator) {
            menu->AppendSeparator();
            continue;
        }
        wxMenuItem* item;
        if (c.kind == Submenu) {
            wxMenu* sub = command_menu(place, c.id, st);
            // Only the tree popup drops an empty submenu, as its rows are filtered by store.
            // Elsewhere it must stay: ID_MNU_ZULETZT_1501 has no rows of its own and is filled at
            // run time. With the present rows "Kopieren nach" has both targets for store 1, only
            // "Projekt" for store 2 and only "HD" for store 3.
            if (place == TreePopup && sub->GetMenuItemCount() == 0) {
                // No menu item has taken the submenu yet, so nothing else would free it.
                delete sub;
                continue;
            }
            item = new wxMenuItem(menu, c.id, item_label(c), UT(c.help), wxITEM_NORMAL, sub);
        } else {
            // Silences wxWidgets' log until the end of this block, so it has to be declared before
            // the item is created from its label.
            wxLogNull quiet;  // "F2 " is no shortcut the toolkit knows: no complaint about it
            item = new wxMenuItem(menu, c.id, item_label(c), UT(c.help), wxITEM_NORMAL);
            item->SetBitmap(picture(c.picture, wxART_MENU));
        }
        menu->Append(item);
        // Rows without a rule stay enabled. The rule on a Submenu row greys the entry that opens
        // it, which is why the items below ID_MNU_PRJ_DATEI_1052 carry no rule for an open
        // project.
        if (st && c.enabled) item->Enable(c.enabled(*st));
    }
    return menu;
}

// Runs once per window, since a second run would create new bars and bind the handlers again. The
// order matters: the tools are added before Realize, the menu bar is set on the frame before the
// shortcuts are adjusted, and the states come last, when both bars exist.
void Project2Frm::build_commands() {
    size_t n = 0;
    const Command* rows = commands(&n);

    WxToolBar1 =
        new wxToolBar(this, ID_WXTOOLBAR1, wxPoint(0, 0), wxSize(546, 24), wxTB_HORIZONTAL | wxNO_BORDER);
    // Matches the 16 by 16 pictures that `picture` asks for, and is set before any tool is added.
    WxToolBar1->SetToolBitmapSize(wxSize(16, 16));
    for (size_t i = 0; i < n; ++i) {
        const Command& c = rows[i];
        if (c.place != Toolbar) continue;
        if (c.kind == Separator)
            WxToolBar1->AddSeparator();
        else
            WxToolBar1->AddTool(c.id, wxEmptyString, picture(c.picture, wxART_TOOLBAR), wxNullBitmap,
                                wxITEM_NORMAL, UT(c.help), wxEmptyString);
    }

    WxMenuBar1 = new wxMenuBar();
    // `m` serves as Place and as index into kMenuTitles. The tool bar and the tree popup lie
    // beyond Extras in the enum, so the loop leaves them out.
    for (int m = Datei; m <= Extras; ++m) WxMenuBar1->Append(command_menu(m, 0, nullptr), UT(kMenuTitles[m]));
    SetMenuBar(WxMenuBar1);
    // Realize lays out the tools added so far; a tool added after it would need another call to
    // appear.
    WxToolBar1->Realize();
    SetToolBar(WxToolBar1);

    // Ids already bound, so that two rows sharing an id give one binding and the handler of the
    // first row in the table counts.
    std::set<int> bound;
    for (size_t i = 0; i < n; ++i) {
        const Command& c = rows[i];
        // A click on a tool arrives as the same event type as a menu choice, so one Bind serves
        // all places. The tree popup's rows are bound here too, although their menus are built
        // later. Several ids may share a handler, as the preview item and its tool button do.
        if (c.handler && bound.insert(c.id).second) Bind(wxEVT_MENU, c.handler, this, c.id);
#ifdef __WXGTK__
        // Only rows in the menu bar qualify, as FindItem searches the bar, submenus included. At
        // present this is the "F2 " row alone.
        if (c.place <= Extras && shown_only(c))
            if (wxMenuItem* item = WxMenuBar1->FindItem(c.id)) show_key_only(this, item, c.key);
#endif
    }
    // The menus were built with a null state, so until this call each item is enabled whatever its
    // rule says.
    update_enabled();
}

// Must be called after each change to the open document or project, since nothing here watches
// those members. It can be called any number of times: every state is worked out anew from the
// rules.
void Project2Frm::update_enabled() {
    size_t n = 0;
    const Command* rows = commands(&n);
    // One snapshot for all rows, so a menu item and the tool button with the same rule cannot
    // disagree.
    const CommandState st = command_state();
    for (size_t i = 0; i < n; ++i) {
        const Command& c = rows[i];
        // Rows without a rule are never touched, so a state set on them elsewhere survives. Tree
        // popup items are not in either bar; they get their state when command_menu builds them.
        if (!c.enabled || c.place == TreePopup) continue;
        if (c.place == Toolbar) {
            // While one of the bars is still null, its rows are skipped and the other bar is
            // updated all the same.
            if (WxToolBar1) WxToolBar1->EnableTool(c.id, c.enabled(st));
        } else if (WxMenuBar1) {
            // Finds the entry by id at any depth, and Submenu rows count as well:
            // ID_MNU_PRJ_DATEI_1052 is greyed as a whole while no project is open.
            WxMenuBar1->Enable(c.id, c.enabled(st));
        }
    }
    // The title is refreshed along with the states, so a caller of update_enabled need not do it
    // separately; build_commands gets its first title this way.
    update_title();
}
