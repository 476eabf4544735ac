// The tree of stores: branches, opening, context menu, keys, renaming and the name rule.
#include "app/Project2Frm.h"
#include "app/i18n_mark.h"
#include "app/latin1.h"

#include <wx/menu.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/progfile.h"
#include "project/namerule.h"
#include "project/projekt.h"

// Finds the store by the item's grandparent, because files hang two levels below their store item.
// A file in a folder under hd gives 2. An item whose grandparent is none of the three stores gives
// 0, which callers take as "not a file".
char Project2Frm::store_of(wxTreeItemId item) {
    if (!item.IsOk() || !filetree) return 0;
    wxTreeItemId parent = filetree->GetItemParent(item);
    if (!parent.IsOk()) return 0;
    wxTreeItemId store = filetree->GetItemParent(parent);
    if (!store.IsOk()) return 0;
    if (store == floppy) return 1;
    if (store == hd) return 2;
    if (store == projekt) return 3;
    return 0;
}

// An empty result means that there is nothing to show, and tree_tooltip() turns it into a veto.
// This covers items that are no files, stores that are not loaded and ids the store does not know.
wxString Project2Frm::tree_tooltip_text(wxTreeItemId item) {
    Projekt_files* store = store_by_code(store_of(item));
    int cid = 0;
    if (!store || !store->getfilenameid(treeitem_to_id(item), &cid)) return wxString();
    const files_prj& f = store->daten[cid];
    // A negative size has to become 0 before the cast, since as a size_t it would turn into a huge
    // number.
    const size_t size = f.size > 0 ? static_cast<size_t>(f.size) : 0;
    wxString tip =
        wxString::Format(UT("%s: %s, %llu Bytes"), frombytes(f.name),
                         f.typ == 2 ? UT("Unterprogramm") : UT("Programm"), (unsigned long long)size);
    const wxString note = disk_size_note(f.name, size);
    // Keeps the part of the note behind its first semicolon and trims the blanks on its left: "a;
    // b" adds the line "b".
    if (!note.empty()) tip += wxT("\n") + note.AfterFirst(';').Trim(false);
    return tip;
}

void Project2Frm::tree_tooltip(wxTreeEvent& event) {
    const wxString tip = tree_tooltip_text(event.GetItem());
    if (tip.empty())
        event.Veto();  // folders and stores: no tooltip
    else
        event.SetToolTip(tip);
}

// Turns the codes of store_of() into the store pointer. The result is NULL for code 0 and also for
// a store that is not loaded, so it has to be tested before use.
Projekt_files* Project2Frm::store_by_code(char code) {
    switch (code) {
        case 1:
            return flpprj;
        case 2:
            return hdprj;
        case 3:
            return prj;
        default:
            return NULL;
    }
}

void Project2Frm::show_branch(Projekt_files* store, wxTreeItemId branch) {
    // The bold item of the open document is replaced by the rebuild: remember its name and
    // bold the new item of that name, or drop the mark when the entry is gone.
    bool follow = false;
    // The name is kept as text because the item ids of the branch do not outlive the rebuild.
    std::string openname;
    if (last_treeview.IsOk()) {
        wxTreeItemId parent = filetree->GetItemParent(last_treeview);
        if (parent.IsOk() && filetree->GetItemParent(parent) == branch) {
            follow = true;
            openname = tobytes(filetree->GetItemText(last_treeview));
        }
    }
    // The mark is cleared before the items are deleted, so last_treeview does not go on naming an
    // item that is gone. It stays cleared when the store is missing or no entry has the remembered
    // name.
    if (follow) last_treeview = wxTreeItemId();
    if (!store) {
        filetree->DeleteChildren(branch);
        return;
    }
    store->show_files(filetree, branch);
    if (!follow) return;
    for (int i = 0; i < store->getDatenanz(); ++i) {
        // Entries with id 0 are passed over; the others are compared by name, and the first match
        // gets the bold mark.
        if (store->daten[i].id != 0 && openname == store->getName(i)) {
            last_treeview = item_of_id(store->daten[i].id);
            filetree->SetItemBold(last_treeview, true);
            break;
        }
    }
}

