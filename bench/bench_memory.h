// Memory figures for the benchmarks: heap in use and resident size. Only glibc and /proc tell;
// elsewhere both read 0.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "freed_heap.h"

namespace bench {

// Heap bytes in use; a structure's size is the difference around its building.
inline std::size_t heap_in_use() {
#if defined(__GLIBC__)
  return mallinfo2().uordblks;
#else
  return 0;
#endif
}

// Resident bytes as the process holds them: freed heap the allocator kept is counted, as it is
// in a process that never hands it back.
inline std::size_t resident_bytes_held() {
  std::ifstream statm("/proc/self/statm");
  std::size_t total_pages = 0;
  std::size_t resident_pages = 0;
  if (!(statm >> total_pages >> resident_pages)) return 0;
  return resident_pages * 4096;
}

// Resident bytes of the process after freed heap is handed back. Handing it back also makes
// what is allocated next fault its pages in, as a fresh process's allocations do.
inline std::size_t resident_bytes() {
  freed_heap::give_back();
  return resident_bytes_held();
}

// The bytes of one "Name: N kB" line of /proc/self/status; 0 when there is none.
inline std::size_t status_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string word; status >> word;) {
    std::size_t kilobytes = 0;
    if (word == field && status >> kilobytes) return kilobytes * 1024;
  }
  return 0;
}

// The most the process has held resident at once.
inline std::size_t peak_resident_bytes() {
  return status_bytes("VmHWM:");
}

// The part of the resident bytes that maps files (a compiled engine image, shared with every
// other process that maps it, and the program's own code) rather than private memory.
inline std::size_t resident_file_bytes() {
  return status_bytes("RssFile:");
}

// A fresh folder for XDG_CACHE_HOME, removed with this object: engine creations in a benchmark
// write their compiled images there, never into the user's own cache.
struct ScratchCacheHome {
  std::string path;
  ScratchCacheHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorlen_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchCacheHome() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  ScratchCacheHome(const ScratchCacheHome&) = delete;
  ScratchCacheHome& operator=(const ScratchCacheHome&) = delete;
};

}  // namespace bench
