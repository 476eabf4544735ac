// The window as a desktop user expects it: the title names the document and the project, the
// first start uses the screen, "Datei > Zuletzt geöffnet", file dialogs that remember their
// folders, files dropped from a file manager, long status messages in a tool tip, and the
// unsaved changes kept for a crash.
//
// - Title: "DOKUMENT – PROJEKT – Zov Floppy", the project by its file's name (a new project by its
//   name); "*" before a part with unsaved changes.
// - Drops: a project opens as the project, a program file as the document, any other regular
//   file is imported as "Importieren..." does; dropped onto the HD branch of the tree, programs
//   (and the programs of a project, and imported texts) are copied into the HD store. Folders,
//   FIFOs, devices and files over kMaxDrop bytes are refused with a message, never read.
// - Recovery: while the document has unsaved changes, it is kept every 30 seconds and whenever
//   the project is saved (editor/recovery.h); a save or close of the document removes the record,
//   and so does a clean end. The next start offers records of windows that are gone.
#include "app/Project2Frm.h"
#include "app/desk.h"
#include "app/latin1.h"
#include "app/paths.h"
#include "app/recent.h"
#include "app/strutil.h"

#include <wx/dnd.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/timer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "editor/highlight.h"
#include "editor/progfile.h"
#include "editor/recovery.h"
#include "editor/textimport.h"
#include "project/namerule.h"
#include "project/projekt.h"

namespace {

const size_t kMaxDrop = size_t(64) << 20;
const int kRecoveryMs = 30000;

const wxChar* dir_key(DirKind kind) {
    switch (kind) {
        case DirKind::Programme:
            return wxT("OrdnerProgramme");
        case DirKind::Projekte:
            return wxT("OrdnerProjekte");
        case DirKind::Images:
            return wxT("OrdnerImages");
        case DirKind::Import:
            break;
    }
    return wxT("OrdnerImport");
}

bool has_suffix(std::string s, const char* tail) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// What a dropped path is, found without waiting on it (a FIFO is never opened for reading).
enum class Dropped { Project, Program, Text, Folder, Special, Missing, Huge };

Dropped classify(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return Dropped::Missing;
    if (S_ISDIR(st.st_mode)) return Dropped::Folder;
    if (!S_ISREG(st.st_mode)) return Dropped::Special;
    if (static_cast<unsigned long long>(st.st_size) > kMaxDrop) return Dropped::Huge;
    if (has_suffix(path, ".prj")) return Dropped::Project;
    if (has_suffix(path, ".prog") || has_suffix(path, ".uprog")) return Dropped::Program;
    // A project under another name is known by its first bytes.
    char head[10] = {0};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        struct stat now;
        const bool regular = ::fstat(fd, &now) == 0 && S_ISREG(now.st_mode);
        const ssize_t n = regular ? ::read(fd, head, sizeof head) : -1;
        ::close(fd);
        if (!regular) return Dropped::Special;
        if (n == 10 && std::memcmp(head, "vkprj_v100", 10) == 0) return Dropped::Project;
    }
    return Dropped::Text;
}

class FileDrop : public wxFileDropTarget {
  public:
    FileDrop(Project2Frm* f, bool tree) : frm_(f), tree_(tree) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override {
        bool onto_hd = false;
        if (tree_) {
            int flags = 0;
            wxTreeItemId item = frm_->filetree->HitTest(wxPoint(x, y), flags);
            while (item.IsOk() && item != frm_->hd) item = frm_->filetree->GetItemParent(item);
            onto_hd = item.IsOk();
        }
        // The drop ends before the work starts: questions and messages must not hold up the
        // file manager that is waiting for the drop to finish.
        std::vector<wxString> paths(files.begin(), files.end());
        Project2Frm* f = frm_;
        f->CallAfter([f, paths, onto_hd]() { f->drop_files(paths, onto_hd); });
        return true;
    }

  private:
    Project2Frm* frm_;
    bool tree_;
};

}  // namespace

// ---- folders of the file dialogs ----------------------------------------------------------------

wxString last_dir(wxConfigBase* settings, DirKind kind) {
    wxString dir = settings ? settings->Read(dir_key(kind), wxEmptyString) : wxString();
    if (!dir.empty() && wxFileName::DirExists(dir)) return dir;
    return wxGetHomeDir();
}

