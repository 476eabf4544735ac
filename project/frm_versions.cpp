// "Versionen...": the history of a program of the HD store or of the open project.
#include "app/Project2Frm.h"
#include "app/i18n_mark.h"
#include "app/latin1.h"

#include <cstring>
#include <string>
#include <vector>

#include "editor/CompareDLG.h"
#include "editor/progfile.h"
#include "project/VersionenDLG.h"
#include "project/history.h"
#include "project/projekt.h"

namespace {

// The text of a program's bytes as the editor shows it (after the header, to the end marker).
std::string text_of_bytes(const std::vector<unsigned char>& b, char typ) {
    // The added zero lies behind the data and is not counted in n, so the end search starts from
    // the true length.
    std::vector<char> bin(b.begin(), b.end());
    bin.push_back(0);
    int n = static_cast<int>(b.size());
    zov::setfileende(bin.data(), &n);
    return zov::text_of(bin.data(), n, typ);
}

// Builds the form name@number, for example "ABC@3" for the third revision of ABC. split_revision()
// reads the same form.
wxString rev_label(const zov::Revision& r) {
    return Project2Frm::frombytes(r.name) + wxString::Format("@%ld", r.number);
}

}  // namespace

void Project2Frm::Mnuversionen1306Click(wxCommandEvent&) {
    ZXTRACE();
    // The target comes from the fields that the context menu sets. Without an open menu
    // popupmenuid is 0 and the command does nothing; floppy files, code 1, are left out as well.
    if (popupmenuid != 2 && popupmenuid != 3) return;
    Projekt_files* store = store_by_code(popupmenuid);
    int cid = -1;
    if (!store || !store->getfilenameid(popupmenuitem, &cid)) return;
    show_versions(store, store->getName(cid));
}

