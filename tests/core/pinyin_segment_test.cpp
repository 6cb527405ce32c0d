// Splits of toneless keys: which splits come back and in which order.
#include <gtest/gtest.h>

#include "pinyin.h"

namespace {

// Each split written with spaces between its syllables.
std::vector<std::string> splits(std::string_view key, const pinyin::SyllableTable& table) {
  std::vector<std::string> out;
  for (const auto& split : pinyin::segment_syllables(key, table)) {
    std::string text;
    for (std::string_view s : split) text += (text.empty() ? "" : " ") + std::string(s);
    out.push_back(text);
  }
  return out;
}

TEST(Segment, SplitsInArrivalOrder) {
  const auto table =
      pinyin::build_syllable_index({"fang", "xian", "fan", "gan", "xia", "an", "xi", "ni", "hao"});
  struct Case {
    const char* key;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"", {""}},
      {"xian", {"xian", "xi an"}},
      // The split that reaches the end first leads, not the greedy one.
      {"fangan", {"fan gan", "fang an"}},
      {"nihao", {"ni hao"}},
      // Only the first two splits of a position are extended and a position reached again
      // takes one more: "xi an xi an" is never formed.
      {"xianxian", {"xian xian", "xi an xian", "xian xi an"}},
      // Position 8 holds three splits; only the first two reach the end.
      {"xianxianxian", {"xian xian xian", "xi an xian xian", "xian xian xi an"}},
      {"xq", {}},          // no syllable after x
      {"xianq", {}},       // tail that no syllable matches
      {"qian", {}},        // first letter begins no syllable
      {"xi\xC3\xA9", {}},  // not ASCII
      {"XIAN", {}},        // upper case is no syllable
  };
  for (const auto& c : cases) EXPECT_EQ(splits(c.key, table), c.want) << c.key;
}

TEST(Segment, ViewsPointIntoTheTable) {
  const auto table = pinyin::build_syllable_index({"ni", "hao"});
  std::string key = "nihao";
  const auto result = pinyin::segment_syllables(key, table);
  key.assign("xxxxx");  // the key may go away; the splits still read ni and hao
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0][0], "ni");
  EXPECT_EQ(result[0][1], "hao");
}

}  // namespace
