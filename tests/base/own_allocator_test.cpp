// A host linked with an allocator of its own: this program defines malloc, so glibc's heap is
// never set up, and giving freed heap back must leave it alone, from any number of threads. Like
// tcmalloc and mimalloc, it also takes glibc's internal name __libc_malloc for its malloc.
#include <errno.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "freed_heap.h"

namespace {

// Hands out blocks of one fixed area and never takes them back: enough for a test program.
struct alignas(16) Block {
  std::size_t size;
};
alignas(16) unsigned char area[256 << 20];
std::atomic<std::size_t> area_used{0};

void* take(std::size_t size) {
  if (size > sizeof area) return nullptr;
  const std::size_t total = (sizeof(Block) + size + 15) & ~std::size_t{15};
  const std::size_t at = area_used.fetch_add(total);
  if (at + total > sizeof area) {
    errno = ENOMEM;
    return nullptr;
  }
  Block* block = reinterpret_cast<Block*>(area + at);
  block->size = size;
  return block + 1;
}

}  // namespace

extern "C" {
void* malloc(std::size_t size) {
  return take(size);
}
#if defined(__clang__)
void* __libc_malloc(std::size_t size) __attribute__((alias("malloc")));
#else
void* __libc_malloc(std::size_t size) __attribute__((alias("malloc"), copy(malloc)));
#endif
void free(void*) {}
void* calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void* p = take(count * size);
  if (p != nullptr) std::memset(p, 0, count * size);
  return p;
}
void* realloc(void* old, std::size_t size) {
  void* p = take(size);
  if (p != nullptr && old != nullptr) {
    const std::size_t old_size = (static_cast<Block*>(old) - 1)->size;
    std::memcpy(p, old, old_size < size ? old_size : size);
  }
  return p;
}
}

namespace {

TEST(OwnAllocator, GlibcsHeapIsLeftAlone) {
  EXPECT_FALSE(freed_heap::glibc_allocates());
  std::vector<std::thread> threads;
  for (int n = 0; n < 8; ++n) threads.emplace_back([] { freed_heap::give_back(); });
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
