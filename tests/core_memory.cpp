// Freed memory stays in the process: a large block comes from the heap, not from a mapping
// of its own that would be returned to the system (and paid for again) on every disk run.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

#include "app/memory.h"

TEST(Memory, LargeBlocksComeFromTheHeapAfterKeepFreedMemory) {
    zov::keep_freed_memory();
    const int mapped_before = mallinfo2().hblks;
    void* p = std::malloc(4 << 20);
    ASSERT_NE(nullptr, p);
    static_cast<volatile char*>(p)[0] = 1;
    EXPECT_EQ(mapped_before, mallinfo2().hblks);
    std::free(p);
}
