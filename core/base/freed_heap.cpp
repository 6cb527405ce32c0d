// The allocator is told by the address that `malloc` resolves to: glibc's own entry point
// `__libc_malloc` is the same function only where no other allocator took the name (the
// sanitizer's runtime and allocators linked into a host interpose it).
#include "freed_heap.h"

#include <mutex>
#if defined(__GLIBC__)  // known once a standard header is in
#include <dlfcn.h>
#include <malloc.h>
#endif

namespace freed_heap {

bool glibc_allocates() {
#if defined(__GLIBC__)
  static const bool glibc = [] {
    void* const served = ::dlsym(RTLD_DEFAULT, "malloc");
    return served != nullptr && served == ::dlsym(RTLD_DEFAULT, "__libc_malloc");
  }();
  return glibc;
#else
  return false;
#endif
}

void give_back() {
#if defined(__GLIBC__)
  if (!glibc_allocates()) return;
  // One at a time: a trim that finds glibc's heap not set up yet sets it up, without a lock.
  static std::mutex trimming;
  std::lock_guard held(trimming);
  ::malloc_trim(0);
#endif
}

}  // namespace freed_heap
