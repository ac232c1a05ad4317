#include "platform/base/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vx::FreedMemory {

void keepForReuse() {
#if defined(__GLIBC__)
    // Fixed values also stop the allocator from moving the thresholds itself.
    constexpr int ownMappingBytes = 4 << 20;
    // Free memory at the top of an arena up to this much stays for reuse.
    constexpr int keptAtTopBytes = 8 << 20;
    mallopt(M_MMAP_THRESHOLD, ownMappingBytes);
    mallopt(M_TRIM_THRESHOLD, keptAtTopBytes);
    // The number of heaps is left as it is: with two for all threads, the
    // reading threads of a text statement waited on each other for memory.
#endif
}

} // namespace vx::FreedMemory
