/*
 * Keeps one store of program files for the window. The entries live in store_, while table_, daten
 * and datenanz are a mirror that sync() rebuilds after store_ changes, so edits made to the mirror
 * alone are lost. Plain edits such as addfile work in memory and set changed until a save
 * succeeds. The *_and_save methods hand a callback to run_transaction, which has it applied and
 * written in one go. Tree items find their entry through the identifier that show_files stores in
 * its tag.
 */
#include "project/projekt.h"
#include "app/i18n_mark.h"
#include "app/latin1.h"

#include <wx/msgdlg.h>
#include <wx/string.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>

#include "app/strutil.h"
#include "app/paths.h"
#include "project/container.h"

using zov::copy_bounded;

namespace {

// One less than the 512 bytes of filename, which leaves room for the terminating zero.
constexpr size_t kMaxPath = 511;

void error_box(const char* text, const char* caption = N_("Fehler")) {
    wxMessageBox(UT(text), UT(caption), wxOK | wxICON_ERROR);
}

bool too_long(const char* path) { return std::strlen(path) > kMaxPath; }

void path_too_long_box() { error_box(N_("Der Pfad ist zu lang! Es sind höchstens 511 Zeichen erlaubt.")); }

}  // namespace

// Stops at the first difference or at the end of a: "AB" against "ABC" compares the zero with "C"
// and gives 0 - 67 = -67. Reading the bytes as unsigned puts umlauts after the ASCII letters
// instead of before them.
int compare(const void* a, const void* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(static_cast<const files_prj*>(a)->name);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(static_cast<const files_prj*>(b)->name);
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    return static_cast<int>(*x) - static_cast<int>(*y);
}

Projekt_files::Projekt_files(int folder_open, int folder_closed, int file)
    : daten(nullptr),
      datenanz(0),
      treeicon_folder_open(folder_open),
      treeicon_folder_closed(folder_closed),
      treeicon_file(file),
      changed(FALSE) {
    // An empty filename means that the store has no file yet; save_as(NULL) and the transactions
    // refuse to run in that state.
    filename[0] = '\0';
    copy_bounded(projektname, "neues Projekt");
}

Projekt_files::~Projekt_files() { freedaten(); }

namespace {
// Keeps two cases apart: d is null while an entry's bytes are not loaded, and points here when
// they are loaded but there are none.
char empty_file[1] = {0};  // an empty file still has a valid pointer
}

// Has to follow a change of store_.entries, because the records hold raw pointers into the
// entries' bytes and table_ itself may move when it is resized. Pointers and positions taken from
// the table earlier must be fetched again afterwards.
void Projekt_files::sync() {
    const size_t n = store_.entries.size();
    table_.resize(n);
    int sum = 0;
    for (size_t i = 0; i < n; ++i) {
        zov::StoreEntry& e = store_.entries[i];
        files_prj& f = table_[i];
        copy_bounded(f.name, e.name.c_str());
        f.typ = e.typ;
        f.size = static_cast<int>(e.size);
        f.d = !e.loaded ? nullptr : e.data.empty() ? empty_file : reinterpret_cast<char*>(e.data.data());
        f.id = e.tag;
        // Running sum of the sizes before this entry: sizes 10, 0 and 5 give the positions 0, 10
        // and 10.
        f.pos = sum;
        sum += f.size;
    }
    daten = table_.empty() ? nullptr : table_.data();
    datenanz = static_cast<int>(n);
}

void Projekt_files::freedaten() {
    store_.clear();
    table_.clear();
    table_.shrink_to_fit();
    sync();
}

// Positions fall out of the running sum in sync(), so there is no separate calculation to keep in
// step.
void Projekt_files::setpos() { sync(); }

BOOL Projekt_files::existname(const char* name) { return store_.find(name ? name : "") >= 0 ? TRUE : FALSE; }

void Projekt_files::order() {
    store_.order();
    sync();
}

namespace {

// The message of a store file that cannot be read; CannotOpen has none (the caller reports it).
void report_read_error(zov::ContainerError e) {
    switch (e) {
        case zov::ContainerError::None:
        case zov::ContainerError::CannotOpen:
            break;
        case zov::ContainerError::BadMagic:
            error_box(N_("Dies ist keine Lesbare Projektdatei"), N_("Ungültiges Dateiformat"));
            break;
        case zov::ContainerError::Incomplete:
            error_box(N_("Projektdatei ist unvollständig!"));
            break;
        case zov::ContainerError::BadPosition:
            error_box(N_("Dateiposition konnte nicht gefunden werden!"), N_("Interner Fehler"));
            break;
    }
}

}  // namespace

