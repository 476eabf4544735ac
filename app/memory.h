#pragma once
namespace zov {
// The program reads and writes whole disks and stores again and again; memory freed by one run
// stays in the process for the next one instead of going back to the system (which would make
// every run pay for fresh pages again).
void keep_freed_memory();
// For a short-lived process that moves whole disks and programs (zovdisk): the heap's next
// 32 MB are asked for in large pages (2 MB, where the system gives them on request), so the
// megabytes a command touches once cost a few page faults instead of thousands. Call after
// keep_freed_memory().
void heap_in_large_pages();
// For one large piece of work whose peak counts (comparing two huge files): large blocks come
// from separate mappings again and freed memory goes back to the system at once.
void give_back_freed_memory();
}  // namespace zov
