// The memory a split of a very long key takes: a learned word of thousands of characters is
// segmented when the user words load, so the working memory must grow with the key, not with
// its square. This program counts every heap allocation (the global operator new below), so it
// holds no other test.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "pinyin.h"

namespace {

std::atomic<std::size_t> in_use{0};
std::atomic<std::size_t> peak{0};

void note_allocated(void* p) {
  const std::size_t now = in_use += malloc_usable_size(p);
  for (std::size_t seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
  }
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  note_allocated(p);
  return p;
}
// g++ takes a replaced operator delete that frees what the replaced operator new took from
// malloc for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  in_use -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

TEST(SegmentMemory, LongKeyNeedsMemoryLinearInItsLength) {
  const auto table = pinyin::build_syllable_index({"xian", "xia", "xi", "an"});
  std::string key;
  for (int i = 0; i < 1000; ++i) key += "xian";  // two ways to split at every syllable

  const std::size_t before = in_use;
  peak = before;
  const auto splits = pinyin::segment_syllables(key, table);
  const std::size_t working = peak - before;

  // The three splits of "xianxianxian" (see the segmentation tests), extended to 1,000 syllables.
  ASSERT_EQ(splits.size(), 3u);
  EXPECT_EQ(splits[0].size(), 1000u);
  EXPECT_EQ(splits[1].front(), "xi");
  EXPECT_EQ(splits[2].back(), "an");
  // Some 60 bytes per key byte, plus the three splits themselves (3 x 1,000 views). Full copies
  // of every partial split take over 100 MB here.
  EXPECT_LT(working, 1'000'000u);
}

}  // namespace
