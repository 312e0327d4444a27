#pragma once

namespace velmora {

// Every still passes through a 15 MB pixel buffer. glibc's malloc raises its
// mmap threshold once such a buffer is freed, so later ones come from the
// heap and their pages stay with the process between stills. A fixed
// threshold keeps large buffers mapped, and given back when freed; the
// worker threads share one heap rather than keeping one each.
void keepLargeBuffersOutOfTheHeap();

// Hands the pages of freed small allocations back to the system. After a
// burst of short-lived ones (decoding a month of records, listing a month of
// still files, on whatever thread) they would otherwise stay resident,
// kept for reuse. Costs a walk over the heaps: call it after such bursts,
// off the main thread.
void giveBackFreedMemory();

} // namespace velmora
