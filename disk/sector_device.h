#pragma once
// A disk addressed by linear sector number (512-byte sectors).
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
};

// A drive or image file through CFloppyDisk's process-wide handle.
class PathDevice : public SectorDevice {
  public:
    explicit PathDevice(std::string path);
    bool read(int L, unsigned char* buf512) override;
    bool write(int L, const unsigned char* buf512) override;
    bool flush() override;  // opens the path if needed, then fsync
    void reset() override;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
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
