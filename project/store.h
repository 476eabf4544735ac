#pragma once
// A store of programs (floppy store, HD store, a project) held in memory over its container file,
// and the operations on it: add, replace, delete, rename, order, find by name, save, and a change
// of the file on disk as one locked transaction.
//
// - Names are compared byte for byte. add() of a name that is present removes the old program
//   and appends the new one at the end; order() then sorts by name bytes (stable), which is the
//   order in which the tree shows a store and in which the window and zovdisk save it.
// - A store opened lazily reads only the container's table; each program's bytes are read when
//   first asked for, from the very file the table came from (kept open), so a file that another
//   program replaces meanwhile can never mix two versions into one program. A change in place
//   of that file is noticed (its stamp) and reported, never read as a program.
// - transact(): lock the file, re-read it when it changed on disk since it was last read, apply
//   one change to what is on disk now, write, unlock. Unloaded programs are copied from the file
//   on disk, so a transaction costs no memory for programs it does not touch. A file that another
//   program removed is written anew from the store as last seen, with the change applied.
// - save_if(): writes only while the file on disk is still the one the caller expects; a store
//   that the user saves asks before overwriting another program's change.
// - With history on (set_history), every write keeps a revision of each program it changes in
//   the store's history (project/history.h), under the file's lock, before the new file takes
//   the old one's place; a history that cannot be written fails the write. A transaction records
//   the programs its change touched (add, replace, remove, rename); save and save_if compare
//   every program with the history's newest commit. `note` says what the change was.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/fileio.h"
#include "project/container.h"
#include "project/history.h"

namespace zov {

struct StoreEntry {
    std::string name;
    char typ = 1;
    size_t size = 0;
    bool loaded = false;
    long long offset = -1;  // where the bytes lie in the store's file while not loaded
    std::vector<unsigned char> data;
    long tag = 0;  // the caller's mark (the window's tree item), kept with the entry
};

class Store {
  public:
    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::string projektname = "neues Projekt";
    std::vector<StoreEntry> entries;

    // Reads `path`; lazy: the table only. On failure the entries are empty and projektname holds
    // what was read before the failure.
    ContainerError open(const std::string& path, bool lazy);
    void clear();  // no entries, no file
    bool lazy() const { return lazy_; }
    void set_lazy(bool on) { lazy_ = on; }  // for the next read
    // The file as it was when last read or written by this store (exists=false: none).
    const FileStamp& stamp() const { return stamp_; }

    int find(const std::string& name) const;  // first entry of that name, -1 when none
    // The bytes of entry i, read from the store's file when not loaded; nullptr with `err` when
    // they cannot be read (the file was changed in place by another program).
    const std::vector<unsigned char>* bytes(size_t i, std::string* err = nullptr);

    void add(const std::string& name, char typ, std::vector<unsigned char> data);
    bool replace(const std::string& name, std::vector<unsigned char> data);  // in place; false when absent
    void remove(size_t i);
    bool remove(const std::string& name);  // every entry of that name; false when none
    void rename(size_t i, const std::string& name);
    void order();

    // Writes the store to `path` under its lock. `held`: the caller's lock taken before it read.
    bool save(const std::string& path, std::string* err = nullptr, FileLock* held = nullptr);
    using SaveResult = SaveIfResult;
    // Saves only when the file on disk is still `expected`; Changed: nothing was written.
    SaveResult save_if(const std::string& path, const FileStamp& expected, std::string* err = nullptr);

    enum class TxResult { Done, Unchanged, Failed, Damaged };
    // One change of the file on disk (see above). `change` returns false to leave the file as it
    // is. Damaged: the file on disk cannot be read (`read_error`); nothing is written.
    TxResult transact(const std::string& path, const std::function<bool(Store&)>& change,
                      std::string* err = nullptr, ContainerError* read_error = nullptr);
    // true when the last transact() read the file anew (another program had changed it).
    bool reread() const { return reread_; }
    // Re-reads the table when `path` changed since it was last read. true when it was re-read.
    bool refresh(const std::string& path, ContainerError* read_error = nullptr);

    void set_history(bool on) { history_ = on; }
    bool history() const { return history_; }
    // What the next write tells the history (action, sources); cleared after each write.
    HistoryNote note;

  private:
    ContainerError read_from(int fd, bool lazy);  // takes fd
    bool write(const std::string& path, std::string* err, FileLock* held);
    void set_source(int fd);

    bool lazy_ = false;
    bool reread_ = false;
    bool history_ = false;
    bool tx_ = false;                  // writing inside transact(): record the touched names only
    std::set<std::string> touched_;  // names a change added, replaced, removed or renamed
    int src_fd_ = -1;  // the file the unloaded entries lie in
    FileStamp stamp_;
};

}  // namespace zov
