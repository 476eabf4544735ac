#pragma once
namespace zov {
// The program reads and writes whole disks and stores again and again; memory freed by one run
// stays in the process for the next one instead of going back to the system (which would make
// every run pay for fresh pages again).
void keep_freed_memory();
// For one large piece of work whose peak counts (comparing two huge files): large blocks come
// from separate mappings again and freed memory goes back to the system at once.
void give_back_freed_memory();
}  // namespace zov
