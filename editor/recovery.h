#pragma once
// Keeping the unsaved changes of the open document, so that a crash or a power cut loses nothing.
//
// - Each window is a session with a file of its own in the recovery folder
//   ($XDG_DATA_HOME/zovfloppy/wiederherstellung, else ~/.local/share/zovfloppy/wiederherstellung):
//   "<session>.lock", locked (flock) for the life of the window, and "<session>.rec", the document
//   as it was when last kept. A window never reads or removes a record whose lock another window
//   holds, so several windows at once keep their records apart.
// - A record is written whole (temporary file, flush, rename), so a crash while keeping leaves
//   the record before it. It carries a checksum: a damaged record is found, not restored.
// - A record whose session lock can be taken belongs to a window that ended without cleaning up
//   (crash, kill, power cut): it is offered back at the next start. The lock stays with the
//   window that asks until the record is restored, discarded or left for later.
// - Records over kMaxRecord bytes are not read (a record holds one program; the limit only keeps
//   a stray file from filling the memory).
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace zov {

constexpr size_t kMaxRecord = size_t(256) << 20;

struct RecoveryRecord {
    int filetyp = 0;           // where the document lives (the window's Filetyp)
    std::string filename;      // its path, "prj:hdprj/NAME", "prj:prj/NAME" or ""
    std::string dateiname;     // its short name
    std::string project;       // the open project's file for a project record, else ""
    int typ = 0;               // 1 program, 2 subprogram
    std::int64_t saved_at = 0;  // when it was kept (seconds since 1970)
    // The document's file as it was when read or last saved (device, inode, size, times).
    std::int64_t stamp[5] = {0, 0, -1, 0, 0};
    bool stamp_exists = false;
    std::string bin;   // the document's bytes as read (header and comment)
    std::string text;  // the editor's text, Latin-1
};

std::string encode_record(const RecoveryRecord& r);
// false for anything but a whole, undamaged record.
bool decode_record(const std::string& bytes, RecoveryRecord& r);

std::string default_recovery_dir();

// One window's session in the recovery folder.
class RecoverySession {
  public:
    RecoverySession() = default;
    ~RecoverySession();
    RecoverySession(const RecoverySession&) = delete;
    RecoverySession& operator=(const RecoverySession&) = delete;

    // Makes the folder (0700) and takes this window's lock. false (with a reason) when the folder
    // cannot be made or written; keeping then fails with a reason each time.
    bool start(const std::string& dir, std::string* err = nullptr);
    // Writes the record (replacing the one before). false with a reason.
    bool keep(const RecoveryRecord& r, std::string* err = nullptr);
    // Removes the record (the document was saved or closed).
    void drop();
    // The end of the window: record and lock file go.
    void end();
    const std::string& dir() const { return dir_; }
    bool has_record() const { return kept_; }

  private:
    std::string dir_, id_;
    int lockfd_ = -1;
    bool kept_ = false;
};

// A record left by a window that is gone, held (locked) by the window that found it.
struct Orphan {
    std::string path;      // the record
    std::string lockpath;  // its session's lock file
    int lockfd = -1;
    bool damaged = false;  // unreadable, damaged or too large: not offered, only moved aside
    RecoveryRecord record;
};

// The records in `dir` whose windows are gone, newest first; each one's lock is held until
// `release`, `discard` or `set_aside`. Records of running windows are left alone.
std::vector<Orphan> find_orphans(const std::string& dir);
// Lets go of the lock; the record stays for a later start.
void release(Orphan& o);
// Removes record and lock file.
void discard(Orphan& o);
// Renames a damaged record to "<name>.defekt" (kept for a manual look) and lets go; the new name.
std::string set_aside(Orphan& o);

}  // namespace zov