void remember_dir(wxConfigBase* settings, DirKind kind, const wxString& chosen) {
    if (!settings || chosen.empty()) return;
    wxFileName fn(chosen);
    const wxString dir = fn.GetPath();
    if (dir.empty()) return;
    settings->Write(dir_key(kind), dir);
    settings->Flush();
}

wxString shown_text(const wxString& s) {
    wxString out;
    out.reserve(s.length());
    for (wxUniChar c : s) out += (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) ? wxUniChar('?') : c;
    return out;
}

// ---- title --------------------------------------------------------------------------------------

void Project2Frm::update_title() {
    wxString t;
    if (filetyp != FileClosed) {
        wxString name = path_text(dateiname);
        if (name.empty()) name = UT("Unbenannt");
        t << (changed ? wxT("*") : wxT("")) << shown_text(name) << U(" – ");
    }
    if (prj) {
        const char* f = prj->getFilename();
        wxString name = f && *f ? path_text(zov::base_name(std::string(f))) : frombytes(prj->getname());
        t << (prj->getChange() ? wxT("*") : wxT("")) << shown_text(name) << U(" – ");
    }
    t << wxT("Zov Floppy");
    if (GetTitle() != t) SetTitle(t);
}

// ---- first start ----------------------------------------------------------------------------------

void Project2Frm::place_window() {
    // Stored values stand as they are (a size larger than the screen is cut to it); what is not
    // stored fits the screen: 80 % of its free area, at least 1000 x 700 where the screen has
    // room, centred, with a tree pane as wide as its labels need.
    int d = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(d == wxNOT_FOUND ? 0 : static_cast<unsigned>(d)).GetClientArea();
    const wxSize screen = wxGetDisplaySize();
    long width, height;
    if (!settings->Read(wxT("Width"), &width)) {
        width = area.GetWidth() * 8 / 10;
        width = std::max<long>(width, std::min<long>(1000, area.GetWidth()));
    }
    if (!settings->Read(wxT("Height"), &height)) {
        height = area.GetHeight() * 8 / 10;
        height = std::max<long>(height, std::min<long>(700, area.GetHeight()));
    }
    if (screen.GetWidth() > 0 && width > screen.GetWidth()) width = screen.GetWidth();
    if (screen.GetHeight() > 0 && height > screen.GetHeight()) height = screen.GetHeight();
    long x, y;
    if (!settings->Read(wxT("X"), &x)) x = area.GetLeft() + (area.GetWidth() - width) / 2;
    if (!settings->Read(wxT("Y"), &y)) y = area.GetTop() + (area.GetHeight() - height) / 2;
    // Every position as stored: -1 is a position like any other here, not "keep the current one".
    SetSize(x, y, width, height, wxSIZE_ALLOW_MINUS_ONE);
    left_panel->SetMinSize(wxSize(100, 100));
    long sash;
    if (!settings->Read(wxT("SashPos"), &sash)) {
        // Three levels of indentation, the picture and the longest label the tree shows by itself
        // or for a store entry (11 characters), and room for a scroll bar.
        const int text = std::max(filetree->GetTextExtent(wxT("WWWWWWWWWWW")).GetWidth(),
                                  filetree->GetTextExtent(UT("<kein Projekt>")).GetWidth());
        sash = 4 * std::max<int>(filetree->GetIndent(), 16) + 16 + 8 + text + 24;
        sash = std::max<long>(100, std::min<long>(sash, width * 2 / 5));
    }
    mainsplitter->SetSashPosition(sash);
}

// ---- status bar ---------------------------------------------------------------------------------

void Project2Frm::setstatus(const wxString& text) {
    if (!WxStatusBar1) return;
    WxStatusBar1->SetStatusText(text, 1);
    // A note of the previous run beside it (field 0, also the menus' help) belongs to that run.
    WxStatusBar1->SetStatusText(wxEmptyString, 0);
    // The field may be too narrow for a long message: the whole of it is the field's tool tip.
    if (text.empty())
        WxStatusBar1->UnsetToolTip();
    else
        WxStatusBar1->SetToolTip(text);
}

// ---- set-up ---------------------------------------------------------------------------------------

