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

// Hands the free memory inside every allocation arena back to the system,
// when there is more of it than two arenas keep at their tops. Memory a thread
// frees stays in that thread's arena for the thread's next allocations; once
// the threads that freed a lot allocate little more (the page readers when
// every page is read), it only adds to the process's size. Safe to call from
// several threads at once.
void giveBackFree();

} // namespace vx::FreedMemory
