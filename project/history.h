#pragma once
// The history of a store (hd.prj, a project): every change keeps a revision of each program it
// changed, in a git repository beside the store file ("hd.prj.git", bare), so any git tool can
// read it and a shop can push it to a server of its own.
//
// - One commit per change of the store file. Its tree is the whole store after the change, one
//   file per program at "XX/NAME.prog" (".uprog" for subprograms, ".typN" for other types): XX
//   is two hex digits from the name's hash, so a commit rewrites two small trees whatever the
//   store's size; NAME is the name with every byte outside A-Z a-z 0-9 _ - written as %XX.
// - The commit message says what changed, in lines a script can read: "Aktion:", "Benutzer:",
//   "Rechner:", "Speicherdatei:" (size, modification time in ns and inode of the store file
//   that the change wrote) and one "Programm: OP NAME TYP BYTES QUELLE" per changed program (OP
//   "neu", "geändert" or "gelöscht"; fields %XX-escaped like names, "-" for none). Author: the
//   login name, login@host; date: the moment of the change.
// - Revisions are counted per program from the oldest: NAME@1 is the first. A delete is a
//   revision (without bytes), a rename one of each name.
// - Writing happens under the store file's lock and the history's own lock ("zovfloppy.lock" in
//   the repository), in this order: the new store file is written and flushed under a temporary
//   name, the commit's objects and then the branch are written and flushed, and only then is the
//   store file renamed into place. A kill before the branch moved leaves neither; between the
//   branch and the rename, the newest commit names a store file that never arrived: whoever
//   opens the history next (reader or writer) sees that the store file is the one its parent
//   names and takes the parent as the newest commit (a writer moves the branch back).
// - A store file that changed without its history (an older program, a copy put back) is taken
//   into the history before the next change: its programs that differ from the newest commit
//   get a revision "außerhalb geändert"; a store without history gets one at its first change,
//   its first revisions the programs as they were ("übernommen").
// - The history is read only from the branch's commits, never at a store's opening.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/fileio.h"

struct git_repository;

namespace zov {

// What a change tells the history: the user's action and where the programs came from (a file
// path, a disk, a store, a revision); `sources` per program name overrides `source`.
struct HistoryNote {
    std::string action;
    std::string source;
    std::map<std::string, std::string> sources;
    void clear() {
        action.clear();
        source.clear();
        sources.clear();
    }
};

struct Revision {
    std::string name;
    long number = 0;       // NAME@number
    std::string op;        // "neu", "geändert", "gelöscht"
    char typ = 1;
    long long size = -1;   // -1: deleted
    long long time = 0;    // seconds since 1970 (UTC)
    int tz_minutes = 0;
    std::string user, host, action, source;
    std::string commit;    // hex id of the commit
    bool deleted() const { return size < 0; }
};

// The repository of the store at `store_path`.
std::string history_dir(const std::string& store_path);

// "NAME@N": Plain when `arg` has no '@', Revision with `name` and `n` (1 ..), Bad with `err`
// for anything else after the '@' (empty, 0, signs, letters, more than 9 digits).
enum class RevisionArg { Plain, Revision, Bad };
RevisionArg split_revision(const std::string& arg, std::string& name, long& n, std::string* err = nullptr);

// The path of a program in a commit's tree.
std::string history_path(const std::string& name, char typ);
// %XX escaping of names and sources in paths and messages ("-" for an empty field).
std::string history_escape(const std::string& s);
std::string history_unescape(const std::string& s);

// Reading the history (no lock: a reader never waits for a writer).
class History {
  public:
    History() = default;
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // false with a German `err` when the repository cannot be read; `exists()` false (and true
    // returned) when the store has no history yet.
    bool open(const std::string& store_path, std::string* err);
    bool exists() const { return repo_ != nullptr; }
    // Revisions oldest first, of `name` only when it is not null. Each is numbered.
    bool log(const std::string* name, std::vector<Revision>& out, std::string* err);
    // NAME@n; false with `err` when there is no such revision.
    bool find(const std::string& name, long n, Revision& out, std::string* err);
    // The bytes of a revision (a deleted one has none: false).
    bool bytes(const Revision& r, std::vector<unsigned char>& out, std::string* err);

  private:
    git_repository* repo_ = nullptr;
    std::string head_;  // hex of the newest realised commit, "" when none
};

// Writing: one change of the store file (see above). Used by Store.
class HistoryWriter {
  public:
    HistoryWriter() = default;
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Opens or creates the history of `store_path` and takes its lock (the caller holds the
    // store file's lock); a newest commit whose store file never arrived is dropped, and the
    // store file on disk, when it differs from the newest commit, is taken in first.
    bool begin(const std::string& store_path, std::string* err);

    struct Item {
        std::string name;
        char typ;
        const unsigned char* data;
        size_t size;
    };
    // Records `present` (programs in the store after the change) and `absent` (names no longer
    // in it) against the newest commit; with `all`, every name of the newest commit that is not
    // in `present` counts as absent. `written`: the new store file, flushed and not yet renamed.
    // Nothing changed: true without a commit.
    bool record(const std::vector<Item>& present, const std::set<std::string>& absent, bool all,
                const HistoryNote& note, const FileStamp& written, std::string* err);
    // The store file did not arrive: the branch goes back to where record() found it.
    void undo();

  private:
    void release();
    git_repository* repo_ = nullptr;
    std::string dir_;
    std::string store_path_;
    int lock_fd_ = -1;
    std::string head_;    // hex, "" when none
    std::string before_;  // head before record()
    bool moved_ = false;
};

// The login name and the host name that revisions carry.
std::string history_user();
std::string history_host();

}  // namespace zov
