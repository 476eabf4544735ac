/*
 * Repeats failed sector reads on a wrapped device, and decides by file type which paths warrant
 * that.
 */
#include "disk/retry.h"

#include <sys/stat.h>

namespace zov {

bool RetryingDevice::read(int L, unsigned char* buf512) {
    if (inner_.read(L, buf512)) return true;
    // With retries_ at 3, a bad sector costs four reads and three resets.
    for (int i = 0; i < retries_; ++i) {
        inner_.reset();
        if (inner_.read(L, buf512)) {
            retried.insert(L);
            return true;
        }
    }
    failed.insert(L);
    return false;
}

bool worth_retrying(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace zov
