#include "platform/MemoryPolicy.h"

#include <cstdlib>
#include <gtest/gtest.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace velmora;

namespace {

// Under AddressSanitizer its own allocator stands in for glibc's, which the
// policy tunes, so there is nothing to see there.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// After a large block is freed glibc would raise its mmap threshold above
// it, so the next large blocks came from the heap and stayed resident; the
// policy keeps every block of 1 MiB or more mapped.
TEST(MemoryPolicy, LargeBlocksStayMappedAfterALargerOneWasFreed) {
    keepLargeBuffersOutOfTheHeap();
    void *volatile large = std::malloc(8 << 20);
    std::free(large); // would raise the threshold to 8 MiB
    const size_t mappedBefore = mallinfo2().hblkhd;
    void *volatile block = std::malloc(2 << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(mallinfo2().hblkhd, mappedBefore + (2 << 20));
    std::free(block);
    giveBackFreedMemory(); // harmless at any time
}
#endif

} // namespace
