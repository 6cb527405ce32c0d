// Whole sentences planned over the shipped coredata/ (dictionary, word frequencies and bigram
// followers, as a host loads them): everyday sentences typed without a break come out right.
// Skips when coredata/ is absent.
#include <gtest/gtest.h>

#include "core/shipped_session.h"
#include "planner.h"

namespace {

TEST(PlannerData, EverydaySentences) {
  const ime::Ime* session = shipped_session();
  if (session == nullptr) GTEST_SKIP() << "no coredata/";
  const struct {
    const char* key;
    const char* expected;
  } cases[] = {
      {"woshizhongguoren", "我是中国人"},
      {"womenqugongyuanwanba", "我们去公园玩吧"},
      {"tazaizheduanshijiannei", "他在这段时间内"},
  };
  for (const auto& c : cases) {
    const auto plan = session->plan_lattice(c.key);
    ASSERT_TRUE(plan) << c.key;
    EXPECT_EQ(ime::plan_text(*plan), c.expected) << c.key;
  }
}

}  // namespace
