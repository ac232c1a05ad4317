#include "platform/base/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vx::FreedMemory {

void keepForReuse() {
#if defined(__GLIBC__)
    // Fixed values also stop the allocator from moving the thresholds itself.
    constexpr int ownMappingBytes = 4 << 20;
    constexpr int keptAtTopBytes = 8 << 20;
    mallopt(M_MMAP_THRESHOLD, ownMappingBytes);
    mallopt(M_TRIM_THRESHOLD, keptAtTopBytes);
    // By default each thread that meets another in the allocator gets a heap
    // of its own, up to eight per core, and keeps what its threads free. With
    // a scan's pages read on every core while the text detector takes and
    // gives back hundreds of megabytes, a dozen heaps each held their own share
    // of freed pictures and buffers: over 150 MB at the peak of a two-page
    // scan. Two heaps let the reading threads reuse each other's freed memory.
    constexpr int heaps = 2;
    mallopt(M_ARENA_MAX, heaps);
#endif
}

} // namespace vx::FreedMemory
