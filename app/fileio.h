#pragma once
// Whole-file input and crash-safe output, with one locking rule for every file that is replaced.
//
// - A file that is written is first written to an unnamed temporary file in the same directory
//   (O_TMPFILE; a named hidden file where the file system has no unnamed ones), flushed to the
//   medium and only then given its name, so a failure (no space, no permission, crash, kill)
//   never leaves a half-written or empty file where the old one was, and readers see either the
//   old or the new file whole.
// - Every replacement happens under an exclusive lock (flock) of the file the path names: lock,
//   then check that the path still names the locked file (same device and inode), else open and
//   lock again. A writer that reads the old state holds the lock from that read to the rename of
//   the new file (`FileLock` passed to `AtomicFileWriter::commit`), so no other writer's change is
//   lost between them.
// - A file that does not exist yet is created with a link that fails when another writer created
//   it meanwhile; that writer's file is then locked and replaced like any other.
// - A regular file that the user may not write is refused, also where the folder would allow a
//   rename over it (a read-only file of another user).
#include <cstddef>
#include <functional>
#include <sys/types.h>
#include <string>
#include <vector>

#include "app/messages.h"

namespace zov {

// Largest file read_file reads unless told otherwise.
constexpr size_t kMaxReadFile = size_t(1) << 30;

// Whole file into `out`. false when it cannot be opened/read (err gets a short German reason if
// given). Only a regular file is read: a folder, FIFO, socket or device is refused, and so is a
// file of more than `max_bytes`, both found with fstat before anything is read (opening does not
// wait for a FIFO's writer).
bool read_file(const std::string& path, std::vector<unsigned char>& out, std::string* err = nullptr,
               size_t max_bytes = kMaxReadFile);

// Reads from `fd` until `len` bytes or the end of the file, going on after signals: the bytes
// read (fewer than `len` only at the end), or -1 with errno set.
ssize_t read_upto(int fd, void* buf, size_t len);

// pread / pwrite of all `len` bytes at `off`, through short counts and interruptions; false on
// an error or at the end of the file.
bool read_fully(int fd, unsigned char* buf, size_t len, off_t off);
bool write_fully(int fd, const unsigned char* buf, size_t len, off_t off);

// temp file in the same directory, write all, fsync, rename over `path`, fsync the directory.
// On any failure the temp file is removed, `path` is untouched, result false.
bool write_file_atomic(const std::string& path, const void* data, size_t len, std::string* err = nullptr);

// Size in bytes (block devices: their capacity); -1 when it cannot be opened for reading
// or is a directory.
long long file_size(const std::string& path);

// Short reason for an errno value, e.g. "kein Platz mehr auf dem Datenträger".
Problem io_problem(int errnum);
std::string io_reason(int errnum);

// What identifies a file's state: the file itself (device, inode) and its size and times. A
// replacement by a rename or a change in place changes it.
struct FileStamp {
    bool exists = false;
    unsigned long long dev = 0, ino = 0;
    long long size = -1;
    long long mtime_ns = 0, ctime_ns = 0;
    bool same_file(const FileStamp& o) const { return exists && o.exists && dev == o.dev && ino == o.ino; }
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && (!exists || (same_file(o) && size == o.size && mtime_ns == o.mtime_ns &&
                                                  ctime_ns == o.ctime_ns));
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
FileStamp file_stamp(const std::string& path);  // follows symbolic links; exists=false when absent
FileStamp file_stamp(int fd);

// How long a writer waits for another program's lock before it gives up with "benutzt".
constexpr int kLockWaitMs = 3000;

// An exclusive lock on the regular file a path names, held until release() or destruction.
class FileLock {
  public:
    enum class Result { Locked, Missing, Failed };
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens `path` for reading and writing, takes its exclusive lock (waiting up to `wait_ms`)
    // and checks that the path still names the locked file; opens and locks again when another
    // writer replaced it meanwhile. Missing: there is no file at `path` (nothing is held).
    // Failed: `err` says why (not writable, not a regular file, busy, no locks on this file system).
    Result lock(const std::string& path, std::string* err = nullptr, int wait_ms = kLockWaitMs);
    bool held() const { return fd_ >= 0; }
    bool busy() const { return busy_; }  // the last lock() failed because another program held it
    int fd() const { return fd_; }       // the locked file, open for reading and writing
    const FileStamp& stamp() const { return stamp_; }
    // Hands the open, locked descriptor to the caller (who closes it to unlock).
    int take();
    // Takes over `fd`, already locked by the caller (a kept descriptor of AtomicFileWriter).
    void adopt(int fd);
    void release();