void Project2Frm::desk_setup() {
    ZXTRACE();
    // The title follows every change of the document and the project, also those made deep in
    // a store operation, once the event that made it has been handled.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        e.Skip();
        update_title();
    });
    update_title();

    // "Datei > Zuletzt geöffnet", filled each time the file menu opens (the desktop's list is
    // read only then, not at start).
    recent_menu = WxMenuBar1->FindItem(ID_MNU_ZULETZT_1501)->GetSubMenu();
    Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
        e.Skip();
        if (!e.GetMenu() || e.GetMenu() == WxMenuBar1->GetMenu(0) || e.GetMenu() == recent_menu)
            recent_fill();
    });
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& e) { recent_open(e.GetId() - ID_MNU_ZULETZT_FIRST); },
        ID_MNU_ZULETZT_FIRST, ID_MNU_ZULETZT_FIRST + kRecentMax - 1);
    recent_fill_empty();

    // Files dropped from a file manager, onto the window, the editor or the tree.
    SetDropTarget(new FileDrop(this, false));
    txt_edit->SetDropTarget(new FileDrop(this, false));
    filetree->SetDropTarget(new FileDrop(this, true));

    // Unsaved changes are kept for a crash.
    recovery.reset(new zov::RecoverySession());
    std::string err;
    if (!recovery->start(zov::default_recovery_dir(), &err)) recovery_failed(err);
    recovery_timer.reset(new wxTimer(this));
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { recovery_keep(); }, recovery_timer->GetId());
    recovery_timer->Start(kRecoveryMs);
    // Records of windows that are gone are offered once this window is on the screen.
    CallAfter([this]() { recovery_offer(); });
}

// ---- recently used files ------------------------------------------------------------------------

void Project2Frm::recent_remember(const std::string& path, bool project) {
    if (path.empty() || opening_template) return;
    std::string abs = path;
    if (abs[0] != '/') abs = path_bytes(wxFileName(path_text(path)).GetAbsolutePath());
    wxString display;
    if (project && prj) display = frombytes(prj->getname());
    // After the command has shown its result: the desktop's list is read and written then, so
    // that opening costs no more than it did.
    CallAfter([abs, display, project]() { recent_add(abs, display, project); });
}

void Project2Frm::recent_fill_empty() {
    while (recent_menu->GetMenuItemCount()) recent_menu->Destroy(recent_menu->FindItemByPosition(0));
    recent_menu->Append(ID_MNU_ZULETZT_FIRST + kRecentMax, UT("(keine)"))->Enable(false);
}

void Project2Frm::recent_fill() {
    recent_entries = recent_list(kRecentMax);
    while (recent_menu->GetMenuItemCount()) recent_menu->Destroy(recent_menu->FindItemByPosition(0));
    if (recent_entries.empty()) {
        recent_fill_empty();
        return;
    }
    for (size_t i = 0; i < recent_entries.size(); ++i) {
        const RecentEntry& e = recent_entries[i];
        wxString file = path_text(zov::base_name(e.path));
        wxString label = wxString::Format(wxT("&%d "), static_cast<int>(i + 1));
        if (e.project && !e.display_name.empty())
            // TRANSLATORS: before a project's name in "Zuletzt geöffnet".
            label << UT("Projekt ") << shown_text(e.display_name) << wxT(" (") << shown_text(file)
                  << wxT(")");
        else
            label << shown_text(file);
        // "&" is the menu's mnemonic mark and a tab would start a shortcut: neither may come
        // from a name.
        label.Replace(wxT("\t"), wxT(" "));
        wxString first = label.Left(3), rest = label.Mid(3);
        rest.Replace(wxT("&"), wxT("&&"));
        recent_menu->Append(ID_MNU_ZULETZT_FIRST + static_cast<int>(i), first + rest,
                            shown_text(path_text(e.path)));
    }
}

void Project2Frm::recent_open(int index) {
    ZXTRACE(index);
    if (index < 0 || static_cast<size_t>(index) >= recent_entries.size()) return;
    const RecentEntry e = recent_entries[static_cast<size_t>(index)];
    const Dropped what = classify(e.path);
    if (what == Dropped::Missing || what == Dropped::Folder || what == Dropped::Special) {
        wxMessageBox(
            wxString::Format(UT("\"%s\" ist nicht mehr da oder keine Datei."), shown_text(path_text(e.path))),
            UT("Zuletzt geöffnet"), wxOK | wxICON_ERROR, this);
        return;
    }
    if (e.project || what == Dropped::Project)
        openprj(e.path.c_str());
    else
        file_open(e.path.c_str());
}

// ---- drag and drop ------------------------------------------------------------------------------

