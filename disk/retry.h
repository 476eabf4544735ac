#pragma once
// Read retries for real drives.
//
// - A sector read that fails is tried again up to `retries` more times, with a reset of the
//   drive (the access is dropped and opened anew) before each new try, as floppy tools do: a
//   marginal sector often reads on the second or third pass.
// - Only after the last try fails does the sector count as bad; the caller sees one failure.
// - Writes, flushes and resets pass through unchanged.
// - `retried` counts the sectors that needed more than one try and then read; `failed` the
//   sectors that did not read at all.
#include <set>

#include "disk/sector_device.h"

namespace zov {

class RetryingDevice : public SectorDevice {
  public:
    explicit RetryingDevice(SectorDevice& inner, int retries = 3) : inner_(inner), retries_(retries) {}
    bool read(int L, unsigned char* buf512) override;
    bool write(int L, const unsigned char* buf512) override { return inner_.write(L, buf512); }
    bool flush() override { return inner_.flush(); }
    void reset() override { inner_.reset(); }

    std::set<int> retried;  // sectors that read after one or more retries
    std::set<int> failed;   // sectors that did not read after every retry

  private:
    SectorDevice& inner_;
    int retries_;
};

// True for paths where retrying can help: drives and other devices. An image file reads the
// same bytes every time, so a retry there only costs time.
bool worth_retrying(const std::string& path);

}  // namespace zov