// Resolves the tree item to the store's index and fetches the bytes, with name, size and type
// through the pointers. Both failures show their own message and return NULL, so the caller just
// stops. The name buffer holds the 11 characters that the name rule allows and a closing zero.
const char* Project2Frm::tree_file(Projekt_files* store, wxTreeItemId item, char name[12], int* size,
                                   char* t) {
    ZXTRACE();
    int cid = 0;
    if (!store->getfilenameid(treeitem_to_id(item), &cid)) {
        wxMessageBox(UT("Es konnte die Dateie des Projektes nicht gefunden werden."), UT("Interner Fehler"),
                     wxOK | wxICON_ERROR);
        return NULL;
    }
    const char* data = store->getfile(cid, name, size, t);
    if (!data)
        wxMessageBox(UT("Es konnte die Dateie des Projektes nicht geladen werden."), UT("Interner Fehler"),
                     wxOK | wxICON_ERROR);
    return data;
}

// Opens a tree entry in the editor: close the current document, move the bold mark, read the
// bytes, show them, then set the file name and the kind of source. setfilename() and filetyp are
// set before _opened_file() runs.
void Project2Frm::load_from_prj(Projekt_files* projektcls, wxTreeItemId akitem) {
    ZXTRACE();
    if (!projektcls) {
        wxMessageBox(UT("Klasse nicht geladen!"), UT("Interner Fehler!"), wxOK | wxICON_ERROR);
        return;
    }
    // When close_file() returns false, the call ends here with the document, the bold mark and
    // last_treeview as they were.
    if (!close_file()) return;
    if (last_treeview.IsOk()) filetree->SetItemBold(last_treeview, false);
    filetree->SetItemBold(akitem, true);
    last_treeview = akitem;

    char name[12];
    int size = 0;
    char t = 0;
    const char* data = tree_file(projektcls, akitem, name, &size, &t);
    if (!data) return;
    if (size < 0) size = 0;
    show_program(zov::Program::parse(data, static_cast<size_t>(size), t));

    using K = zov::Location::Kind;
    // A store that is neither the HD store nor the project counts as the floppy. The same kind
    // then decides both the file name that is set and filetyp.
    const K kind = projektcls == hdprj ? K::Hd : projektcls == prj ? K::Project : K::Floppy;
    setfilename(zov::Location::entry(kind, name).filename().c_str(), name);
    filetyp = kind == K::Hd ? FileHD : kind == K::Project ? FilePRJ : FileFloppy;
    _opened_file();
}

// akitem is the file to delete and treeitem the store's branch, which is rebuilt afterwards. The
// index cid is looked up first, because the question needs the name and the deletion needs the
// index.
void Project2Frm::delfile(Projekt_files* projektcls, wxTreeItemId akitem, wxTreeItemId treeitem) {
    ZXTRACE();
    int cid = 0;
    if (!projektcls || !projektcls->getfilenameid(treeitem_to_id(akitem), &cid)) {
        wxMessageBox(UT("Es konnte die Dateie des Projektes nicht gefunden werden."), UT("Interner Fehler"),
                     wxOK | wxICON_ERROR);
        return;
    }
    wxString q =
        wxString::Format(UT("Soll \"%s\" wirklich gelöscht werden?"), frombytes(projektcls->getName(cid)));
    if (wxMessageBox(q, UT("Löschen bestätigen"), wxYES_NO, this) != wxYES) {
        if (projektcls == hdprj) {
            projektcls->save_current();  // hd.prj is written whatever the answer
            if (projektcls->reread()) show_branch(projektcls, treeitem);
        }
        return;
    }
    if (projektcls == hdprj) {
        // The note is set before the call that deletes and saves, so that it is in place when the
        // change is written.
        projektcls->set_note(N_("Löschen"));
        projektcls->delete_and_save(cid);  // one transaction on hd.prj
    } else {
        projektcls->delfile(cid);
    }
    show_branch(projektcls, treeitem);
}