BOOL Projekt_files::open(const char* name) {
    // The old contents go before any check, so a null name, a path that is too long or a failed
    // read leaves no entry of the previous store in the table.
    freedaten();
    if (!name) return FALSE;
    if (too_long(name)) {
        path_too_long_box();
        return FALSE;
    }
    // The store works on its own copy of the project name: ours goes in before the call, and what
    // it holds afterwards is copied back, also on failure.
    store_.projektname = projektname;
    const zov::ContainerError e = store_.open(name, lazy_);
    copy_bounded(projektname, store_.projektname.c_str());
    if (e != zov::ContainerError::None) {
        report_read_error(e);
        sync();
        return FALSE;
    }
    sync();
    copy_bounded(filename, name);
    return TRUE;
}

// A null name means the file already in filename and takes the path that may ask; a given name
// becomes the new filename and is written without a question here.
BOOL Projekt_files::save_as(const char* name) {
    const bool same_file = name == nullptr;
    if (name) {
        if (too_long(name)) {
            last_error_ = "Pfad ist zu lang";
            path_too_long_box();
            return FALSE;
        }
        copy_bounded(filename, name);
    } else if (filename[0] == '\0') {
        last_error_ = "kein Dateiname";
        error_box(N_("Projekt kann nicht gespeichert werden da kein Name angegeben wurde!"));
        return FALSE;
    }
    store_.projektname = projektname;
    store_.note = note_;
    std::string err;
    bool saved = false;
    if (!same_file) {
        saved = store_.save(filename, &err);
    } else {
        // The file as this store last saw it may be overwritten; a change by another program
        // since then is overwritten only when the user says so.
        const AskedSave a =
            save_asking_if_changed(filename, store_.stamp(), nullptr, [&](const zov::FileStamp& agreed) {
                // Changed is passed on as an outcome of its own, so that a file altered by another
                // program is not mistaken for one that could not be written.
                const zov::Store::SaveResult r = store_.save_if(filename, agreed, &err);
                return r == zov::Store::SaveResult::Saved    ? Attempt::Saved
                       : r == zov::Store::SaveResult::Failed ? Attempt::Failed
                                                             : Attempt::Changed;
            });
        if (a == AskedSave::Refused) {
            last_error_ = "nicht überschrieben";
            return FALSE;
        }
        saved = a == AskedSave::Saved;
        // Not every unsuccessful attempt leaves a text in err; this gives the message box and
        // last_error_ a reason in that case.
        if (!saved && err.empty()) err = zov::message(zov::Problem(zov::Msg::FileBusy));
    }
    sync();
    if (!saved) {
        last_error_ = err;
        wxMessageBox(
            UT("Projekt konnte nicht gespeichert werden, da die Datei nicht geöffnet werden konnte.") +
                reason_line(err),
            UT("Fehler"), wxOK | wxICON_ERROR);
        return FALSE;
    }
    last_error_.clear();
    changed = FALSE;
    return TRUE;
}

namespace {

bool ask_overwrite(const char* name) {
    wxString q = wxString::Format(
        UT("Ex existiert bereits eine Datei mit den Namen \"%s\" soll sie überschrieben werden?"),
        latin1(name));
    return wxMessageBox(q, UT("Überschreiben"), wxYES_NO | wxICON_QUESTION) == wxYES;
}

// Returns a copy, so the entry does not depend on the caller's buffer. A null pointer or a
// negative length gives an empty file, not an error.
std::vector<unsigned char> to_bytes(const char* data, int len) {
    if (len < 0 || !data) return {};
    return std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(data),
                                      reinterpret_cast<const unsigned char*>(data) + len);
}

void name_not_storable_box(const char* name) {
    wxMessageBox(wxString::Format(UT("Der Name \"%s\" kann nicht gespeichert werden (Leerzeichen oder "
                                     "Zeilenumbruch nach dem Namen); die Datei wurde nicht übernommen."),
                                  latin1(name)),
                 UT("Ungültiger Name"), wxOK | wxICON_ERROR);
}

}  // namespace

