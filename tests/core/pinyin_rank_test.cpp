// Char and text ranks, the rare-reading class and the list orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "pinyin.h"
#include "pinyin_fixture.h"

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The listed characters in their order: a character's rank is its byte offset in the text, so a
// changed, dropped or moved character would move every rank after it.
TEST(Rank, CommonTextIsExactlyTheListedCharacters) {
  const std::u32string listed =
      U"的一是不了在人有我他这个们中来上大为和国地到以说时要就出会可也你对生能而子那得于"
      U"着下自之年过发后作里用道行所然家种事成方多经么去法学如都同现当没动面起看定天分还"
      U"进好小部其些主样理心她本前开但因只从想日者意无力待明已又很更最太再才却且并或与及"
      U"向由被让使将把等则二三四五六七八九十百千万亿零两谁哪怎什几每各别吧吗呢啊呀哦爱恨"
      U"喜欢哭笑话见记忘白楚帮活高低快慢新旧坏少早晚真假错美丑胖瘦男女老左右旁边外东西南"
      U"北书笔纸字画歌舞花草树木山水火土石空风雨雪云星月阳光春夏秋冬晨午夜";
  ASSERT_EQ(listed.size(), 233u);
  EXPECT_EQ(pinyin::kCommonChars.size(), 699u);
  std::u32string common;
  pinyin::for_each_char(pinyin::kCommonChars, [&](char32_t c) { common.push_back(c); });
  EXPECT_TRUE(common == listed) << "kCommonChars differs from the listed characters";
}

TEST(Rank, CharRankBands) {
  // Phrase counts: 丙 2, 己 3 (largest), 辛 1. Corpus weights: 甲 100 (largest), 乙 40, 戊 0,
  // and 50 for 的, 一 and 夜, which rank by their place in the common text regardless.
  const auto in = pinyin::rank_inputs(Fixture()
                                          .phrase("丙己", {"bi3ng", "ji3"})
                                          .phrase("己己", {"ji3", "ji3"})
                                          .phrase("丙辛", {"bi3ng", "xi1n"})
                                          .freq("甲", 100)
                                          .freq("乙丁", 40)
                                          .freq("戊", 0)
                                          .freq("的一夜", 50)
                                          .record);
  EXPECT_EQ(in.largest_count, 3u);
  EXPECT_EQ(in.largest_weight, 100u);
  struct Case {
    const char* ch;
    std::int64_t want;
  };
  const Case cases[] = {
      {"的", 0},    {"一", 3},    {"夜", 696},  {"甲", 4096},  // largest weight
      {"乙", 4156},                                            // 4096 + 100 - 40
      {"戊", 4196},  // weight 0 still ranks by weight, level with the top phrase-only character
      {"己", 4196},  // largest phrase count
      {"丙", 4197}, {"辛", 4198}, {"庚", 4199},  // in neither map: after every phrase-only
                                                 // character
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(pinyin::char_rank(utf8::decode(c.ch, pos), in), c.want) << c.ch;
  }
  EXPECT_EQ(pinyin::text_rank("甲乙", in), 4096 + 4156);
  EXPECT_EQ(pinyin::text_rank("", in), 0);
  EXPECT_EQ(pinyin::char_rank(U'庚', pinyin::RankInputs{}), 4096);
}

