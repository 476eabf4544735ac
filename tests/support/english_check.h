/*
 * Walks a live wx window or menu tree into a flat list of places and texts, then tests each text
 * and joins the German ones into a report. Collecting never judges a text and judging never
 * touches a window, so a list from texts() can be handed to report() later. The catalogue is read
 * once, in the Detector's constructor. After that only allow() changes the state, and it affects
 * judging alone: call it before report() or is_german().
 */
#pragma once
// Finds German text left in a window that should speak English. It collects every text a user
// sees in a window tree (labels, button texts, tool tips, choice / list / radio items, list
// column headers, notebook page names, static box labels, tool bar help, status bar fields,
// menu labels and help strings, the window's title) and reports those that are still German:
//   - equal to a German source text of the catalogue whose English differs,
//   - containing ä ö ü ß Ä Ö Ü,
//   - containing a word that is German and not English (a short list below).
// Texts that are data (file names, program names, numbers) are passed in with allow(): each
// allowed text is taken out of a seen text before the check.
//
//     english_check::Detector german;
//     german.allow("Demo.prj");
//     EXPECT_EQ("", german.report(frame)) ;
#include <wx/bookctrl.h>
#include <wx/ctrlsub.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/tooltip.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/window.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace english_check {

// The catalogue the program's translations come from.
#ifdef ZOV_SOURCE_DIR
inline const char* default_catalogue() { return ZOV_SOURCE_DIR "/po/en.po"; }
#else
// A relative path, so it is looked up from the working directory at the moment the Detector is
// made.
inline const char* default_catalogue() { return "po/en.po"; }
#endif

// Words that are German and not English; matched as whole words, ignoring case.
inline const std::set<std::string>& german_words() {
    // Entries must be single words in lower case and UTF-8: is_german() lower-cases each word and
    // compares bytes, so an entry with a capital or a space would never match.
    static const std::set<std::string> words = {
        "der",           "das",           "und",          "nicht",        "oder",
        "eine",          "einen",         "einem",        "einer",        "ist",
        "sind",          "wird",          "werden",       "wurde",        "mit",
        "auf",           "für",           "von",          "vom",          "zum",
        "zur",           "aus",           "bei",          "nach",         "ein",
        "kein",          "keine",         "bitte",        "noch",         "schon",
        "nur",           "auch",          "alle",         "alles",        "datei",
        "dateien",       "diskette",      "disketten",    "programm",     "programme",
        "programmes",    "unterprogramm", "projekt",      "projekte",     "projektes",
        "laufwerk",      "speichern",     "öffnen",       "schliessen",   "schließen",
        "beenden",       "suchen",        "ersetzen",     "ersetzten",    "abbrechen",
        "einstellungen", "eigenschaften", "bearbeiten",   "hilfe",        "neu",
        "kopieren",      "einfügen",      "ausschneiden", "löschen",      "umbennen",
        "umbenennen",    "hinzufügen",    "vorschau",     "drucken",      "zeile",
        "zeilen",        "seite",         "fehler",       "vorlage",      "vorlagen",
        "pfad",          "grösse",        "größe",        "sicherungen",  "wiederherstellen",
        "rückgängig",    "vergleichen",   "satznummern",  "eilgang",      "verfahrweg",
        "werkzeug",      "werkzeuge",     "sprache",      "maschine",     "allgemein",
        "kommentar",     "dateiname",     "ja",           "nein",         "zurück",
        "weiter",        "schritt",       "fertig",       "gehe",         "markierten",
        "ändern",        "anzeigen",      "erstellen",    "einlesen",     "schreiben",
        "formatieren",   "versionen",     "übernehmen",   "unterschiede", "gleich",
        "geändert",      "gelöscht",      "neue",         "neuer",        "neues",
        "ohne",          "über",          "unter",        "wählen",       "aktuelle",
        "ganze",         "gross",         "klein",        "richtung",     "vorwärts",
        "rückwärts",     "ausdruck",      "ersetze",      "treffer",      "gefunden",
        "beginn",        "ende"};
    return words;
}

// Only the text is judged; the place merely labels the report line, so German words in a menu path
// do not count as findings.
struct Seen {
    std::string where;  // e.g. "menu Datei > Öffnen (help)"
    wxString text;
};

