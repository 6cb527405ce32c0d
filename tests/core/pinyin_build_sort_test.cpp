// The build's sorts give what std::sort gives: texts whose first eight bytes tie, prefixes,
// bytes above 0x7F and NUL; numbers over every digit of the radix sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pinyin_build_sort.h"

namespace {

TEST(BuildSort, TextsInByteOrder) {
  using namespace std::string_literals;
  const std::vector<std::string> words = {
      "zhongguoren",  "zhongguo", "zhongguorem", "zhongguor", "a",        "",  "zhongguo"s + '\0',
      "\xE4\xBD\xA0", "ab",       "a\x7F",       "a\x80",     "zhongguo", "b", "zhongguorenmin"};
  const std::vector<std::string_view> texts(words.begin(), words.end());
  std::vector<std::uint32_t> ids;
  for (std::uint32_t id = 0; id < texts.size(); ++id) ids.push_back(id);
  std::vector<std::uint32_t> expected = ids;
  std::stable_sort(expected.begin(), expected.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return texts[a] < texts[b]; });
  pinyin::sort_by_bytes(ids, texts);
  std::vector<std::string_view> sorted, expected_texts;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    sorted.push_back(texts[ids[i]]);
    expected_texts.push_back(texts[expected[i]]);
  }
  EXPECT_EQ(sorted, expected_texts);
}

TEST(BuildSort, NumbersAscending) {
  const std::vector<std::vector<std::uint64_t>> cases = {
      {},
      {0, 0, 0},
      {5, 3, 9, 3, 0, 1},
      {UINT64_MAX, 0, std::uint64_t{1} << 63, (std::uint64_t{7} << 40) | 3, 1u << 11, 2047, 2048},
  };
  for (std::vector<std::uint64_t> values : cases) {
    std::vector<std::uint64_t> expected = values;
    std::sort(expected.begin(), expected.end());
    pinyin::radix_sort(values);
    EXPECT_EQ(values, expected);
  }
  // Many numbers of two packed fields, as the short indexes sort them.
  std::vector<std::uint64_t> values;
  std::uint64_t x = 12345;
  for (int i = 0; i < 5000; ++i) {
    x = x * 6364136223846793005u + 1442695040888963407u;
    values.push_back(((x >> 40) % 700) << 20 | ((x >> 8) % 300000));
  }
  std::vector<std::uint64_t> expected = values;
  std::sort(expected.begin(), expected.end());
  pinyin::radix_sort(values);
  EXPECT_EQ(values, expected);
}

}  // namespace