// Loads the revisions of one name and hands the dialog four actions. They capture locals by
// reference, which works because the dialog is modal and ends before this function returns.
void Project2Frm::show_versions(Projekt_files* store, const std::string& name) {
    ZXTRACE(name.c_str());
    if (!store->isFilename()) {
        wxMessageBox(UT("Das Projekt hat noch keinen Verlauf: es wurde noch nicht gespeichert."),
                     UT("Versionen"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    const std::string path = store->getFilename();
    std::string err;
    // Opens the history afresh for each call, so a reload after a restore sees the commit just
    // made. Failures leave their text in the shared err.
    auto load = [&](std::vector<zov::Revision>& out) {
        zov::History h;
        out.clear();
        return h.open(path, &err) && h.log(&name, out, &err);
    };
    // Shows its own message when the bytes cannot be had, for instance for a revision that records
    // a deletion. Callers simply stop on false.
    auto bytes_of = [&](const zov::Revision& r, std::vector<unsigned char>& out) {
        zov::History h;
        if (h.open(path, &err) && h.bytes(r, out, &err)) return true;
        wxMessageBox(U(err.c_str()), UT("Fehler"), wxOK | wxICON_ERROR, this);
        return false;
    };
    std::vector<zov::Revision> revs;
    if (!load(revs)) {
        wxMessageBox(U(err.c_str()), UT("Fehler"), wxOK | wxICON_ERROR, this);
        return;
    }
    if (revs.empty()) {
        wxMessageBox(wxString::Format(UT("Für \"%s\" gibt es noch keinen Verlauf."), frombytes(name)),
                     UT("Versionen"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    VersionenDLG* shown = nullptr;
    VersionenDLG::Actions a;
    // y is the second revision to compare with. When it is null, the right side is the program as
    // it stands in the store now, which may have been deleted since.
    a.compare = [&](const zov::Revision& x, const zov::Revision* y) {
        std::vector<unsigned char> bx, by;
        if (!bytes_of(x, bx)) return;
        std::string right;
        wxString rightlabel;
        if (y) {
            if (!bytes_of(*y, by)) return;
            right = text_of_bytes(by, y->typ);
            rightlabel = rev_label(*y);
        } else {
            int len = 0;
            char t = 1;
            const char* d = store->getfile(name.c_str(), &len, &t);
            if (!d) {
                wxMessageBox(wxString::Format(UT("\"%s\" ist nicht mehr im Speicher."), frombytes(name)),
                             UT("Vergleichen"), wxOK | wxICON_INFORMATION, shown);
                return;
            }
            right = text_of_bytes(std::vector<unsigned char>(d, d + len), t);
            rightlabel = frombytes(name) + UT(" (aktuell)");
        }
        CompareDLG cmp(shown, text_of_bytes(bx, x.typ), right, rev_label(x), rightlabel);
        cmp.ShowModal();
    };
    a.open = [&](const zov::Revision& r) {
        std::vector<unsigned char> b;
        if (bytes_of(r, b)) open_revision(r.name + "@" + std::to_string(r.number), b, r.typ);
    };
    a.restore = [&](const zov::Revision& r) {
        // Restoring saves the store as a whole, so unsaved changes in the open project have to be
        // settled by the user first.
        if (store == prj && prj->getChange()) {
            wxMessageBox(UT("Bitte speichern Sie zuerst das Projekt."), UT("Wiederherstellen"),
                         wxOK | wxICON_INFORMATION, shown);
            return false;
        }
        std::vector<unsigned char> b;
        if (!bytes_of(r, b)) return false;
        // Set before put_and_save(), so that the saved change carries the revision it came from,
        // such as "ABC@3".
        store->set_note(N_("Wiederherstellen"), r.name + "@" + std::to_string(r.number));
        const BOOL ok = store->put_and_save(r.name.c_str(), reinterpret_cast<const char*>(b.data()),
                                            static_cast<int>(b.size()), r.typ);
        // The branch is rebuilt even after a failed save, while the status line reports success
        // alone.
        show_branch(store, store == hdprj ? hd : projekt);
        if (ok) setstatus(UT("Wiederhergestellt: ") + rev_label(r));
        return ok != FALSE;
    };
    a.reload = [&]() {
        std::vector<zov::Revision> out;
        load(out);
        return out;
    };
    VersionenDLG dlg(this, UT("Versionen von ") + frombytes(name), revs, a);
    shown = &dlg;
    dlg.ShowModal();
}

// Shows old bytes in the editor without a tree entry behind them. The current document must agree
// to close first; otherwise the call returns before anything is changed.
void Project2Frm::open_revision(const std::string& label, const std::vector<unsigned char>& bytes, char t) {
    ZXTRACE(label.c_str());
    if (!close_file()) return;
    if (last_treeview.IsOk()) filetree->SetItemBold(last_treeview, false);
    // No tree item stands for a revision, so a later show_branch() finds nothing to make bold
    // again.
    last_treeview = wxTreeItemId();
    delete[] bintemp;
    // Ten zero bytes follow the data, but lenbintemp counts the data alone: 100 bytes give a
    // buffer of 110 and a length of 100. setfileende() may then adjust that length before the text
    // is taken.
    bintemp = new char[bytes.size() + 10];
    if (!bytes.empty()) std::memcpy(bintemp, bytes.data(), bytes.size());
    std::memset(bintemp + bytes.size(), 0, 10);
    lenbintemp = static_cast<int>(bytes.size());
    typ = t;
    setfileende(bintemp, &lenbintemp, typ);
    txt_edit->ChangeValue(frombytes(zov::text_of(bintemp, lenbintemp, typ)));
    // A revision is read-only: "Speichern unter" keeps a copy of it as a file.
    setfilename("", label.c_str());
    filetyp = FileFloppy;
    _opened_file();
    txt_edit->SetEditable(false);
    SetTitle(wxT("Zov Floppy - ") + frombytes(label) + UT(" (schreibgeschützt)"));
}