// Returns 1 for a valid name. Otherwise it shows the broken rule and returns 0, so callers need no
// message of their own. A null pointer is checked as an empty name.
BOOL Project2Frm::controlname(const char* name) {
    ZXTRACE(name ? name : "");
    const zov::Problem p = zov::name_rule(name ? name : "");
    if (p.empty()) return 1;
    wxMessageBox(wxString::Format(
                     UT("%s\nDer Name darf nicht länger als 11 Zeichen sein. Erlaubte Zeichen: A-Z, 0-9, _"),
                     message_text(p)),
                 UT("Ungültiger Name"), wxOK | wxICON_ERROR, this);
    return 0;
}

void Project2Frm::strtoupper(char* name) {
    ZXTRACE(name ? name : "");
    if (name) zov::upper_ascii(name);
}

void Project2Frm::open_from_tree(wxTreeEvent& event) {
    ZXTRACE();
    wxTreeItemId item = event.GetItem();
    char code = store_of(item);
    if (code) load_from_prj(store_by_code(code), item);
}

// The menu is newly built and belongs to the caller, which deletes it after use. NULL means that
// the item has no menu, as with the HD store item or a folder.
wxMenu* Project2Frm::tree_popup(wxTreeItemId item) {
    if (!item.IsOk()) return NULL;
    // A file item: its store's entries; the floppy and the project item: the disk menu and the
    // project menu. Built from the command table, states included.
    const char code = store_of(item);
    const zov_ui::CommandState st = command_state(code);
    if (code) return command_menu(zov_ui::TreePopup, 0, &st);
    if (item == floppy) return command_menu(zov_ui::Diskette, 0, &st);
    if (item == projekt) return command_menu(zov_ui::Projekt, 0, &st);
    return NULL;
}

// Pops up the context menu of `item` at `pos` (client coordinates of the main window).
static void show_tree_popup(Project2Frm* f, wxTreeItemId item, const wxPoint& pos) {
    wxMenu* menu = f->tree_popup(item);
    if (!menu) return;
    char code = f->store_of(item);
    // Command handlers such as Mnuversionen1306Click() read the target from these two fields, so
    // they must be set before PopupMenu(). The store items themselves have code 0 and leave the id
    // at 0.
    f->popupmenuid = code;
    f->popupmenuitem = code ? treeitem_to_id(item) : 0;
    // The chosen entry's command runs through the event table before PopupMenu returns.
    f->PopupMenu(menu, pos);
    // Reset after the menu has closed, so a command started in another way does not act on the
    // file last clicked.
    f->popupmenuid = 0;
    f->popupmenuitem = 0;
    delete menu;
}

void Project2Frm::tree_rightclick(wxTreeEvent& event) {
    ZXTRACE();
    show_tree_popup(this, event.GetItem(), ScreenToClient(wxGetMousePosition()));
}

void Project2Frm::tree_keydown(wxTreeEvent& event) {
    ZXTRACE();
    int key = event.GetKeyCode();
    wxTreeItemId item = filetree->GetSelection();
    char code = store_of(item);
    if (key == WXK_F2) {
        // Starts the label edit, which then passes through tree_change() and tree_changed(). The
        // test is the same as in tree_change(): files of the HD store or the project, and the item
        // of a loaded project.
        if (code == 2 || code == 3 || (item.IsOk() && item == projekt && prj)) filetree->EditLabel(item);
        return;
    }
    if (key == WXK_MENU) {
        // The context menu key opens the same menu as a right click, below the selected item,
        // so that copying between the stores works without a mouse.
        wxRect r;
        // Without a visible rectangle for the item, the menu opens at the tree's own top left
        // corner.
        wxPoint pos = ScreenToClient(filetree->GetScreenPosition());
        if (item.IsOk() && filetree->GetBoundingRect(item, r, true))
            pos = ScreenToClient(filetree->ClientToScreen(wxPoint(r.GetLeft(), r.GetBottom())));
        show_tree_popup(this, item, pos);
        return;
    }
    // Both keys delete in the HD store and in the project. On other items, floppy files among
    // them, the key is used up without effect; keys not handled here go on through Skip().
    if (key == WXK_DELETE || key == WXK_BACK) {
        if (code == 2) {
            delfile(hdprj, item, hd);
        } else if (code == 3) {
            delfile(prj, item, projekt);
        }
        return;
    }
    event.Skip();
}

