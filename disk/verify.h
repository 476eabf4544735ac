#pragma once
// Verify after write: every sector written is read back from the medium and compared.
//
// - RecordingDevice passes writes through to the real device and keeps a copy of each sector
//   that was written successfully (the last write of a sector counts).
// - verify_written() drops what the system has cached of the device first (so the read comes
//   from the medium, not from memory), then reads each recorded sector back; a sector that reads
//   differently or not at all is a problem, named with the programs that the disk's index says
//   live in it.
// - The sectors' owners come from the index as it was written, so the report names the
//   programs even when the index sector itself is the one that came back wrong.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/messages.h"
#include "disk/progress.h"
#include "disk/sector_device.h"

namespace zov {

using SectorBytes = std::array<unsigned char, 512>;

class RecordingDevice : public SectorDevice {
  public:
    explicit RecordingDevice(SectorDevice& inner) : inner_(inner) {}
    bool read(int L, unsigned char* buf512) override { return inner_.read(L, buf512); }
    bool write(int L, const unsigned char* buf512) override;
    bool flush() override { return inner_.flush(); }
    void reset() override { inner_.reset(); }

    std::map<int, SectorBytes> written;

  private:
    SectorDevice& inner_;
};

struct VerifyProblem {
    int sector = -1;
    bool unreadable = false;            // the sector did not read back at all
    std::vector<std::string> programs;  // programs with data in this sector ("Index" for index sectors)
};

struct VerifyResult {
    int compared = 0;
    bool cancelled = false;  // stopped on request before every sector was compared
    std::vector<VerifyProblem> problems;
    bool ok() const { return problems.empty(); }
};

// Which programs each sector holds, from the index of the disk content in `disk` (sectors that
// belong to no program are absent; index sectors map to "Index").
std::map<int, std::vector<std::string>> sector_owners(SectorDevice& disk);

// Reads back every recorded sector through `dev` and compares. `path` names the drive or image
// behind `dev` so that its cached pages can be dropped first (empty: nothing to drop).
// `floppy_typ` (1 or 2) names the programs when the boot sector was not among the written sectors.
// progress(n, total) after each sector; false stops the comparison (`cancelled`).
VerifyResult verify_written(SectorDevice& dev, const std::string& path,
                            const std::map<int, SectorBytes>& written, int floppy_typ,
                            const Progress& progress = {});

// Asks the system to forget what it caches of the file or device at `path`, so that the next
// read comes from the medium.
void drop_cached_pages(const std::string& path);

// The first `sectors` sectors of the file open as `fd`, read from its medium past the system's
// cache (a descriptor of their own with O_DIRECT, into a buffer aligned for it). Empty where the
// file system does not read that way (tmpfs, some network file systems) or the read fails; the
// caller then drops the cached pages and reads as usual.
class UncachedImage : public SectorDevice {
  public:
    bool load(int fd, int sectors);
    bool read(int L, unsigned char* buf512) override;
    bool write(int, const unsigned char*) override { return false; }
    bool flush() override { return true; }

  private:
    struct Free {
        void operator()(unsigned char* p) const;
    };
    std::unique_ptr<unsigned char, Free> buf_;
    int sectors_ = 0;
};

// One problem as a message: "Sektor 123 (BOHRUNG, TASCHE): gelesen ungleich geschrieben".
Problem verify_problem(const VerifyProblem& p);
std::string describe(const VerifyProblem& p, const NameText& name_text = {});

}  // namespace zov