void Projekt_files::addfile(const char* name2, const char* file, int filelen, char typ, int pos) {
    char name[12];
    // The name is fitted into the 12 bytes of a record first, so the check, the overwrite question
    // and the stored entry all use the same text.
    copy_bounded(name, name2);
    if (!zov::container_name_storable(name)) {
        name_not_storable_box(name);
        return;
    }
    if (existname(name)) {
        if (!ask_overwrite(name)) return;
    }
    store_.add(name, typ, to_bytes(file, filelen));
    sync();
    changed = TRUE;
}

// Fetches the bytes on demand, which is what makes a lazily read store usable. Null means a bad
// position or a failed read; an empty file gives a valid pointer. The buffer at name needs 12
// bytes, and the result belongs to the store, so the caller must not free it.
char* Projekt_files::getfile(int cid, char* name, int* filelen, char* typ) {
    if (cid < 0 || cid >= datenanz) return nullptr;
    const size_t i = static_cast<size_t>(cid);
    std::string err;
    if (!store_.bytes(i, &err)) return nullptr;
    // Until this call the record of an entry that was just loaded still has a null d.
    sync();
    const files_prj& f = table_[i];
    if (name) copy_bounded(name, 12, f.name);
    if (filelen) *filelen = f.size;
    if (typ) *typ = f.typ;
    return f.d;
}

char* Projekt_files::getfile(const char* name, int* filelen, char* typ) {
    if (!name) return nullptr;
    const int i = store_.find(name);
    if (i < 0) return nullptr;
    return getfile(i, nullptr, filelen, typ);
}

void Projekt_files::delfile(int cid) {
    if (cid < 0 || cid >= datenanz) return;
    // Removing an entry can shift others, so a cid obtained before must not be reused for a
    // further delete.
    store_.remove(static_cast<size_t>(cid));
    sync();
    changed = TRUE;
}

BOOL Projekt_files::delfile(const char* name) {
    if (!name) return FALSE;
    if (!store_.remove(name)) return FALSE;
    sync();
    changed = TRUE;
    return TRUE;
}

void Projekt_files::overwrite(const char* name, const char* data, int len) {
    if (!name || !store_.replace(name, to_bytes(data, len))) {
        error_box(N_("Datei konnte nicht im Projekt gespeichert werden!"));
        return;
    }
    sync();
}

void Projekt_files::setid(const char* name, long id) {
    if (!name) return;
    const int i = store_.find(name);
    if (i < 0) return;
    // The identifier goes into the entry and not into table_, because sync() overwrites the
    // record's id with the tag.
    store_.entries[static_cast<size_t>(i)].tag = id;
    sync();
}

// The first match wins. Ask only for identifiers of real items: 0 would match any entry that
// show_files left out of the tree.
BOOL Projekt_files::getfilenameid(long id, int* cid) {
    for (size_t i = 0; i < table_.size(); ++i) {
        if (table_[i].id == id) {
            if (cid) *cid = static_cast<int>(i);
            return TRUE;
        }
    }
    return FALSE;
}

// Here cid is a tree item identifier, as in setid, and not a position as in getfile.
void Projekt_files::changename(const char* name, long cid) {
    for (size_t i = 0; i < store_.entries.size(); ++i) {
        if (store_.entries[i].tag == cid) {
            char n[12];
            copy_bounded(n, name);
            store_.rename(i, n);
            sync();
            break;
        }
    }
    changed = TRUE;
}

const char* Projekt_files::getname() { return projektname; }

void Projekt_files::setname(const char* name) {
    copy_bounded(projektname, name);
    changed = TRUE;
}

// The result points into table_ and holds only until the next sync(); copy it before calling
// anything that changes the store. A bad position gives "" and not null.
const char* Projekt_files::getName(int cid) {
    if (cid < 0 || cid >= datenanz) return "";
    return table_[static_cast<size_t>(cid)].name;
}

int Projekt_files::getDatenanz() { return datenanz; }
BOOL Projekt_files::getChange() { return changed; }
BOOL Projekt_files::isFilename() { return filename[0] != '\0' ? TRUE : FALSE; }
const char* Projekt_files::getFilename() { return filename; }

