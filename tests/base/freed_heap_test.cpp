// Freed heap goes back to the system only through glibc's allocator, and only where that is the
// allocator in use: under AddressSanitizer (this program in the sanitizer build) it is not.
#include "freed_heap.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerAllocates = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizerAllocates = true;
#else
constexpr bool kSanitizerAllocates = false;
#endif
#else
constexpr bool kSanitizerAllocates = false;
#endif

TEST(FreedHeap, GlibcIsAskedOnlyWhereItServesMalloc) {
#if defined(__GLIBC__)
  EXPECT_EQ(freed_heap::glibc_allocates(), !kSanitizerAllocates);
#else
  EXPECT_FALSE(freed_heap::glibc_allocates());
#endif
}

// Engine builds on several threads each give their heap back when they end.
TEST(FreedHeap, ThreadsGiveBackAtOnce) {
  std::vector<std::thread> threads;
  for (int n = 0; n < 8; ++n) {
    threads.emplace_back([] {
      std::vector<std::vector<char>> blocks(64, std::vector<char>(64 * 1024, 'x'));
      blocks.clear();
      freed_heap::give_back();
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