class Detector {
  public:
    // A catalogue that cannot be opened raises no error: the set stays empty and only the umlaut
    // and word tests still find anything.
    explicit Detector(const std::string& catalogue = default_catalogue()) { read_catalogue(catalogue); }

    // A text that is data: it is taken out of every seen text before the check.
    void allow(const wxString& text) {
        // An empty text has nothing to take out, and wxString::Replace() does not accept an empty
        // search string.
        if (!text.empty()) allowed_.push_back(text);
    }

    // True when the text is still German.
    bool is_german(wxString text) const {
        // Removal follows the order of the allow() calls and also hits parts of words. With
        // "Demo.prj" allowed, "Demo.prj speichern" becomes " speichern", then "speichern" after
        // the trim. Allowing "Demo" first would leave ".prj" behind.
        for (const wxString& a : allowed_) text.Replace(a, wxString());
        text.Trim().Trim(false);
        if (text.empty()) return false;
        // Drops the "&" marks and a tab with its shortcut, so "&Datei\tCtrl+D" is looked up as
        // "Datei" too.
        const std::string plain = std::string(wxStripMenuCodes(text).utf8_str());
        if (german_ids_.count(std::string(text.utf8_str())) || german_ids_.count(plain)) return true;
        for (const wxUniChar c : text) {
            // Compared as code points, which keeps the test independent of the locale and of this
            // source's encoding.
            const wxUint32 v = c.GetValue();
            if (v == 0xE4 || v == 0xF6 || v == 0xFC || v == 0xDF || v == 0xC4 || v == 0xD6 || v == 0xDC)
                return true;
        }
        wxString word;
        const wxString stripped = wxString::FromUTF8(plain.c_str());
        // Runs one step past the end, where a made-up space closes the last word. In "Save Datei"
        // (length 10) index 4 ends "Save" and index 10 ends "Datei", which is found as "datei".
        for (size_t i = 0; i <= stripped.length(); ++i) {
            const wxUniChar c = i < stripped.length() ? stripped[i] : wxUniChar(' ');
            // Non-ASCII characters count as letters whatever the locale says; digits and
            // punctuation end a word, so "neu2" still yields "neu".
            if (wxIsalpha(c) || c.GetValue() > 0x7F) {
                word += c;
                continue;
            }
            if (!word.empty() && german_words().count(std::string(word.Lower().utf8_str()))) return true;
            word.clear();
        }
        return false;
    }

    // Every text the user sees in the window and its children (menu bar, tool bar, status bar
    // included).
    std::vector<Seen> texts(wxWindow* w) const {
        std::vector<Seen> out;
        collect(w, out);
        return out;
    }
    // A menu has no window name to report, so the caller supplies the start of the place.
    std::vector<Seen> texts(wxMenu* menu, const std::string& where) const {
        std::vector<Seen> out;
        collect(menu, where, out);
        return out;
    }

    // The German texts found, one per line as "where: text"; empty when there is none.
    std::string report(wxWindow* w) const { return report(texts(w)); }
    std::string report(wxMenu* menu, const std::string& where) const { return report(texts(menu, where)); }
    // Keeps the order of collection, and a text seen in two places gives two lines.
    std::string report(const std::vector<Seen>& seen) const {
        std::string out;
        for (const Seen& s : seen)
            if (is_german(s.text)) out += s.where + ": " + std::string(s.text.utf8_str()) + "\n";
        return out;
    }

    // Lets a test make sure that the catalogue was really read. It counts stored forms, not
    // messages: "&Datei" adds both "&Datei" and "Datei".
    size_t catalogue_size() const { return german_ids_.size(); }

  private:
    // The class name comes from wx's own class information, so a subclass that does not declare
    // any shows up under its nearest declared base.
    static std::string name_of(wxWindow* w) {
        return std::string(wxString(w->GetClassInfo()->GetClassName()).utf8_str()) + " " +
               std::string(w->GetName().utf8_str());
    }

    // Drops empty texts here, so the collectors can pass on unset titles, helps and tips without
    // testing them.
    static void add(std::vector<Seen>& out, const std::string& where, const wxString& text) {
        if (!text.empty()) out.push_back({where, text});
    }

