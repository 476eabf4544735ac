#pragma once
namespace zov {
// The program reads and writes whole disks and stores again and again; memory freed by one run
// stays in the process for the next one instead of going back to the system (which would make
// every run pay for fresh pages again).
void keep_freed_memory();
}  // namespace zov