void Project2Frm::drop_files(const std::vector<wxString>& files, bool onto_hd) {
    ZXTRACE(static_cast<int>(files.size()), onto_hd ? 1 : 0);
    std::vector<wxString> texts;
    wxString refused;
    for (const wxString& f : files) {
        const std::string p = path_bytes(f);
        switch (classify(p)) {
            case Dropped::Folder:
                refused << shown_text(f) << UT(": ein Ordner\n");
                break;
            case Dropped::Special:
                refused << shown_text(f) << UT(": keine gewöhnliche Datei\n");
                break;
            case Dropped::Missing:
                refused << shown_text(f) << UT(": nicht gefunden\n");
                break;
            case Dropped::Huge:
                refused << shown_text(f) << UT(": zu groß\n");
                break;
            case Dropped::Project:
                if (onto_hd)
                    drop_project_to_hd(p);
                else
                    openprj(p.c_str());
                break;
            case Dropped::Program:
                if (onto_hd)
                    drop_program_to_hd(p);
                else
                    file_open(p.c_str());
                break;
            case Dropped::Text:
                texts.push_back(f);
                break;
        }
    }
    if (!texts.empty()) {
        if (onto_hd)
            drop_texts_to_hd(texts);
        else
            import_files(texts);
    }
    if (!refused.empty())
        wxMessageBox(UT("Diese Dateien wurden nicht geöffnet:\n\n") + refused, UT("Dateien ablegen"),
                     wxOK | wxICON_WARNING, this);
}

// A name for `path` in the HD store: the suggested one when it passes the name rule, else the
// one the user types; empty when the user cancels.
std::string Project2Frm::hd_name_for(const std::string& path, const std::string& suggested) {
    std::string name = suggested;
    zov::upper_ascii(name);
    if (zov::name_problem(name).empty()) return name;
    wxString typed = frombytes(name);
    for (;;) {
        wxTextEntryDialog dlg(
            this, wxString::Format(UT("Name im HD-Speicher für \"%s\":"), shown_text(path_text(path))),
            UT("Auf HD kopieren"), typed);
        if (dlg.ShowModal() != wxID_OK) return std::string();
        typed = dlg.GetValue();
        std::string b = tobytes(typed);
        std::vector<char> n(b.begin(), b.end());
        n.push_back(0);
        strtoupper(n.data());
        if (controlname(n.data())) return std::string(n.data());
    }
}

void Project2Frm::drop_program_to_hd(const std::string& path) {
    std::vector<unsigned char> bytes;
    std::string err;
    if (!zov::read_file(path, bytes, &err, kMaxDrop)) {
        wxMessageBox(UT("Datei konnte nicht geöffnet werden!") + reason_line(err), UT("Fehler"),
                     wxOK | wxICON_ERROR, this);
        return;
    }
    const char t = zov::type_from_name(path) == zov::NameType::Subprogram ? 2 : 1;
    std::string base = zov::base_name(path);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    const std::string name = hd_name_for(path, base);
    if (name.empty()) return;
    if (hdprj->add_and_save(name.c_str(), reinterpret_cast<const char*>(bytes.data()),
                            static_cast<int>(bytes.size()), t))
        setstatus(wxString::Format(UT("\"%s\" in den HD-Speicher kopiert"), frombytes(name)));
    show_branch(hdprj, hd);
}

void Project2Frm::drop_project_to_hd(const std::string& path) {
    Projekt_files p(treeicon_folder_open, treeicon_folder_closed, treeicon_file);
    if (!p.open(path.c_str())) return;  // the store said why
    int copied = 0;
    for (int i = 0; i < p.getDatenanz(); ++i) {
        int len = 0;
        char t = 0;
        const char* data = p.getfile(p.getName(i), &len, &t);
        if (data && hdprj->add_and_save(p.getName(i), data, len, t)) ++copied;
    }
    show_branch(hdprj, hd);
    setstatus(wxString::Format(UTN("%d Programme aus \"%s\" in den HD-Speicher kopiert",
                                   "%d Programme aus \"%s\" in den HD-Speicher kopiert", copied),
                               copied, shown_text(path_text(zov::base_name(path)))));
}

