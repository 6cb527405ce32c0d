// The count-limited cache: a full cache drops its least recently used entry.
#include "cache.h"

#include <gtest/gtest.h>

namespace {

TEST(Cache, DropsTheLeastRecentlyUsedEntryWhenFull) {
  plat::Cache<int> cache(2);
  cache.set("a", 1);
  cache.set("b", 2);
  EXPECT_EQ(cache.get("a"), 1);  // "b" is now the older one
  cache.set("c", 3);
  EXPECT_EQ(cache.get("b"), std::nullopt);
  cache.set("a", 10);  // a stored key is replaced, not added
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.get("a"), 10);
  EXPECT_EQ(cache.get("c"), 3);
  EXPECT_EQ(cache.get(""), std::nullopt);
}

}  // namespace
