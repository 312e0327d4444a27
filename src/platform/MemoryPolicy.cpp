#include "platform/MemoryPolicy.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velmora {

void keepLargeBuffersOutOfTheHeap() {
#ifdef __GLIBC__
    // 1 MiB: far above the records' small allocations, far below a still.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void giveBackFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace velmora