void Project2Frm::drop_texts_to_hd(const std::vector<wxString>& paths) {
    const int answer = wxMessageBox(
        UT("Sollen die Dateien als Programm importiert werden? Drücken Sie nein für ein Unterprogramm."),
        UT("Importieren"), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxCANCEL) return;
    const wxString tpath = template_path(answer == wxYES ? 2 : 3);
    std::vector<unsigned char> templ;
    if (!zov::read_file(path_bytes(tpath), templ)) {
        wxMessageBox(UT("Datei konnte nicht geöffnet werden!") + wxT("\n") + tpath, UT("Fehler"),
                     wxOK | wxICON_ERROR, this);
        return;
    }
    const char t = zov::type_from_name(path_bytes(tpath)) == zov::NameType::Subprogram ? 2 : 1;
    for (const wxString& path : paths) {
        const std::string p = path_bytes(path);
        std::vector<unsigned char> bytes;
        std::string err;
        zov::ImportedText text;
        if (!zov::read_file(p, bytes, &err, kMaxDrop))
            text.error = zov::tr("Die Datei kann nicht gelesen werden: ") + err;
        else
            text = zov::import_text(bytes);
        if (!text.ok) {
            wxMessageBox(
                wxString::Format(UT("\"%s\" wurde nicht importiert:\n%s"), shown_text(path), U(text.error)),
                UT("Importieren"), wxOK | wxICON_ERROR, this);
            continue;
        }
        const std::string name = hd_name_for(p, zov::suggest_store_name(p));
        if (name.empty()) break;
        std::vector<unsigned char> rec;
        if (!zov::program_from_template(templ, t, text.text, rec, &err)) {
            wxMessageBox(U(err), UT("Fehler"), wxOK | wxICON_ERROR, this);
            break;
        }
        hdprj->add_and_save(name.c_str(), reinterpret_cast<const char*>(rec.data()),
                            static_cast<int>(rec.size()), t);
    }
    show_branch(hdprj, hd);
}

// ---- recovery -----------------------------------------------------------------------------------

void Project2Frm::recovery_failed(const std::string& why) {
    // Said once in the status bar until keeping works again: a message box every 30 seconds
    // would stop the work it is meant to protect.
    if (recovery_warned) return;
    recovery_warned = true;
    setstatus(UT("Ungespeicherte Änderungen können nicht gesichert werden: ") + path_text(why) + wxT(" (") +
              path_text(recovery ? recovery->dir() : std::string()) + wxT(")"));
}

void Project2Frm::recovery_keep() {
    if (!recovery) return;
    if (filetyp == FileClosed || !changed || !bintemp) {
        recovery_drop();
        return;
    }
    if (recovery->has_record() && kept_generation == edit_generation) return;
    zov::RecoveryRecord r;
    r.filetyp = static_cast<int>(filetyp);
    r.filename = filename;
    r.dateiname = dateiname;
    if (filetyp == FilePRJ && prj && prj->getFilename()) r.project = prj->getFilename();
    r.typ = typ;
    r.saved_at = static_cast<std::int64_t>(std::time(nullptr));
    r.stamp_exists = doc_stamp.exists;
    r.stamp[0] = static_cast<std::int64_t>(doc_stamp.dev);
    r.stamp[1] = static_cast<std::int64_t>(doc_stamp.ino);
    r.stamp[2] = doc_stamp.size;
    r.stamp[3] = doc_stamp.mtime_ns;
    r.stamp[4] = doc_stamp.ctime_ns;
    r.bin.assign(bintemp, bintemp + lenbintemp);
    r.text = tobytes(txt_edit->GetValue());
    std::string err;
    if (!recovery->keep(r, &err)) {
        recovery_failed(err);
        return;
    }
    if (recovery_warned) setstatus(UT("Ungespeicherte Änderungen werden wieder gesichert"));
    recovery_warned = false;
    kept_generation = edit_generation;
}

void Project2Frm::recovery_drop() {
    if (recovery) recovery->drop();
}