void Projekt_files::show_files(wxTreeCtrl* tree, wxTreeItemId treeitem) {
    if (!tree || !treeitem.IsOk()) return;
    tree->DeleteChildren(treeitem);
    wxTreeItemId progs =
        tree->AppendItem(treeitem, UT("Programme"), treeicon_folder_closed, treeicon_folder_open);
    wxTreeItemId uprogs =
        tree->AppendItem(treeitem, UT("Unterprogramme"), treeicon_folder_closed, treeicon_folder_open);
    // Sorted before the items are appended, so both branches list their files in the store's
    // order.
    order();
    for (zov::StoreEntry& e : store_.entries) {
        // Every entry gets its new identifier directly (also when two share a name); an entry that
        // is not shown gets 0, so no stale identifier can match a new item.
        e.tag = 0;
        if (e.typ != 1 && e.typ != 2) continue;
        wxTreeItemId item =
            tree->AppendItem(e.typ == 1 ? progs : uprogs, latin1(e.name.c_str()), treeicon_file, -1);
        e.tag = treeitem_to_id(item);
    }
    // Carries the new tags into the records; getfilenameid searches those and would otherwise
    // still compare with the identifiers of deleted items.
    sync();
    tree->Expand(treeitem);
    tree->Expand(progs);
    tree->Expand(uprogs);
}

// ---- stores shared with other programs ----

BOOL Projekt_files::refresh() {
    if (filename[0] == '\0') return FALSE;
    zov::ContainerError e = zov::ContainerError::None;
    store_.projektname = projektname;
    const bool reread = store_.refresh(filename, &e);
    if (e != zov::ContainerError::None) report_read_error(e);
    // Without a re-read the table stays untouched, so the tree's identifiers remain usable and the
    // caller need not rebuild it.
    if (!reread) return FALSE;
    copy_bounded(projektname, store_.projektname.c_str());
    sync();
    return TRUE;
}

// Common path of the *_and_save methods. The callback edits the store it is given and returns true
// to have it written; false ends as Unchanged. Since Unchanged carries no reason, callbacks set a
// captured flag when their caller has to tell why.
Projekt_files::TxOutcome Projekt_files::run_transaction(const std::function<bool(zov::Store&)>& change) {
    if (filename[0] == '\0') {
        last_error_ = "kein Dateiname";
        error_box(N_("Projekt kann nicht gespeichert werden da kein Name angegeben wurde!"));
        return TxOutcome::Failed;
    }
    store_.projektname = projektname;
    std::string err;
    zov::ContainerError read_error = zov::ContainerError::None;
    const zov::Store::TxResult r = store_.transact(
        filename,
        [&](zov::Store& s) {
            s.note = note_;
            return change(s);
        },
        &err, &read_error);
    copy_bounded(projektname, store_.projektname.c_str());
    // Done before the result is examined, because the store may have been read anew whatever the
    // outcome, and the old records would then point to replaced entries.
    sync();
    switch (r) {
        case zov::Store::TxResult::Done:
            last_error_.clear();
            changed = FALSE;
            return TxOutcome::Done;
        case zov::Store::TxResult::Unchanged:
            last_error_.clear();
            // Nothing was written, so changed keeps its value; only Done clears it.
            return TxOutcome::Unchanged;
        case zov::Store::TxResult::Damaged:
            last_error_ = err;
            // A damaged file gets its specific message here and returns, which keeps the general
            // "could not be saved" box below for Failed.
            report_read_error(read_error);
            return TxOutcome::Failed;
        case zov::Store::TxResult::Failed:
            break;
    }
    last_error_ = err;
    // What is on disk decides what the table shows.
    store_.refresh(filename);
    sync();
    wxMessageBox(UT("Projekt konnte nicht gespeichert werden, da die Datei nicht geöffnet werden konnte.") +
                     reason_line(err),
                 UT("Fehler"), wxOK | wxICON_ERROR);
    return TxOutcome::Failed;
}

