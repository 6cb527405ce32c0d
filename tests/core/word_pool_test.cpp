// The word pool and the flat index under the pinyin tables: ids stay put while the pool grows,
// and lookups and prefix positions agree with a sorted map.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pinyin_flat_index.h"
#include "word_pool.h"

namespace {

TEST(WordPool, IdsStayPutAcrossGrowth) {
  word_pool::WordPool pool;
  EXPECT_EQ(pool.find(""), std::nullopt);
  std::vector<std::string> words = {"", "中", "中国", "x"};
  for (int i = 0; i < 5000; ++i) words.push_back("w" + std::to_string(i));
  for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(pool.add(words[i]), i);
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(pool.add(words[i]), i);  // a held word is not added twice
    EXPECT_EQ(pool.find(words[i]), i);
    EXPECT_EQ(pool.word(static_cast<std::uint32_t>(i)), words[i]);
  }
  EXPECT_EQ(pool.size(), words.size());
  EXPECT_EQ(pool.find("中国人"), std::nullopt);
}

// Words appended unchecked and indexed at once are found as added ones are, across every
// region of the table; a word appended twice fails the indexing and leaves nothing findable.
TEST(WordPool, AppendedWordsIndexedAtOnce) {
  word_pool::WordPool pool;
  std::vector<std::string> words = {"", "中", "中国"};
  for (int i = 0; i < 20000; ++i) words.push_back("w" + std::to_string(i));
  for (const std::string& w : words) pool.append(w);
  ASSERT_TRUE(pool.index_appended());
  for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(pool.find(words[i]), i) << words[i];
  EXPECT_EQ(pool.find("中国人"), std::nullopt);
  EXPECT_EQ(pool.add("中国人"), words.size());
  EXPECT_EQ(pool.add("中国"), 2u);

  pool.append("w7");
  EXPECT_FALSE(pool.index_appended());
  EXPECT_EQ(pool.find("中"), std::nullopt);
}

TEST(FlatIndex, FindsKeysAndPrefixPositionsAsAMapDoes) {
  word_pool::WordPool pool;
  const std::map<std::string, std::vector<std::string>> lists = {
      {"a", {"啊"}}, {"ai", {"爱", "哀"}}, {"an", {}}, {"ba", {"八", "爸", "八"}}, {"bai", {"白"}}};
  pinyin::FlatIndex index;
  for (const auto& [key, words] : lists) {
    std::vector<std::uint32_t> ids;
    for (const std::string& w : words) ids.push_back(pool.add(w));
    index.append(key, ids);
  }
  ASSERT_EQ(index.size(), lists.size());
  for (const auto& [key, words] : lists) {
    const auto at = index.find(key);
    ASSERT_TRUE(at.has_value()) << key;
    EXPECT_EQ(index.list(*at, pool).to_vector(), words);
  }
  for (const char* probe : {"", "a", "aj", "b", "bai", "c"}) {
    const auto want =
        static_cast<std::size_t>(std::distance(lists.begin(), lists.lower_bound(probe)));
    EXPECT_EQ(index.lower_bound(probe), want) << probe;
    EXPECT_FALSE(index.find(std::string(probe) + "z").has_value());
  }
}

}  // namespace
