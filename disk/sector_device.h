#pragma once
// A disk addressed by linear sector number (512-byte sectors).
#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

namespace zov {

struct SectorDevice {
    virtual ~SectorDevice() = default;
    virtual bool read(int L, unsigned char* buf512) = 0;
    virtual bool write(int L, const unsigned char* buf512) = 0;
    virtual bool flush() = 0;  // data is on the medium when true
    virtual void reset() {}    // drop the open access (ResetDisk)
    // `count` consecutive sectors from `first` in one access where the device can (a file or a
    // stick: one system call); by default sector by sector. false when any of them fails.
    virtual bool read_run(int first, int count, unsigned char* buf);
    virtual bool write_run(int first, int count, const unsigned char* buf);
};

// Opens a drive or image file for sector access: read-only to read, read-write to write;
// existing ones only, and always exclusively (O_EXCL on block devices, an exclusive flock on
// other files, taken without waiting). -1 on failure with the errno in `*err` (EBUSY when
// another program holds the lock).
int open_disk_path(const std::string& path, bool write, int* err);
// True when a failed open for writing was refused because the medium or file is read-only.
bool is_write_protected_error(int err);

// A drive or image file with a handle of its own: opened on the first access (read-only until
// the first write, which opens it again read-write), closed by reset() and when the device ends.
class PathDevice : public SectorDevice {
  public:
    explicit PathDevice(std::string path);
    ~PathDevice() override;
    PathDevice(const PathDevice&) = delete;
    PathDevice& operator=(const PathDevice&) = delete;
    bool read(int L, unsigned char* buf512) override;
    bool write(int L, const unsigned char* buf512) override;
    bool flush() override;  // opens the path if needed, then fsync
    void reset() override;
    bool read_run(int first, int count, unsigned char* buf) override;
    // Opens the path now (read-write when `write`); false with the errno in last_error().
    bool open(bool write);
    const std::string& path() const { return path_; }
    int last_error() const { return err_; }

  private:
    std::string path_;
    int fd_ = -1;
    bool write_ = false;
    int err_ = 0;
};

// A disk held in memory, with sectors whose reads or writes fail on purpose.
class MemoryDevice : public SectorDevice {
  public:
    MemoryDevice() = default;
    explicit MemoryDevice(int sectors, unsigned char fill = 0)
        : bytes(static_cast<size_t>(sectors) * 512, fill) {}

    std::vector<unsigned char> bytes;
    std::set<int> fail_read, fail_write;  // linear sectors
    bool allow_grow = false;              // writes past the end extend `bytes` when true
    bool fail_flush = false;
    int reads = 0, writes = 0, flushes = 0, resets = 0;  // successful calls

    bool read(int L, unsigned char* buf512) override;  // fails past the end
    bool write(int L, const unsigned char* buf512) override;
    bool flush() override;
    void reset() override { ++resets; }
    int sectors() const { return static_cast<int>(bytes.size() / 512); }
    unsigned char* sector(int L) { return bytes.data() + static_cast<size_t>(L) * 512; }
};

}  // namespace zov
