#include "platform/base/FreedMemory.h"

#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// An address-checking build replaces the allocator. The C library's own
// allocator then holds no memory of ours, and it is never set up before the
// first trim: two threads trimming at once would both set it up and read its
// lists half made.
#if defined(__SANITIZE_ADDRESS__)
#define VX_ALLOCATOR_REPLACED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_ALLOCATOR_REPLACED 1
#endif
#endif

namespace vx::FreedMemory {

namespace {

// Free memory at the top of an arena up to this much stays for reuse.
constexpr int keptAtTopBytes = 8 << 20;

} // namespace

void keepForReuse() {
#if defined(__GLIBC__)
    // Fixed values also stop the allocator from moving the thresholds itself.
    constexpr int ownMappingBytes = 4 << 20;
    mallopt(M_MMAP_THRESHOLD, ownMappingBytes);
    mallopt(M_TRIM_THRESHOLD, keptAtTopBytes);
    // The number of heaps is left as it is: with two for all threads, the
    // reading threads of a text statement waited on each other for memory.
#endif
}

void giveBackFree() {
#if defined(__GLIBC__) && !defined(VX_ALLOCATOR_REPLACED)
    // Handing memory back walks every arena and unmaps its free pages one
    // stretch at a time, which takes milliseconds however little is free:
    // less than two arenas keep at their tops anyway stays where it is.
    if (mallinfo2().fordblks > 2 * static_cast<std::size_t>(keptAtTopBytes))
        malloc_trim(0);
#endif
}

} // namespace vx::FreedMemory