// Decides whether a label edit may begin. The entry of the open document is refused with a
// message, even in a store that allows renaming.
void Project2Frm::tree_change(wxTreeEvent& event) {
    ZXTRACE();
    wxTreeItemId item = event.GetItem();
    char code = store_of(item);
    bool allowed = code == 2 || code == 3 || (item.IsOk() && item == projekt && prj);
    if (!allowed) event.Veto();
    if (last_treeview.IsOk() && item == last_treeview) {
        wxMessageBox(UT("Sie können die geöffnete Datei nicht umbennen!"), UT("Zugriff verweigert"),
                     wxOK | wxICON_INFORMATION);
        event.Veto();
    }
}

// Takes the finished edit. The project item passes its label on as it is, while a file name is put
// into upper case, checked against the name rule and compared with the other names before the
// store is changed.
void Project2Frm::tree_changed(wxTreeEvent& event) {
    ZXTRACE();
    if (event.IsEditCancelled()) return;
    wxTreeItemId item = event.GetItem();
    std::string label = tobytes(event.GetLabel());
    if (item.IsOk() && item == projekt) {
        if (prj) prj->setname(label.c_str());
        return;
    }
    char code = store_of(item);
    Projekt_files* store = (code == 2 || code == 3) ? store_by_code(code) : NULL;
    if (!store) {
        event.Veto();
        return;
    }
    // strtoupper() changes the text in place and needs a closing zero, hence the writable copy of
    // the label.
    std::vector<char> name(label.begin(), label.end());
    name.push_back('\0');
    strtoupper(name.data());
    if (!controlname(name.data())) {
        event.Veto();
        return;
    }
    // Two files of one name in a store would make saving and deleting by name ambiguous.
    const long id = treeitem_to_id(item);
    for (int i = 0; i < store->getDatenanz(); ++i) {
        // The entry's own id is left out of the comparison. Typing "abc" for the file "ABC" gives
        // "ABC" again and is no clash.
        if (store->daten[i].id != id && std::strcmp(store->getName(i), name.data()) == 0) {
            wxMessageBox(wxString::Format(UT("Es gibt bereits eine Datei mit dem Namen \"%s\".\n"
                                             "Bitte wählen Sie einen anderen Namen."),
                                          frombytes(name.data(), std::strlen(name.data()))),
                         UT("Ungültiger Name"), wxOK | wxICON_ERROR, this);
            event.Veto();
            return;
        }
    }
    if (code == 2) {
        // One transaction on hd.prj; the branch is rebuilt from what is on disk once the edit
        // has ended (items cannot go while their label is being edited).
        int cid = -1;
        const std::string old = store->getfilenameid(id, &cid) ? store->getName(cid) : "";
        // Both names get their own source text. Renaming A to B notes "umbenannt in B" for A and
        // "A" for B, so either name leads to the other.
        store->set_note(N_("Umbenennen"), "",
                        {{old, std::string("umbenannt in ") + name.data()}, {name.data(), old}});
        const bool done = store->rename_and_save(id, name.data()) != FALSE;
        if (done) filetree->SetItemText(item, frombytes(name.data(), std::strlen(name.data())));
        // The veto keeps the control from putting the typed text back; the label with the upper
        // case name has already been set by SetItemText(). The same holds for the project branch
        // below.
        event.Veto();
        // After a failed rename the branch is rebuilt in any case, after a successful one when
        // reread() returns true.
        if (!done || store->reread()) CallAfter([this]() { show_branch(hdprj, hd); });
        return;
    }
    store->changename(name.data(), id);
    filetree->SetItemText(item, frombytes(name.data(), std::strlen(name.data())));
    event.Veto();
}
