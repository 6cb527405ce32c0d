// Memory figures for the benchmarks: heap in use and resident size. Only glibc and /proc tell;
// elsewhere both read 0.
#pragma once

#include <cstddef>
#include <fstream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench {

// Heap bytes in use; a structure's size is the difference around its building.
inline std::size_t heap_in_use() {
#if defined(__GLIBC__)
  return mallinfo2().uordblks;
#else
  return 0;
#endif
}

// Resident bytes of the process after freed heap is handed back. Handing it back also makes
// what is allocated next fault its pages in, as a fresh process's allocations do.
inline std::size_t resident_bytes() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  std::ifstream statm("/proc/self/statm");
  std::size_t total_pages = 0;
  std::size_t resident_pages = 0;
  if (!(statm >> total_pages >> resident_pages)) return 0;
  return resident_pages * 4096;
}

}  // namespace bench
