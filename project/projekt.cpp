#include "project/projekt.h"

#include <wx/msgdlg.h>
#include <wx/string.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "project/container.h"

namespace {

constexpr size_t kMaxPath = 511;

wxString u8(const char* s) { return wxString::FromUTF8(s); }
wxString latin1(const char* s) { return wxString(s, wxConvISO8859_1); }

void error_box(const char* text, const char* caption = "Fehler") {
    wxMessageBox(u8(text), u8(caption), wxOK | wxICON_ERROR);
}

// Copies at most `max` bytes of `src` and terminates.
void copy_bounded(char* dst, const char* src, size_t max) {
    size_t n = 0;
    if (src)
        while (n < max && src[n] != '\0') ++n;
    if (n) std::memcpy(dst, src, n);
    dst[n] = '\0';
}

bool too_long(const char* path) { return std::strlen(path) > kMaxPath; }

void path_too_long_box() { error_box("Der Pfad ist zu lang! Es sind höchstens 511 Zeichen erlaubt."); }

}  // namespace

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
    filename[0] = '\0';
    copy_bounded(projektname, "neues Projekt", kMaxPath);
}

Projekt_files::~Projekt_files() { freedaten(); }

void Projekt_files::sync() {
    daten = table_.empty() ? nullptr : table_.data();
    datenanz = static_cast<int>(table_.size());
}

void Projekt_files::set_bytes(size_t i, std::vector<unsigned char>&& bytes) {
    const size_t size = bytes.size();
    bytes_[i] = std::move(bytes);
    if (bytes_[i].empty()) bytes_[i].resize(1, 0);  // an empty file still has a valid pointer
    table_[i].d = reinterpret_cast<char*>(bytes_[i].data());
    table_[i].size = static_cast<int>(size);
}

void Projekt_files::freedaten() {
    table_.clear();
    table_.shrink_to_fit();
    bytes_.clear();
    bytes_.shrink_to_fit();
    sync();
}

void Projekt_files::setpos() {
    int sum = 0;
    for (files_prj& f : table_) {
        f.pos = sum;
        sum += f.size;
    }
}

BOOL Projekt_files::existname(const char* name) {
    for (const files_prj& f : table_)
        if (std::strcmp(f.name, name) == 0) return TRUE;
    return FALSE;
}

void Projekt_files::order() {
    std::vector<size_t> idx(table_.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::sort(idx.begin(), idx.end(),
              [this](size_t a, size_t b) { return compare(&table_[a], &table_[b]) < 0; });
    std::vector<files_prj> t;
    std::vector<std::vector<unsigned char>> b;
    t.reserve(idx.size());
    b.reserve(idx.size());
    for (size_t i : idx) {
        t.push_back(table_[i]);
        b.push_back(std::move(bytes_[i]));  // moving keeps each buffer, so every d stays valid
    }
    table_.swap(t);
    bytes_.swap(b);
    sync();
}

BOOL Projekt_files::open(const char* name) {
    freedaten();
    if (!name) return FALSE;
    if (too_long(name)) {
        path_too_long_box();
        return FALSE;
    }
    zov::Container c;
    c.projektname = projektname;
    const zov::ContainerError e = zov::load_container(name, c);
    copy_bounded(projektname, c.projektname.c_str(), kMaxPath);
    switch (e) {
        case zov::ContainerError::None:
            break;
        case zov::ContainerError::CannotOpen:
            return FALSE;
        case zov::ContainerError::BadMagic:
            error_box("Dies ist keine Lesbare Projektdatei", "Ungültiges Dateiformat");
            return FALSE;
        case zov::ContainerError::Incomplete:
            error_box("Projektdatei ist unvollständig!");
            return FALSE;
        case zov::ContainerError::BadPosition:
            error_box("Dateiposition konnte nicht gefunden werden!", "Interner Fehler");
            return FALSE;
    }
    const size_t n = c.entries.size();
    table_.resize(n);
    bytes_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        files_prj& f = table_[i];
        copy_bounded(f.name, c.entries[i].name.c_str(), 11);
        f.typ = c.entries[i].typ;
        f.id = 0;
        f.pos = 0;
        set_bytes(i, std::move(c.entries[i].data));
    }
    setpos();
    sync();
    copy_bounded(filename, name, kMaxPath);
    return TRUE;
}

BOOL Projekt_files::save_as(const char* name) {
    if (name) {
        if (too_long(name)) {
            last_error_ = "Pfad ist zu lang";
            path_too_long_box();
            return FALSE;
        }
        copy_bounded(filename, name, kMaxPath);
    } else if (filename[0] == '\0') {
        last_error_ = "kein Dateiname";
        error_box("Projekt kann nicht gespeichert werden da kein Name angegeben wurde!");
        return FALSE;
    }
    setpos();
    std::vector<zov::ContainerEntryRef> refs;
    refs.reserve(table_.size());
    for (const files_prj& f : table_)
        refs.push_back(zov::ContainerEntryRef{f.name, f.typ, reinterpret_cast<const unsigned char*>(f.d),
                                              static_cast<size_t>(f.size)});
    std::string err;
    if (!zov::save_container(filename, projektname, refs.data(), refs.size(), &err)) {
        last_error_ = err;
        error_box("Projekt konnte nicht gespeichert werden, da die Datei nicht geöffnet werden konnte.");
        return FALSE;
    }
    last_error_.clear();
    changed = FALSE;
    return TRUE;
}

