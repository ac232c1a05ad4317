#pragma once

// How the process's allocator treats memory it frees. Reading a page allocates
// and frees a few megabytes on each reading thread; by default the allocator
// hands such memory back to the system as soon as it is free, and the next
// page has it mapped in again page by page.

namespace vx::FreedMemory {

// Keeps freed memory, up to a few megabytes at the top of each allocation
// arena, for the next allocations; blocks of several megabytes (page pictures)
// are still mapped on their own and given back when freed. Call once, first
// thing in a program's main.
void keepForReuse();

} // namespace vx::FreedMemory
