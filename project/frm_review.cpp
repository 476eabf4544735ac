// The review after "Diskette einlesen": the disk's programs against the HD store.
#include "app/Project2Frm.h"
#include "app/i18n_mark.h"
#include "app/latin1.h"

#include <string>
#include <vector>

#include "editor/CompareDLG.h"
#include "editor/progfile.h"
#include "project/ReviewDLG.h"
#include "project/projekt.h"

namespace {

// Works on a copy of the record with one zero byte added, since setfileende takes a writable
// buffer and a writable length. n starts at len without that zero, so a record of 100 bytes begins
// with n = 100 in a buffer of 101.
std::string text_of_record(const char* d, int len, char typ) {
    std::vector<char> bin(d, d + len);
    bin.push_back(0);
    int n = len;
    zov::setfileende(bin.data(), &n);
    return zov::text_of(bin.data(), n, typ);
}

}  // namespace

// Collects the disk's programs, lets review_disk compare them with the HD store and shows the
// dialog when there are rows. The setting "Abgleich" must be on and both stores loaded.
void Project2Frm::review_after_read() {
    ZXTRACE();
    if (!settings->ReadBool(wxT("Abgleich"), true) || !flpprj || !hdprj) return;
    // The HD branch is rebuilt before the comparison, so the tree and the rows start from the same
    // state of the store.
    if (hdprj->refresh()) show_branch(hdprj, hd);
    zov::Store& fl = flpprj->store();
    std::vector<zov::ReviewProgram> disk;
    for (size_t i = 0; i < fl.entries.size(); ++i) {
        const std::vector<unsigned char>* b = fl.bytes(i);
        if (!b) continue;
        disk.push_back(zov::ReviewProgram{fl.entries[i].name, fl.entries[i].typ, b});
        // The HD programs of the same names, read through the store's own table.
        hdprj->getfile(fl.entries[i].name.c_str(), NULL, NULL);
    }
    std::vector<zov::ReviewRow> rows;
    std::string err;
    if (!zov::review_disk(disk, hdprj->store(), rows, &err)) {
        wxMessageBox(UT("Der Abgleich mit dem HD-Speicher ist nicht möglich: ") + U(err.c_str()),
                     UT("Fehler"), wxOK | wxICON_ERROR, this);
        return;
    }
    if (rows.empty()) return;
    // The dialog needs its actions when it is constructed, yet the actions need the dialog as
    // parent. They capture this pointer by reference, and it is filled before ShowModal() lets one
    // of them run.
    ReviewDLG* shown = nullptr;
    ReviewDLG::Actions a;
    a.compare = [&](const zov::ReviewRow& r) {
        int fl_len = 0, hd_len = 0;
        char fl_t = 1, hd_t = 1;
        const char* f = flpprj->getfile(r.name.c_str(), &fl_len, &fl_t);
        const char* h = hdprj->getfile(r.name.c_str(), &hd_len, &hd_t);
        if (!f || !h) return;
        CompareDLG cmp(shown, text_of_record(f, fl_len, fl_t), text_of_record(h, hd_len, hd_t),
                       UT("Diskette: ") + frombytes(r.name), UT("HD: ") + frombytes(r.name));
        cmp.ShowModal();
    };
    a.take = [&](const zov::ReviewRow& r) {
        int len = 0;
        char t = 1;
        const char* f = flpprj->getfile(r.name.c_str(), &len, &t);
        if (!f) return false;
        const std::string copy(f, static_cast<size_t>(len));
        hdprj->set_note(N_("In HD übernehmen"), "Diskette (" + drive_label() + ")::" + r.name);
        const BOOL ok = hdprj->put_and_save(r.name.c_str(), copy.data(), len, t);
        // The branch is rebuilt whether or not the save succeeded; the returned value alone tells
        // the dialog the outcome.
        show_branch(hdprj, hd);
        return ok != FALSE;
    };
    ReviewDLG dlg(this, rows, true, a);
    shown = &dlg;
    dlg.ShowModal();
    // Clearing the box stores false under "Abgleich", so the next call returns at its first test.
    if (!dlg.cb_show->GetValue()) {
        settings->Write(wxT("Abgleich"), false);
        settings->Flush();
    }
}