TEST(Rank, CorpusWeightSaturatesInsteadOfWrapping) {
  // 甲 carries 6e9 in total; wrapped at 2^32 it would weigh 1.7e9 and rank after 丁.
  const auto in = pinyin::rank_inputs(Fixture()
                                          .freq("甲乙", 3'000'000'000u)
                                          .freq("甲丙", 3'000'000'000u)
                                          .freq("丁", 2'000'000'000u)
                                          .record);
  EXPECT_EQ(in.weight_of(U'甲'), std::numeric_limits<std::uint32_t>::max());
  EXPECT_LT(pinyin::char_rank(U'甲', in), pinyin::char_rank(U'丁', in));
}

TEST(Rank, TextRankFromSaturates) {
  const auto ranks = pinyin::CharRanks::build({{U'甲', 10}});
  EXPECT_EQ(pinyin::text_rank_from(ranks, ""), 0);
  EXPECT_EQ(pinyin::text_rank_from(ranks, "甲乙"), 10 + pinyin::kUnknownCharRank);
  EXPECT_EQ(pinyin::text_rank_from({}, "乙乙乙乙"), 9'223'372'036'854'775'804);
  EXPECT_EQ(pinyin::text_rank_from({}, "乙乙乙乙乙"), kMax);
  EXPECT_EQ(pinyin::saturating_add(kMax, 1), kMax);
  EXPECT_EQ(pinyin::saturating_add(-kMax, -2), std::numeric_limits<std::int64_t>::min());
}

TEST(Rank, ListOrderKeys) {
  // Entries listed in the order they must come out; the input is reversed.
  struct Entry {
    std::string word;
    pinyin::ListRank rank;
  };
  const std::vector<Entry> want = {
      {"甲", {false, true, 9, 900}},  // frequency beats text rank
      {"乙", {false, true, 5, 1}},
      {"丙", {false, false, 0, 1}},  // no frequency after any frequency
      {"z", {false, false, 0, 2}},
      {"ab", {false, false, 0, 2}},  // longer after shorter at equal rank
      {"b\xC3\xA9", {false, false, 0, 2}},
      {"\xC3\xA9x", {false, false, 0, 2}},  // bytes compare unsigned: 0xC3 after 'b'
      {"丁", {true, true, 99, 0}},          // rare readings last whatever else they have
  };
  std::vector<std::string> list;
  std::vector<pinyin::ListRank> ranks;
  for (auto it = want.rbegin(); it != want.rend(); ++it) {
    list.push_back(it->word);
    ranks.push_back(it->rank);
  }
  pinyin::sort_by_list_rank(list, ranks);
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(list[i], want[i].word) << i;
}

TEST(Rank, SyllableOrder) {
  std::vector<std::string> syllables = {"ba", "an", "zhang", "zhuang"};
  std::sort(syllables.begin(), syllables.end(), pinyin::syllable_before);
  EXPECT_EQ(syllables, (std::vector<std::string>{"zhuang", "zhang", "an", "ba"}));
}

// 行 is read hang in four phrases, 长 chang in five.
Fixture reading_fixture() {
  Fixture f;
  f.ch("行", {"xi2ng", "ha2ng"}).ch("杭", {"ha2ng"}).ch("航", {"ha2ng"}).ch("夯", {"ha1ng"});
  f.ch("长", {"zha3ng", "cha2ng"}).ch("州", {"zho1u"});
  for (const char* w : {"银行", "商行"}) f.phrase(w, {"yi2n", "ha2ng"});
  for (const char* w : {"行业", "行列"}) f.phrase(w, {"ha2ng", "ye4"});
  for (const char* w : {"长城", "长江", "长度", "长久", "长期"}) f.phrase(w, {"cha2ng", "a"});
  f.phrase("杭州", {"ha2ng", "zho1u"}).phrase("乂乂乂乂乂", {"yi4", "yi4", "yi4", "yi4", "yi4"});
  return f;
}

TEST(Rank, RareReading) {
  const auto engine = pinyin::PinyinEngine::build(reading_fixture().record);
  struct Case {
    const char* entry;
    const char* key;
    bool want;
  };
  const Case cases[] = {
      {"", "hang", false},    {"银行", "yinhang", false}, {"杭", "hang", false},  // default reading
      {"行", "xing", false},                                                      // default reading
      {"行", "hang", true},    // four phrases read it so
      {"长", "chang", false},  // five phrases
      {"长", "zhang", false},  // default, though no phrase reads it so
      {"州", "chang", true},   // never read so
      {"乂", "yi", false},     // no character entry, five phrase characters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine.rare_reading(c.entry, c.key), c.want) << c.entry << " " << c.key;
  }
}

TEST(Rank, MainListOrderUnderAKey) {
  auto fixture = reading_fixture();
  fixture.freq("航", 10);
  const auto engine = pinyin::PinyinEngine::build(fixture.record);
  // 航 has a frequency; 杭 is used in a phrase and 夯 in none; 行 is common but rare here.
  EXPECT_EQ(engine.list_of(pinyin::IndexName::main, "hang")->to_vector(),
            (std::vector<std::string>{"航", "杭", "夯", "行"}));
  EXPECT_EQ(engine.list_of(pinyin::IndexName::main, "xing")->front(), "行");
}

}  // namespace
