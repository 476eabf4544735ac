#pragma once
// A store of programs (floppy store, HD store or a project): a project name, the path of its
// container file and a table of named program files, read and written as one container file.
#include <wx/treectrl.h>

#include <string>
#include <vector>

#include "app/zovtypes.h"

// One file of a store.
struct files_prj {
    char name[12];  // at most 11 characters, zero-terminated
    char* d;        // the file's bytes, owned by the store; valid until the entry changes
    int size;       // number of bytes at d
    int pos;        // offset within the data area of the container file (set when saving)
    long id;        // tree item identifier of the entry's item, 0 when not shown
    char typ;       // 1 program, 2 subprogram (any other value is kept as it is)
};

// Tree item identifier as stored in files_prj::id.
inline long treeitem_to_id(const wxTreeItemId& item) {
    return static_cast<long>(reinterpret_cast<wxIntPtr>(item.GetID()));
}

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

    void sync();  // daten/datenanz follow the tables below
    void set_bytes(size_t i, std::vector<unsigned char>&& bytes);

    // table_[i] is the record of entry i; bytes_[i] owns what table_[i].d points to.
    std::vector<files_prj> table_;
    std::vector<std::vector<unsigned char>> bytes_;
    std::string last_error_;
};