    void collect(wxMenu* menu, const std::string& where, std::vector<Seen>& out) const {
        if (!menu) return;
        add(out, where + " (title)", menu->GetTitle());
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator()) continue;
            const std::string at = where + " > " + std::string(item->GetItemLabelText().utf8_str());
            // The shortcut after the tab is cut off because key names are not translated text; the
            // "&" stays, as catalogue texts may carry it.
            add(out, at, item->GetItemLabel().BeforeFirst('\t'));
            add(out, at + " (help)", item->GetHelp());
            // The item's place becomes the prefix for its submenu, so nested entries read "a > b >
            // c".
            if (item->GetSubMenu()) collect(item->GetSubMenu(), at, out);
        }
    }

    void collect(wxWindow* w, std::vector<Seen>& out) const {
        if (!w) return;
        const std::string at = name_of(w);
        // Text controls are left out because their content is data, and item containers because
        // their entries are gathered below. wxItemContainer is a mix-in outside wx's class
        // information, hence the plain dynamic_cast.
        if (wxTopLevelWindow* top = wxDynamicCast(w, wxTopLevelWindow))
            add(out, at + " (title)", top->GetTitle());
        else if (wxDynamicCast(w, wxControl) && !wxDynamicCast(w, wxTextCtrl) &&
                 !dynamic_cast<wxItemContainer*>(w))
            add(out, at, w->GetLabel());
        if (wxToolTip* tip = w->GetToolTip()) add(out, at + " (tool tip)", tip->GetTip());
        if (wxItemContainer* items = dynamic_cast<wxItemContainer*>(w)) {
            if (!wxDynamicCast(w, wxTextCtrl))
                for (unsigned i = 0; i < items->GetCount(); ++i)
                    add(out, at + " (item)", items->GetString(i));
        }
        // A radio box offers its items through a read-only base, not wxItemContainer, so the block
        // above does not reach them.
        if (wxRadioBox* radio = wxDynamicCast(w, wxRadioBox)) {
            add(out, at, radio->GetLabel());
            for (unsigned i = 0; i < radio->GetCount(); ++i) {
                add(out, at + " (item)", radio->GetString(i));
                // A button without a tip gives a null pointer here; the empty string put in its
                // place is dropped by add().
                add(out, at + " (item tool tip)",
                    radio->GetItemToolTip(i) ? radio->GetItemToolTip(i)->GetTip() : wxString());
            }
        }
        if (wxListCtrl* list = wxDynamicCast(w, wxListCtrl)) {
            // Column headers exist only in report view. The rows are not collected.
            if (list->InReportView())
                for (int c = 0; c < list->GetColumnCount(); ++c) {
                    wxListItem col;
                    col.SetMask(wxLIST_MASK_TEXT);
                    if (list->GetColumn(c, col)) add(out, at + " (column)", col.GetText());
                }
        }
        // Only the tab labels are read here; the pages are child windows and come up in the
        // recursion at the end.
        if (wxBookCtrlBase* book = wxDynamicCast(w, wxBookCtrlBase))
            for (size_t p = 0; p < book->GetPageCount(); ++p) add(out, at + " (page)", book->GetPageText(p));
        if (wxStatusBar* bar = wxDynamicCast(w, wxStatusBar))
            for (int f = 0; f < bar->GetFieldsCount(); ++f) add(out, at + " (field)", bar->GetStatusText(f));
        // Tools are not windows, so walking the children would miss them.
        if (wxToolBar* bar = wxDynamicCast(w, wxToolBar))
            for (size_t t = 0; t < bar->GetToolsCount(); ++t) {
                const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(t));
                if (!tool || tool->IsSeparator()) continue;
                add(out, at + " (tool)", tool->GetLabel());
                add(out, at + " (tool tip)", tool->GetShortHelp());
                add(out, at + " (tool help)", tool->GetLongHelp());
            }
        // An empty tree has no valid root, which collect_tree() accepts.
        if (wxTreeCtrl* tree = wxDynamicCast(w, wxTreeCtrl)) collect_tree(tree, tree->GetRootItem(), at, out);
        if (wxFrame* frame = wxDynamicCast(w, wxFrame))
            if (wxMenuBar* bar = frame->GetMenuBar())
                for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
                    // The place uses the label without "&", while the text to be judged keeps it.
                    const std::string title = "menu " + std::string(bar->GetMenuLabelText(m).utf8_str());
                    add(out, title, bar->GetMenuLabel(m));
                    collect(bar->GetMenu(m), title, out);
                }
        // Nothing asks whether a child is shown, so hidden panels and owned dialogs are checked as
        // well.
        for (wxWindow* child : w->GetChildren()) collect(child, out);
    }

    void collect_tree(wxTreeCtrl* tree, const wxTreeItemId& item, const std::string& at,
                      std::vector<Seen>& out) const {
        if (!item.IsOk()) return;
        // A hidden root is never seen by the user, so its text is skipped, but its children are
        // still visited.
        if (!tree->HasFlag(wxTR_HIDE_ROOT) || item != tree->GetRootItem())
            add(out, at + " (item)", tree->GetItemText(item));
        // The cookie holds the position among the siblings; each level of the recursion needs its
        // own.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk();
             c = tree->GetNextChild(item, cookie))
            collect_tree(tree, c, at, out);
    }

    // The catalogue's German source texts whose English differs (and their forms without the
    // menus' "&" marks).
    void read_catalogue(const std::string& path) {
        std::ifstream in(path);
        // One entry is gathered over several lines: key names the string that quoted text is added
        // to, and stays set for continuation lines, which have no keyword.
        std::string line, key, id, plural, str;
        bool fuzzy = false;
        // Stores the finished entry and clears everything for the next. An empty id (the
        // catalogue's header), a missing or fuzzy translation and one equal to its source are left
        // out, as such a text may rightly appear in the window.
        auto flush = [&] {
            if (!id.empty() && !str.empty() && !fuzzy && str != id) {
                german_ids_.insert(id);
                german_ids_.insert(std::string(wxStripMenuCodes(wxString::FromUTF8(id.c_str())).utf8_str()));
                if (!plural.empty()) german_ids_.insert(plural);
            }
            id.clear();
            plural.clear();
            str.clear();
            key.clear();
            fuzzy = false;
        };
        while (std::getline(in, line)) {
            // The flag line stands before its msgid, so it closes the previous entry. The flag
            // must be set after flush(), which clears it.
            if (line.rfind("#,", 0) == 0 && line.find("fuzzy") != std::string::npos) {
                flush();
                fuzzy = true;
                continue;
            }
            // Blank lines do not end an entry; the next keyword or the end of the file does. Old
            // entries marked "#~" are skipped here too.
            if (line.empty() || line[0] == '#') continue;
            const size_t q = line.find('"');
            if (q == std::string::npos) continue;
            const std::string head = line.substr(0, q);
            const std::string value = unquote(line.substr(q));
            // Must be tested before "msgid", which is a prefix of it.
            if (head.rfind("msgid_plural", 0) == 0)
                key = "plural";
            else if (head.rfind("msgid", 0) == 0) {
                // An empty id means the flag was read for the entry that starts here, so it is
                // carried over the reset in flush().
                const bool was_fuzzy = fuzzy && id.empty();
                flush();
                fuzzy = was_fuzzy;
                key = "id";
            } else if (head.rfind("msgctxt", 0) == 0) {
                flush();
                key = "skip";
            } else if (head.rfind("msgstr", 0) == 0) {
                // Plain msgstr and msgstr[0] are kept for the comparison with the singular source
                // text; the plural translation is not needed.
                key = head.find("[1]") != std::string::npos ? "skip" : "str";
            }
            // Pieces are appended, so an msgid "" followed by the lines "Datei " and "drucken"
            // gives "Datei drucken".
            if (key == "id")
                id += value;
            else if (key == "plural")
                plural += value;
            else if (key == "str")
                str += value;
        }
        // No keyword follows the last entry, so it has to be stored here.
        flush();
    }

    // Expects the opening quote first and takes the last character as the closing one without
    // looking at it.
    static std::string unquote(const std::string& q) {
        std::string out;
        for (size_t i = 1; i + 1 < q.size(); ++i) {
            // A backslash directly before the closing quote has nothing to escape and is copied as
            // it is.
            if (q[i] != '\\' || i + 2 >= q.size()) {
                out += q[i];
                continue;
            }
            const char c = q[++i];
            // Other escaped characters stand for themselves, such as \" and \\. The character is
            // consumed here, so an escaped backslash followed by n does not turn into a line
            // break.
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
        return out;
    }

    // UTF-8 bytes, so texts must be converted with utf8_str() before a lookup.
    std::set<std::string> german_ids_;
    std::vector<wxString> allowed_;
};

}  // namespace english_check
