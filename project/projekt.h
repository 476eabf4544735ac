#pragma once
// A store of programs (floppy store, HD store or a project): a project name, the path of its
// container file and a table of named program files, read and written as one container file.
// The operations are those of zov::Store; this class keeps the window's names, its table of
// tree items and its German messages.
//
// - The HD store is read lazily (setlazy before open): its table at once, a program's bytes when
//   it is opened or copied. Its changes are transactions on hd.prj (the *_and_save functions):
//   hd.prj is re-read under its lock when another program changed it, the one change is
//   applied to what is on disk now, written, and the table shows the result.
// - save_as(NULL) of a store the user saves (a project) asks before it overwrites a file that
//   another program changed since it was opened or last saved; "Nein" leaves it unsaved.
#include <wx/treectrl.h>

#include <map>
#include <string>
#include <vector>

#include "app/zovtypes.h"
#include "project/store.h"

// One file of a store.
struct files_prj {
    char name[12];  // at most 11 characters, zero-terminated
    char* d;        // the file's bytes, owned by the store; valid until the entry changes
    int size;       // number of bytes at d
    int pos;        // offset within the data area of the container file (set when saving)
    long id;        // tree item identifier of the entry's item, 0 when not shown
    char typ;       // 1 program, 2 subprogram (any other value is kept as it is)
};

// Tree item identifier as stored in files_prj::id, and the item of such an identifier.
inline long treeitem_to_id(const wxTreeItemId& item) {
    return static_cast<long>(reinterpret_cast<wxIntPtr>(item.GetID()));
}
inline wxTreeItemId item_of_id(long id) { return wxTreeItemId(reinterpret_cast<void*>(static_cast<wxIntPtr>(id))); }

// Byte-wise comparison of two files_prj names (bytes taken as unsigned), for sorting.
int compare(const void* a, const void* b);

class Projekt_files {
  public:
    Projekt_files(int treeicon_folder_open, int treeicon_folder_closed, int treeicon_file);
    ~Projekt_files();
    Projekt_files(const Projekt_files&) = delete;
    Projekt_files& operator=(const Projekt_files&) = delete;

    BOOL open(const char* name);
    BOOL save_as(const char* name);
    void addfile(const char* name2, const char* file, int filelen, char typ, int pos);
    char* getfile(int cid, char* name, int* filelen, char* typ);
    char* getfile(const char* name, int* filelen, char* typ);
    void delfile(int cid);
    BOOL delfile(const char* name);
    void overwrite(const char* name, const char* data, int len);
    void setid(const char* name, long id);
    BOOL getfilenameid(long id, int* cid);
    void changename(const char* name, long cid);
    const char* getname();
    void setname(const char* name);
    const char* getName(int cid);
    int getDatenanz();
    BOOL getChange();
    BOOL isFilename();
    const char* getFilename();
    void show_files(wxTreeCtrl* tree, wxTreeItemId treeitem);

    // ---- stores shared with other programs ----
    void setlazy(bool on) { lazy_ = on; }
    // History (project/history.h): every save keeps a revision of each changed program in the
    // git repository beside the file. The note says what the next save is (action, source).
    void set_history(bool on) { store_.set_history(on); }
    void set_note(const std::string& action, const std::string& source = "",
                  const std::map<std::string, std::string>& sources = {});
    // Puts the program into the store's file as one transaction, replacing one of that name
    // without asking (restoring a revision, taking over a disk's program after a review).
    BOOL put_and_save(const char* name, const char* file, int filelen, char typ);
    // Re-reads the file when another program changed it since it was last read or written.
    // TRUE when the table changed (the tree must be rebuilt).
    BOOL refresh();
    // One change of the store's file as a transaction (see above); FALSE when it was not made
    // (answered "Nein", name gone or taken, the file cannot be written: a message said why).
    BOOL add_and_save(const char* name, const char* file, int filelen, char typ);
    BOOL delete_and_save(int cid);
    BOOL rename_and_save(long id, const char* name);
    BOOL overwrite_and_save(const char* name, const char* data, int len);
    // Writes the store as it is on disk now (re-read when changed): the window's "written
    // whatever the answer" after a question answered "Nein".
    BOOL save_current();
    // TRUE when the last transaction read the file anew (the tree must be rebuilt).
    BOOL reread() const { return store_.reread() ? TRUE : FALSE; }
    // Stores for tests and the window's own checks.
    zov::Store& store() { return store_; }
    // Short German reason of the last failed save ("" after a successful one).
    const std::string& last_error() const { return last_error_; }

    char filename[512];
    char projektname[512];
    files_prj* daten;
    int datenanz;
    int treeicon_folder_open;
    int treeicon_folder_closed;
    int treeicon_file;
    BOOL changed;

  private:
    void freedaten();
    void setpos();
    BOOL existname(const char* name);
    void order();

    void sync();  // table_, daten and datenanz follow store_
    enum class TxOutcome { Done, Unchanged, Failed };
    TxOutcome run_transaction(const std::function<bool(zov::Store&)>& change);

    // table_[i] is the record of store_.entries[i]; its d points into the entry's bytes once loaded.
    zov::Store store_;
    std::vector<files_prj> table_;
    std::string last_error_;
    zov::HistoryNote note_;
    bool lazy_ = false;
};
