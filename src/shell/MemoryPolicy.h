#pragma once

namespace velmora {

// Every still passes through a 15 MB pixel buffer. glibc's malloc raises its
// mmap threshold once such a buffer is freed, so later ones come from the
// heap and their pages stay with the process between stills. A fixed
// threshold keeps large buffers mapped, and given back when freed.
void keepLargeBuffersOutOfTheHeap();

} // namespace velmora
