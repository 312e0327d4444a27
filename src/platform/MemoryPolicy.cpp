#include "platform/MemoryPolicy.h"

// Any C library header defines __GLIBC__ (through <features.h>); before one,
// the test below would leave both functions empty.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velmora {

void keepLargeBuffersOutOfTheHeap() {
#ifdef __GLIBC__
    // 1 MiB: far above the records' small allocations, far below a still.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Every thread that allocates would get a heap of its own, each keeping
    // what it once held (the decode and drawing threads several MiB apiece);
    // our workers allocate little besides their large buffers, so they share
    // one heap beside the main thread's.
    mallopt(M_ARENA_MAX, 2);
#endif
}

void giveBackFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace velmora