  private:
    int fd_ = -1;
    bool busy_ = false;
    FileStamp stamp_;
};

// Streaming variant of write_file_atomic for output produced piece by piece.
// open() creates the temporary file beside `path`; append() writes to it; commit() flushes it
// and puts it in the place of `path` under the target's lock; abort() (also done by the
// destructor when not committed) removes it. After any failure the writer is closed, the
// temporary file is gone and `path` is untouched.
//
// commit(err, held): `held` is the caller's lock on the target, taken before the old state was
// read; without it commit takes the target's lock itself for the rename. A `held` lock that is
// not Locked means the target did not exist when the caller read it: commit then only creates
// it, and fails with `raced()` true when another writer created it meanwhile (the caller reads
// again and retries). `keep_fd`, when given, receives the new file's descriptor (open for
// reading) instead of it being closed, with the new file's exclusive lock taken before it got
// its name (so the caller can read back what it wrote before any other writer replaces it;
// closing the descriptor or flock(LOCK_UN) lets go), and `stamp()` its identity.
class AtomicFileWriter {
  public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool open(const std::string& path, std::string* err = nullptr);
    bool append(const void* data, size_t len, std::string* err = nullptr);
    bool commit(std::string* err = nullptr, FileLock* held = nullptr, int* keep_fd = nullptr);
    void abort();
    // Flushes what was appended (before commit, for a caller that records the new file first or
    // waits for something else before the file takes its place; commit then does not flush
    // again); pending_stamp() is then the new file's identity, which the rename keeps.
    bool flush(std::string* err = nullptr);
    // Starts writing what was appended to the medium without waiting for it, so that the flush
    // of commit() finds it (mostly) done and the caller can prepare other files meanwhile.
    void start_writeback();
    FileStamp pending_stamp() const;
    bool raced() const { return raced_; }
    bool busy() const { return busy_; }  // commit failed because another program held the target's lock
    const FileStamp& stamp() const { return stamp_; }
    bool is_open() const { return fd_ >= 0; }
    unsigned long long written() const { return written_; }

  private:
    int fd_ = -1;
    std::string target_;  // final path (symbolic links resolved)
    std::string temp_;    // named temporary file beside it ("" for an unnamed one)
    unsigned long long written_ = 0;
    bool raced_ = false;
    bool busy_ = false;
    bool flushed_ = false;  // flush() succeeded and nothing was appended since
    FileStamp stamp_;
};

// Test hook: waits as ZOV_TEST_PAUSES="WHAT=MS" says (nothing without it).
void test_pause_point(const char* what);

// Replacing a file that this program read or wrote before, under the rule that another program's
// change is never overwritten unasked: `path` is locked, and when the file it names now is not
// `expected` (changed or replaced since), nothing is written and the result is Changed; else
// `write` writes it with the lock held (it must honour the lock: AtomicFileWriter::commit with
// it). A missing file is created; one created by another program meanwhile counts as Changed
// when `expected` says there was none. Changed leaves the decision to the caller, who asks and
// then calls again with the file's stamp of now.
enum class SaveIfResult { Saved, Changed, Failed };
SaveIfResult replace_if_unchanged(const std::string& path, const FileStamp& expected,
                                  const std::function<bool(FileLock&)>& write, std::string* err = nullptr);
// The same for a whole file of bytes; `written` gets the new file's stamp.
SaveIfResult write_file_if_unchanged(const std::string& path, const void* data, size_t len,
                                     const FileStamp& expected, FileStamp* written = nullptr,
                                     std::string* err = nullptr);

}  // namespace zov
