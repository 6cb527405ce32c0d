// Giving the heap a build freed back to the system. glibc keeps freed heap for later
// allocations, and would keep what an engine build used (over 100 MB) for the life of the
// process. Only glibc's allocator can be asked, and only where it is the one the process uses.
#pragma once

namespace freed_heap {

// Whether glibc's allocator serves the process's malloc. Not under AddressSanitizer, nor in a
// host linked with an allocator of its own: there glibc's arenas were never set up, and trimming
// them (from several threads at once) crashes the process.
bool glibc_allocates();

// Hands what glibc's heap holds free back to the system, one thread at a time; does nothing
// where glibc_allocates() is false.
void give_back();

}  // namespace freed_heap
