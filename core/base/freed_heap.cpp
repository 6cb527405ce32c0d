// The allocator is told by the address that `malloc` resolves to in the process against glibc's
// own `malloc` in libc.so: the sanitizer's runtime and allocators linked into or preloaded by a
// host take the name. Their own `__libc_malloc` (tcmalloc and mimalloc define one) is no sign of
// glibc, so the comparison asks libc itself.
#include "freed_heap.h"

#include <mutex>
#if defined(__GLIBC__)  // known once a standard header is in
#include <dlfcn.h>
#include <gnu/lib-names.h>
#include <malloc.h>
#endif

namespace freed_heap {

bool glibc_allocates() {
#if defined(__GLIBC__)
  static const bool glibc = [] {
    void* const libc = ::dlopen(LIBC_SO, RTLD_LAZY | RTLD_NOLOAD);
    if (libc == nullptr) return false;
    void* const own = ::dlsym(libc, "malloc");
    ::dlclose(libc);
    return own != nullptr && own == ::dlsym(RTLD_DEFAULT, "malloc");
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
