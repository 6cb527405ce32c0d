// Room for the index build's large temporary arrays taken straight from the system and given
// back whole when freed. The heap keeps what a worker thread frees in that thread's own arena,
// whose free top no trimming reaches: a creation's resident size grew by the temporaries of its
// threads. Small arrays come from the heap as usual.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace pinyin {

template <class T>
struct PageAllocator {
  using value_type = T;
  // Below this many bytes an array is the heap's: a page mapping each would cost more.
  static constexpr std::size_t kMappedBytes = std::size_t{1} << 18;

  PageAllocator() = default;
  template <class U>
  PageAllocator(const PageAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (n * sizeof(T) < kMappedBytes) return std::allocator<T>().allocate(n);
    void* pages =
        ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(pages);
  }
  void deallocate(T* values, std::size_t n) {
    if (n * sizeof(T) < kMappedBytes) {
      std::allocator<T>().deallocate(values, n);
    } else {
      ::munmap(values, n * sizeof(T));
    }
  }
  template <class U>
  bool operator==(const PageAllocator<U>&) const {
    return true;
  }
};

template <class T>
using ScratchVector = std::vector<T, PageAllocator<T>>;

}  // namespace pinyin