BOOL Projekt_files::add_and_save(const char* name2, const char* file, int filelen, char typ) {
    char name[12];
    copy_bounded(name, name2);
    if (!zov::container_name_storable(name)) {
        name_not_storable_box(name);
        return FALSE;
    }
    refresh();
    // Bounded, so that a name which other programs keep adding and removing ends in FALSE and not
    // in endless questions.
    for (int round = 0; round < 10; ++round) {
        // The question is asked against the store as it is on disk now; when the answer no
        // longer fits by the time the lock is held, it is asked again.
        const bool present = existname(name) != FALSE;
        if (present && !ask_overwrite(name)) {
            save_current();
            return FALSE;
        }
        bool moved = false;
        const TxOutcome r = run_transaction([&](zov::Store& s) {
            // Example: the name was free when checked, so present is false; another program adds
            // it before the lock is held, find() now succeeds, and true != false sets moved.
            // Nothing is written, and the next round sees the name and asks.
            if ((s.find(name) >= 0) != present) {
                moved = true;
                return false;
            }
            s.add(name, typ, to_bytes(file, filelen));
            s.order();
            return true;
        });
        if (r == TxOutcome::Done) return TRUE;
        if (r == TxOutcome::Failed || !moved) return FALSE;
    }
    return FALSE;
}

BOOL Projekt_files::delete_and_save(int cid) {
    if (cid < 0 || cid >= datenanz) return FALSE;
    // The name is copied out because cid is only a position: the transaction may re-read the file,
    // after which the same position can belong to another program.
    const std::string name = table_[static_cast<size_t>(cid)].name;
    // Gone already (another program deleted it): the table shows what is on disk.
    return run_transaction([&](zov::Store& s) { return s.remove(name); }) == TxOutcome::Done;
}

BOOL Projekt_files::rename_and_save(long id, const char* newname) {
    int cid = -1;
    if (!getfilenameid(id, &cid)) return FALSE;
    // The identifier is turned into a name before the transaction, since tags belong to the
    // entries in memory and a re-read may replace these.
    const std::string old = table_[static_cast<size_t>(cid)].name;
    char n[12];
    copy_bounded(n, newname);
    bool taken = false;
    const TxOutcome r = run_transaction([&](zov::Store& s) {
        const int i = s.find(old);
        if (i < 0) return false;
        const int j = s.find(n);
        // Finding the entry itself is no conflict, so giving a program the name it already has
        // goes through.
        if (j >= 0 && j != i) {
            taken = true;
            return false;
        }
        s.rename(static_cast<size_t>(i), n);
        s.order();
        return true;
    });
    // Shown after the transaction has ended, so the file's lock is not held while the box waits
    // for the user.
    if (taken)
        wxMessageBox(wxString::Format(UT("Es gibt bereits eine Datei mit dem Namen \"%s\".\n"
                                         "Bitte wählen Sie einen anderen Namen."),
                                      latin1(n)),
                     UT("Ungültiger Name"), wxOK | wxICON_ERROR);
    return r == TxOutcome::Done;
}

BOOL Projekt_files::overwrite_and_save(const char* name, const char* data, int len) {
    bool missing = false;
    const TxOutcome r = run_transaction([&](zov::Store& s) {
        // A null name is looked up as "", so it takes the same path as a name that is not found.
        if (!s.replace(name ? name : "", to_bytes(data, len))) {
            missing = true;
            return false;
        }
        return true;
    });
    if (missing) {
        // The record is gone; the store is still written as it stands. Not saved either way.
        error_box(N_("Datei konnte nicht im Projekt gespeichert werden!"));
        save_current();
        return FALSE;
    }
    return r == TxOutcome::Done;
}

void Projekt_files::set_note(const std::string& action, const std::string& source,
                             const std::map<std::string, std::string>& sources) {
    // Only remembered here; save_as and run_transaction hand it to the store. It is not cleared
    // after a save, so it also describes later ones until the next call replaces all three parts.
    note_.action = action;
    note_.source = source;
    note_.sources = sources;
}

BOOL Projekt_files::put_and_save(const char* name2, const char* file, int filelen, char typ) {
    char name[12];
    copy_bounded(name, name2);
    if (!zov::container_name_storable(name)) {
        name_not_storable_box(name);
        return FALSE;
    }
    // Needs neither a refresh nor a retry loop as in add_and_save: no answer depends on whether
    // the name exists, so the callback is right for whatever the file holds by then.
    return run_transaction([&](zov::Store& s) {
               s.add(name, typ, to_bytes(file, filelen));
               s.order();
               return true;
           }) == TxOutcome::Done;
}

BOOL Projekt_files::save_current() {
    // Returning true without an edit is what makes the transaction write the store as it stands;
    // false would skip the write.
    return run_transaction([](zov::Store&) { return true; }) == TxOutcome::Done;
}
