// Pinyin queries on small inline records: prefix search, exact words in two groups with the
// completions of longer keys, abbreviation and mixed keys, and the prefix tiers of long keys.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <memory>

#include "pinyin.h"
#include "pinyin_fixture.h"

namespace {

using Words = std::vector<std::string>;
using pinyin::Completion;
using pinyin::IndexName;
using pinyin::kNoLengthBound;
using pinyin::kNoSplit;
using pinyin::PinyinEngine;
using pinyin::PrefixResult;

const PinyinEngine& engine() {
  static const PinyinEngine e = [] {
    Fixture f;
    f.ch("中", {"zho1ng"}).ch("众", {"zho4ng"}).ch("国", {"guo2"}).ch("古", {"gu3"});
    f.ch("人", {"re2n"}).ch("反", {"fa3n"}).ch("饭", {"fa4n"}).ch("凡", {"fa2n"});
    f.ch("方", {"fa1ng"}).ch("房", {"fa2ng"}).ch("感", {"ga3n"}).ch("案", {"a4n"});
    f.phrase("中国", {"zho1ng", "guo2"}).phrase("中古", {"zho1ng", "gu3"});
    f.phrase("中国人", {"zho1ng", "guo2", "re2n"}).phrase("众人", {"zho4ng", "re2n"});
    f.phrase("反感", {"fa3n", "ga3n"});
    f.record.word_pack["反感"] = "moods";
    f.freq("中国", 7);
    return PinyinEngine::build(f.record);
  }();
  return e;
}

// Writes a list as a build could leave it (repeats included) and keeps the key index in step.
void set_list(PinyinEngine& e, IndexName which, const std::string& key, Words words) {
  pinyin::WordIndexes built;
  for (IndexName name : {IndexName::main, IndexName::abbrev, IndexName::mixed}) {
    built.named(name) = e.index_copy(name);
  }
  built.named(which)[key] = std::move(words);
  e.set_built_indexes(built);
}

TEST(Query, PrefixSearch) {
  PinyinEngine e = engine();
  e.own_tables().phrase_keys.insert("zhongguor");  // a known prefix without a list
  set_list(e, IndexName::main, "gu", {});          // a syllable with an empty list
  set_list(e, IndexName::main, "fan", {"反", "反", "饭", "凡"});
  const Words zhong = e.list_of(IndexName::main, "zhong")->to_vector();  // 中 and 众
  const struct {
    const char* key;
    std::size_t limit;
    bool whole;
    std::size_t max_length;
    std::optional<PrefixResult> want;
  } cases[] = {
      {"z", 8, false, kNoLengthBound, std::nullopt},
      {"", 8, true, kNoLengthBound, std::nullopt},
      {"zhong", 8, true, kNoLengthBound, PrefixResult{zhong, 5}},
      {"zhong", 8, false, kNoLengthBound, std::nullopt},  // no known proper prefix
      {"zhongguorx", 8, false, kNoLengthBound, PrefixResult{{"中国"}, 8}},
      {"zhongguox", 8, false, 7, PrefixResult{{"中古"}, 7}},
      {"gux", 8, false, kNoLengthBound, std::nullopt},
      {"fanx", 2, false, kNoLengthBound, PrefixResult{{"反", "饭"}, 3}},  // distinct words
      {"fanx", 0, false, kNoLengthBound, PrefixResult{{}, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(e.prefix_search(c.key, c.limit, c.whole, c.max_length), c.want)
        << c.key << " " << c.limit << " " << c.whole << " " << c.max_length;
  }
}

// A composition of thousands of letters: only prefixes up to the longest main key can have
// words, so no longer one is built and looked up. The key's second page cannot be read, and a
// read there ends the test program.
TEST(Query, PrefixSearchReadsNoFurtherThanTheLongestKey) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* pages =
      ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  char* bytes = static_cast<char*>(pages);
  std::memset(bytes, 'x', page);
  std::memcpy(bytes, "zhongguoren", 11);
  ASSERT_EQ(::mprotect(bytes + page, page, PROT_NONE), 0);
  const std::string_view key(bytes, 2 * page);
  EXPECT_EQ(engine().prefix_search(key, 8, false), (PrefixResult{{"中国人"}, 11}));
  EXPECT_EQ(engine().prefix_search(key, 8, true, 9), (PrefixResult{{"中国"}, 8}));
  ::munmap(pages, 2 * page);
}

TEST(Query, ExactWordsGroupedAndCut) {
  PinyinEngine e = engine();
  const Words eight = {"甲甲", "乙乙", "丙丙", "丁丁", "戊戊", "己己", "庚庚", "辛辛"};
  Words shi = eight;
  shi.push_back("是");
  set_list(e, IndexName::main, "shi", shi);
  set_list(e, IndexName::main, "ma", {"甲甲", "乙乙", "甲甲", "中国", "吗"});
  const struct {
    const char* key;
    std::size_t limit;
    Words want;
  } cases[] = {
      {"shi", 4, Words(eight.begin(), eight.begin() + 4)},  // 是 is ninth: past 2 x 4
      {"shi", 8, {"是", "甲甲", "乙乙", "丙丙", "丁丁", "戊戊", "己己", "庚庚"}},
      {"ma", 512, {"中国", "吗", "甲甲", "乙乙"}},  // a dictionary word, a character first
      {"ma", 1, {"甲甲"}},                          // gathering stops at 2 words, before 中国
      {"ma", 0, {}},
      {"ma", std::numeric_limits<std::size_t>::max(), {"中国", "吗", "甲甲", "乙乙"}},  // 2 x limit
      {"mb", 8, {}},
      {"", 8, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(e.query_exact(c.key, c.limit), c.want) << c.key << " " << c.limit;
    EXPECT_EQ(e.query_grouped(c.key, c.limit).exact, c.want) << c.key << " " << c.limit;
  }
  e.set_user_promoted({"乙乙"});
  EXPECT_EQ(e.query_exact("ma", 512), (Words{"乙乙", "中国", "吗", "甲甲"}));
}

TEST(Query, CompletionsShorterKeysFirst) {
  PinyinEngine e = engine();
  e.put_first(IndexName::main, "zhongguoren", "中国");  // also completes "zhongguo"
  const struct {
    const char* key;
    std::size_t limit;
    std::vector<Completion> want;
  } cases[] = {
      // zhonggu, zhongguo, zhongren (8 bytes) before zhongguoren (11); 中国 once, from zhongguo.
      {"zhong", 8, {{"中古", 1}, {"中国", 1}, {"众人", 1}, {"中国人", 2}}},
      {"zhong", 1, {{"中古", 1}}},
      // A syllable begun is counted whole, as the one the word finishes: gu, guo, guo ren.
      {"zhongg", 8, {{"中古", 0}, {"中国", 0}, {"中国人", 1}}},
      {"zh", 8, {{"中", 0}, {"众", 0}, {"中古", 1}, {"中国", 1}, {"众人", 1}, {"中国人", 2}}},
      {"zhongguoren", 8, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(e.query_grouped(c.key, c.limit).completions, c.want) << c.key << " " << c.limit;
  }
  // No list of its own: the exact words are empty, the completions are not.
  EXPECT_TRUE(e.query_grouped("zhongg", 8).exact.empty());
}

// Abbreviation and mixed lists written in a known order on an otherwise empty engine.
PinyinEngine short_keys() {
  PinyinEngine e = PinyinEngine::build({});
  set_list(e, IndexName::abbrev, "zg", {"中国", "中古"});
  set_list(e, IndexName::abbrev, "zgr", {"中国人", "中国"});
  set_list(e, IndexName::abbrev, "zgx", {"甲"});
  set_list(e, IndexName::abbrev, "zgxxxxxxxxxxx", {"丙"});  // 13 bytes
  set_list(e, IndexName::mixed, "zg", {"乙"});
  set_list(e, IndexName::mixed, "zgu", {"中国", "中古", "中国"});
  set_list(e, IndexName::mixed, "zgr", {"中国", "中华"});
  set_list(e, IndexName::mixed, "zgxxxxxxxxxx", {"丁"});  // 12 bytes
  return e;
}

TEST(Query, AbbreviationMixedAndShort) {
  const PinyinEngine e = short_keys();
  const struct {
    const char* what;
    Words got;
    Words want;
  } cases[] = {
      {"abbrev z", e.query_abbrev("z", 8), {}},
      {"abbrev zg 1", e.query_abbrev("zg", 1), {"中国"}},
      {"abbrev zg 8", e.query_abbrev("zg", 8), {"中国", "中古", "中国人", "甲", "丙"}},
      {"abbrev zgr", e.query_abbrev("zgr", 8), {"中国人", "中国"}},
      {"abbrev zh", e.query_abbrev("zh", 8), {}},
      {"mixed zg", e.query_mixed("zg", 8), {}},  // two bytes
      {"mixed zgu", e.query_mixed("zgu", 8), {"中国", "中古", "中国"}},
      {"mixed zgu 2", e.query_mixed("zgu", 2), {"中国", "中古"}},
      {"short zgu", e.query_short("zgu", 8), {"中国", "中古"}},
      {"short zgr", e.query_short("zgr", 8), {"中国人", "中国", "中华"}},
      {"short zgr 2", e.query_short("zgr", 2), {"中国人", "中国"}},
      {"short zg 3", e.query_short("zg", 3), {"中国", "中古", "中国人"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Query, ShortPrefix) {
  const PinyinEngine e = short_keys();
  const struct {
    const char* key;
    std::size_t limit;
    std::optional<PrefixResult> want;
  } cases[] = {
      // 20 letters: 12 bytes down, so the 13-byte abbreviation key is never tried.
      {"zgxxxxxxxxxxxxxxxxxx", 8, PrefixResult{{"丁"}, 12}},
      {"zgr", 1, PrefixResult{{"中国人"}, 3}},  // abbreviation before mixed
      {"zgq", 8, PrefixResult{{"中国", "中古"}, 2}},
      {"zgu", 8, PrefixResult{{"中国", "中古", "中国"}, 3}},
      {"z", 8, std::nullopt},
      {"qq", 8, std::nullopt},
      {"zg\xC3\xA4", 8, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(e.short_prefix(c.key, c.limit), c.want) << c.key;
}

TEST(Query, PrefixTiers) {
  const PinyinEngine& e = engine();
  const Words fan = e.list_of(IndexName::main, "fan")->to_vector();
  const Words fang = e.list_of(IndexName::main, "fang")->to_vector();
  const Words zhong = e.list_of(IndexName::main, "zhong")->to_vector();
  ASSERT_EQ(fan.size(), 3u);
  ASSERT_EQ(fang.size(), 2u);
  const struct {
    const char* key;
    std::size_t limit;
    std::vector<PrefixResult> want;
  } cases[] = {
      // 反感 reads fan gan: the "fan" tier moves ahead of the greedy "fang", both whole lists.
      {"fangan", 1, {{fan, 3}, {fang, 4}}},
      // Two phrase prefixes, then the syllable cut appended.
      {"zhongguoren", 8, {{{"中国"}, 8}, {{"中古"}, 7}, {zhong, 5}}},
      {"zhong", 8, {}},  // never the whole key
      {"z", 8, {}},
      {"zh\xC3\xB6ng", 8, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(e.prefix_tiers(c.key, c.limit), c.want) << c.key;
}

TEST(Query, KeyLengthIndex) {
  pinyin::KeyLengthIndex keys;
  for (const char* key : {"zhongguo", "zhong", "zhongren", "zhonggu", "zhongguo", "zi", ""}) {
    keys.insert(key);
  }
  const struct {
    const char* prefix;
    Words want;
  } cases[] = {
      {"zhong", {"zhonggu", "zhongguo", "zhongren"}},
      {"z", {"zi", "zhong", "zhonggu", "zhongguo", "zhongren"}},
      {"", {"zi", "zhong", "zhonggu", "zhongguo", "zhongren"}},
      {"zhongren", {}},
      {"a", {}},
  };
  for (const auto& c : cases) {
    Words got;
    keys.for_each_longer(c.prefix, [&](std::string_view key) {
      got.emplace_back(key);
      return true;
    });
    EXPECT_EQ(got, c.want) << c.prefix;
    EXPECT_EQ(keys.count_longer(c.prefix), c.want.size()) << c.prefix;
  }
}

// 2,210 keys begin with "q", more than one walk of the map range is worth; 170 begin with "qa".
// Both ways of finding the longer keys give the same order, over built and learned keys alike.
TEST(Query, CompletionsOfLargeAndSmallKeyRanges) {
  PinyinEngine e = PinyinEngine::build({});
  std::vector<std::string> all;
  for (char a = 'a'; a <= 'm'; ++a) {
    all.push_back(std::string("q") + a);
    for (char b = 'a'; b <= 'm'; ++b) {
      for (char c = 'a'; c <= 'm'; ++c) all.push_back(std::string("q") + a + b + c);
    }
  }
  // Every other key is built and the rest learned: both walks merge the two in one order.
  pinyin::WordIndexes built;
  for (std::size_t i = 0; i < all.size(); i += 2) built.main[all[i]] = {all[i]};
  e.set_built_indexes(built);
  for (std::size_t i = 1; i < all.size(); i += 2) e.put_first(IndexName::main, all[i], all[i]);
  std::stable_sort(all.begin(), all.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  for (const std::string prefix : {"q", "qa"}) {
    std::vector<Completion> want;
    for (const std::string& key : all) {
      if (key.size() > prefix.size() && key.starts_with(prefix) && want.size() < 20) {
        want.push_back({key, kNoSplit});
      }
    }
    EXPECT_EQ(e.query_grouped(prefix, 20).completions, want) << prefix;
  }
}

TEST(Query, WordFacts) {
  PinyinEngine e = engine();
  e.set_user_promoted({"甲乙"});
  EXPECT_TRUE(e.is_real_word("中国") && e.is_real_word("甲乙"));
  EXPECT_FALSE(e.is_real_word("中") || e.is_real_word("乙甲"));
  EXPECT_TRUE(e.is_phrase_key("zhongguo"));
  EXPECT_FALSE(e.is_phrase_key("zhong"));
  EXPECT_EQ(e.corpus_freq_of("中国"), 7u);
  EXPECT_EQ(e.corpus_freq_of("中古"), 0u);
  EXPECT_EQ(e.pack_of("反感"), "moods");
  EXPECT_EQ(e.pack_of("中国"), std::nullopt);
}

}  // namespace
