#include "app/memory.h"

#include <cstdlib>  // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace zov {

void keep_freed_memory() {
#if defined(__GLIBC__)
    // Blocks up to 32 MB come from the heap (not from separate mappings), and free space at the
    // heap's top is given back only beyond 1 GB.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

void heap_in_large_pages() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = 2 << 20;
    // The heap grows by the pad at its next growth, which this block forces.
    mallopt(M_TOP_PAD, 32 << 20);
    void* block = std::malloc(1 << 20);
    if (!block) return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kLarge - 1);
    // Only where the block came from the heap's top (not from a mapping of its own).
    if (to > from && reinterpret_cast<uintptr_t>(block) < to)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // a hint: refused is fine
    std::free(block);
#endif
}

void give_back_freed_memory() {
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, 128 << 10);
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
#endif
}

}  // namespace zov