void Project2Frm::recovery_offer() {
    if (!recovery || recovery->dir().empty()) return;
    std::vector<zov::Orphan> found = zov::find_orphans(recovery->dir());
    for (zov::Orphan& o : found) {
        if (o.damaged) {
            const std::string aside = zov::set_aside(o);
            wxMessageBox(
                wxString::Format(UT("Eine Sicherung ungespeicherter Änderungen ist beschädigt und kann "
                                    "nicht wiederhergestellt werden.\nSie liegt unter \"%s\"."),
                                 shown_text(path_text(aside.empty() ? o.path : aside))),
                UT("Wiederherstellen"), wxOK | wxICON_WARNING, this);
            continue;
        }
        const zov::RecoveryRecord& r = o.record;
        wxString where;
        if (r.filetyp == FileHD)
            where = UT("im HD-Speicher");
        else if (r.filetyp == FilePRJ)
            where = wxString::Format(UT("im Projekt \"%s\""), shown_text(path_text(r.project)));
        else if (r.filetyp == FileFloppy)
            where = UT("im Diskettenspeicher");
        else if (!r.filename.empty())
            where = wxString::Format(UT("in \"%s\""), shown_text(path_text(r.filename)));
        else
            where = UT("(noch nie gespeichert)");
        const wxDateTime when(static_cast<time_t>(r.saved_at));
        wxMessageDialog dlg(
            this,
            wxString::Format(
                UT("Von \"%s\" %s gibt es ungespeicherte Änderungen, gesichert am %s um %s Uhr, "
                   "bevor das Programm unerwartet beendet wurde.\n\n"
                   "Sollen sie wiederhergestellt werden?"),
                shown_text(r.filetyp == FileOpen ? path_text(r.dateiname) : frombytes(r.dateiname)), where,
                when.Format(wxT("%d.%m.%Y")), when.Format(wxT("%H:%M:%S"))),
            UT("Wiederherstellen"), wxYES_NO | wxCANCEL | wxICON_QUESTION);
        dlg.SetYesNoCancelLabels(UT("Wiederherstellen"), UT("Verwerfen"), UT("Später"));
        const int answer = dlg.ShowModal();
        if (answer == wxID_YES) {
            if (recovery_restore(r))
                zov::discard(o);
            else
                zov::release(o);
        } else if (answer == wxID_NO) {
            zov::discard(o);
        } else {
            zov::release(o);
        }
    }
}

bool Project2Frm::recovery_restore(const zov::RecoveryRecord& r) {
    ZXTRACE();
    if (!close_file()) return false;
    Filetyp where = static_cast<Filetyp>(r.filetyp);
    Projekt_files* store = where == FileHD       ? hdprj
                           : where == FilePRJ    ? prj
                           : where == FileFloppy ? flpprj
                                                 : NULL;
    wxTreeItemId branch = where == FileHD ? hd : where == FilePRJ ? projekt : floppy;
    if (where == FilePRJ && (!prj || !prj->getFilename() || r.project != prj->getFilename())) store = NULL;
    wxTreeItemId item;
    if (store) {
        for (int i = 0; i < store->getDatenanz(); ++i)
            if (store->daten[i].id != 0 && r.dateiname == store->getName(i))
                item = wxTreeItemId(reinterpret_cast<void*>(static_cast<wxIntPtr>(store->daten[i].id)));
    }
    if (where != FileOpen && !item.IsOk()) {
        // The record is gone from its store (or its project is not open): the text comes back
        // as a new document under the record's name, saved under a file name.
        where = FileOpen;
        setfilename(NULL, r.dateiname.c_str());
    } else if (where == FileOpen) {
        setfilename(r.filename.empty() ? NULL : r.filename.c_str(), r.dateiname.c_str());
        if (r.filename.empty()) setfilename(NULL, r.dateiname.c_str());
    } else {
        const std::string f = r.filename;
        setfilename(f.c_str(), r.dateiname.c_str());
    }
    bintemp = new char[r.bin.size() + 10];
    std::memset(bintemp, 0, r.bin.size() + 10);
    if (!r.bin.empty()) std::memcpy(bintemp, r.bin.data(), r.bin.size());
    lenbintemp = static_cast<int>(r.bin.size());
    typ = static_cast<char>(r.typ);
    filetyp = where;
    doc_stamp = zov::FileStamp();
    if (where == FileOpen && !r.filename.empty()) {
        doc_stamp.exists = r.stamp_exists;
        doc_stamp.dev = static_cast<unsigned long long>(r.stamp[0]);
        doc_stamp.ino = static_cast<unsigned long long>(r.stamp[1]);
        doc_stamp.size = r.stamp[2];
        doc_stamp.mtime_ns = r.stamp[3];
        doc_stamp.ctime_ns = r.stamp[4];
    }
    if (item.IsOk()) {
        last_treeview = item;
        filetree->SetItemBold(item, true);
    }
    txt_edit->ChangeValue(frombytes(r.text));
    _opened_file();
    changed = 1;
    ++edit_generation;
    update_title();
    setstatus(UT("Ungespeicherte Änderungen wiederhergestellt..."));
    (void)branch;
    return true;
}