void Projekt_files::addfile(const char* name2, const char* file, int filelen, char typ, int pos) {
    char name[12];
    copy_bounded(name, name2, 11);
    if (existname(name)) {
        wxString q = wxString::Format(
            u8("Ex existiert bereits eine Datei mit den Namen \"%s\" soll sie überschrieben werden?"),
            latin1(name));
        if (wxMessageBox(q, u8("Überschreiben"), wxYES_NO | wxICON_QUESTION) != wxYES) return;
        delfile(name);
    }
    if (filelen < 0 || !file) filelen = 0;
    files_prj f;
    std::memcpy(f.name, name, sizeof f.name);
    f.d = nullptr;
    f.size = 0;
    f.pos = pos;
    f.id = 0;
    f.typ = typ;
    table_.push_back(f);
    bytes_.emplace_back();
    set_bytes(table_.size() - 1,
              std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(file),
                                         reinterpret_cast<const unsigned char*>(file) + filelen));
    sync();
    changed = TRUE;
}

char* Projekt_files::getfile(int cid, char* name, int* filelen, char* typ) {
    if (cid < 0 || cid >= datenanz) return nullptr;
    const files_prj& f = table_[static_cast<size_t>(cid)];
    if (name) copy_bounded(name, f.name, 11);
    if (filelen) *filelen = f.size;
    if (typ) *typ = f.typ;
    return f.d;
}

char* Projekt_files::getfile(const char* name, int* filelen, char* typ) {
    if (!name) return nullptr;
    for (const files_prj& f : table_) {
        if (std::strcmp(f.name, name) == 0) {
            if (filelen) *filelen = f.size;
            if (typ) *typ = f.typ;
            return f.d;
        }
    }
    return nullptr;
}

void Projekt_files::delfile(int cid) {
    if (cid < 0 || cid >= datenanz) return;
    table_.erase(table_.begin() + cid);
    bytes_.erase(bytes_.begin() + cid);  // later buffers move without reallocating their bytes
    sync();
    changed = TRUE;
}

BOOL Projekt_files::delfile(const char* name) {
    if (!name) return FALSE;
    BOOL removed = FALSE;
    for (int i = 0; i < datenanz;) {
        if (std::strcmp(table_[static_cast<size_t>(i)].name, name) == 0) {
            delfile(i);
            removed = TRUE;
        } else {
            ++i;
        }
    }
    return removed;
}

void Projekt_files::overwrite(const char* name, const char* data, int len) {
    for (size_t i = 0; name && i < table_.size(); ++i) {
        if (std::strcmp(table_[i].name, name) == 0) {
            if (len < 0 || !data) len = 0;
            set_bytes(i, std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(data),
                                                    reinterpret_cast<const unsigned char*>(data) + len));
            return;
        }
    }
    error_box("Datei konnte nicht im Projekt gespeichert werden!");
}

void Projekt_files::setid(const char* name, long id) {
    if (!name) return;
    for (files_prj& f : table_) {
        if (std::strcmp(f.name, name) == 0) {
            f.id = id;
            return;
        }
    }
}

BOOL Projekt_files::getfilenameid(long id, int* cid) {
    for (size_t i = 0; i < table_.size(); ++i) {
        if (table_[i].id == id) {
            if (cid) *cid = static_cast<int>(i);
            return TRUE;
        }
    }
    return FALSE;
}

void Projekt_files::changename(const char* name, long cid) {
    for (files_prj& f : table_) {
        if (f.id == cid) {
            copy_bounded(f.name, name, 11);
            break;
        }
    }
    changed = TRUE;
}

const char* Projekt_files::getname() { return projektname; }

void Projekt_files::setname(const char* name) {
    copy_bounded(projektname, name, kMaxPath);
    changed = TRUE;
}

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
        tree->AppendItem(treeitem, "Programme", treeicon_folder_closed, treeicon_folder_open);
    wxTreeItemId uprogs =
        tree->AppendItem(treeitem, "Unterprogramme", treeicon_folder_closed, treeicon_folder_open);
    order();
    for (files_prj& f : table_) {
        // Every entry gets its new identifier directly (also when two share a name); an entry that
        // is not shown gets 0, so no stale identifier can match a new item.
        f.id = 0;
        if (f.typ != 1 && f.typ != 2) continue;
        wxTreeItemId item = tree->AppendItem(f.typ == 1 ? progs : uprogs, latin1(f.name), treeicon_file, -1);
        f.id = treeitem_to_id(item);
    }
    tree->Expand(treeitem);
    tree->Expand(progs);
    tree->Expand(uprogs);
}
