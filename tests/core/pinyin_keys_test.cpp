// Syllable measures and key variants on a small inline record: syllables, canonical keys,
// fuzzy-sound and typo keys, the first syllable of a key and the cuts taken from its front.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "pinyin.h"
#include "pinyin_fixture.h"

namespace {

using Words = std::vector<std::string>;
using pinyin::kNoSplit;
using pinyin::PinyinEngine;

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// zhan, zan, zhang, zang and friends for the sound rules; lve without a "lue" syllable for the
// u/v rule; 企鹅 read qi e so that "qie" lists a phrase before its character.
const PinyinEngine& engine() {
  static const PinyinEngine e = [] {
    Fixture f;
    f.ch("站", {"zha4n"}).ch("赞", {"za4n"}).ch("张", {"zha1ng"}).ch("脏", {"za1ng"});
    f.ch("中", {"zho1ng"}).ch("国", {"guo2"}).ch("八", {"ba1"}).ch("爸", {"ba4"});
    f.ch("路", {"lu4"}).ch("略", {"lve4"}).ch("绿", {"lv4"}).ch("啊", {"a1"});
    f.ch("且", {"qie3"}).ch("企", {"qi3"}).ch("鹅", {"e2"}).ch("方", {"fa1ng"});
    f.ch("反", {"fa3n"}).ch("感", {"ga3n"}).ch("案", {"a4n"});
    f.phrase("中国", {"zho1ng", "guo2"}).phrase("爸爸", {"ba4", "ba5"});
    f.phrase("企鹅", {"qi3", "e2"}).freq("企鹅", 100).phrase("赞站", {"za4n", "zha4n"});
    f.phrase("反感", {"fa3n", "ga3n"});
    const Words zhang5 = {"zha1ng", "zha1ng", "zha1ng", "zha1ng", "zha1ng"};
    const Words zang_zhang4 = {"za1ng", "zha1ng", "zha1ng", "zha1ng", "zha1ng"};
    f.phrase("张张张张张", zhang5).phrase("脏张张张张", zang_zhang4);  // keys of 25 and 24 bytes
    return PinyinEngine::build(f.record);
  }();
  return e;
}

TEST(Keys, IsSyllable) {
  const struct {
    const char* text;
    bool want;
  } cases[] = {{"zhong", true}, {"lve", true}, {"lue", true}, {"a", false},       {"e", false},
               {"o", false},    {"", false},   {"zh", false}, {"zhongguo", false}};
  for (const auto& c : cases) EXPECT_EQ(engine().is_syllable(c.text), c.want) << c.text;
}

TEST(Keys, CanonicalKey) {
  ASSERT_EQ(engine().tables->uv_rules,
            (std::vector<std::pair<std::string, std::string>>{{"lue", "lve"}}));
  const struct {
    const char* key;
    const char* want;
  } cases[] = {{"lue", "lve"}, {"lve", "lve"}, {"luelue", "lvelve"}, {"lu", "lu"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(engine().canonical_key(c.key), c.want) << c.key;
}

TEST(Keys, FuzzyKeys) {
  const struct {
    const char* key;
    std::size_t limit;
    Words want;
  } cases[] = {
      {"zhan", 8, {"zan", "zhang"}},  // "zhhan" is no syllable
      {"zhan", 1, {"zan"}},
      {"zan", 8, {"zhan", "zang"}},  // one rule per syllable: never "zhang"
      {"zhan", 0, {}},
      {"guo", 8, {}},                // no rule applies
      {"zhanzhan", 8, {"zanzhan"}},  // the only two-syllable key
      {"zhanzhan", 1, {}},           // "zanzhan" was cut after the first syllable
      {"zhongq", 8, {}},             // does not split
      {"zangzhangzhangzhangzhang", kNoLimit, {"zhangzhangzhangzhangzhang"}},  // 24 bytes
      {"zhangzhangzhangzhangzhang", kNoLimit, {}},  // 25 bytes, though 脏张张张张 is a key
      {"zh\xC3\xA4n", 8, {}},
      {"", 8, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine().fuzzy_keys(c.key, c.limit), c.want) << c.key << " " << c.limit;
  }
  EXPECT_EQ(engine().fuzzy_keys("zhan", kNoLimit), (Words{"zan", "zhang"}));  // limit + 1 stays
}

TEST(Keys, TypoKeys) {
  const struct {
    const char* key;
    Words want;
  } cases[] = {
      {"zhongugo", {"zhongguo"}},  // swap in the tail "ugo"
      {"baa", {"ba", "baba"}},     // deletion first, then inserting b before the a
      {"zhongguo", {}},            // splits whole
      {"zhongqqqqqqq", {}},        // a tail of 7 letters
      {"zhongguozhongguozhongugo", {"zhongguozhongguozhongguo"}},  // 24 bytes
      {"zhongguozhongguozhongguog", {}},  // 25 bytes, though deleting the g gives a key
      {"b\xC3\xA4", {}},
      {"", {}},
  };
  Fixture f;
  f.ch("中", {"zho1ng"}).ch("国", {"guo2"});
  f.phrase("中国中国中国", {"zho1ng", "guo2", "zho1ng", "guo2", "zho1ng", "guo2"});
  const PinyinEngine long_keys = PinyinEngine::build(f.record);
  for (const auto& c : cases) {
    const auto& e = std::string(c.key).size() >= 24 ? long_keys : engine();
    EXPECT_EQ(e.typo_keys(c.key), c.want) << c.key;
  }
}

// Deleting the only letter of "q" gives the empty key, which a character read "" makes a key.
TEST(Keys, TypoKeysNeverOfferTheEmptyKey) {
  Fixture f;
  f.ch("呣", {""}).ch("八", {"ba1"});
  const auto e = PinyinEngine::build(f.record);
  ASSERT_TRUE(e.list_of(pinyin::IndexName::main, "").has_value());
  EXPECT_EQ(e.typo_keys("q"), Words{});
}

// Seven main keys one substitution away from "q": the result stops at six.
TEST(Keys, TypoKeysStopAtSix) {
  Fixture f;
  f.ch("甲", {"a1"}).ch("乙", {"b1"}).ch("丙", {"c1"}).ch("丁", {"d1"});
  f.ch("戊", {"e1"}).ch("己", {"f1"}).ch("庚", {"g1"});
  const auto e = PinyinEngine::build(f.record);
  EXPECT_EQ(e.typo_keys("q"), (Words{"a", "b", "c", "d", "e", "f"}));
}

TEST(Keys, SplitSyllable) {
  using Split = std::optional<pinyin::SyllableSplit>;
  const struct {
    const char* key;
    Split want;
  } cases[] = {
      {"zhongguo", pinyin::SyllableSplit{"中", 5}},
      {"lue", pinyin::SyllableSplit{"路", 2}},   // the sorted "lu" before the u-form "lue"
      {"qiex", pinyin::SyllableSplit{"且", 3}},  // 企鹅 comes first under "qie"
      {"q", std::nullopt},
      {"", std::nullopt},
      {"\xC3\xA4zhong", std::nullopt},
  };
  ASSERT_EQ(engine().list_of(pinyin::IndexName::main, "qie")->front(), "企鹅");
  for (const auto& c : cases) EXPECT_EQ(engine().split_syllable(c.key), c.want) << c.key;
}

TEST(Keys, UnfinishedSyllableStart) {
  const struct {
    const char* key;
    std::optional<std::size_t> want;
  } cases[] = {
      {"zh", 0},
      {"zho", 0},
      {"a", 0},  // a alone is no syllable; an is
      {"zhongg", 5},
      {"fanga", 4},  // fang and an a begun, not fan and ga
      {"zhong", {}},
      {"zhongguo", {}},  // whole syllables
      {"x", {}},
      {"zhongx", {}},                     // no syllable begins x here
      {"zhongguozhongguozhongguoz", {}},  // 25 bytes
      {"Zh", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine().unfinished_syllable_start(c.key), c.want) << c.key;
  }
}

TEST(Keys, ExtraSyllables) {
  const struct {
    const char* key;
    std::size_t from;
    std::size_t want;
  } cases[] = {
      {"zhongguo", 5, 1},
      {"zhongguo", 0, 2},
      {"zhongguo", 8, 0},
      {"zhongguo", 100, 0},
      {"zhongq", 5, kNoSplit},
      {"fangan", 0, 2},  // greedy fang an
      {"lue", 0, 1},     // the u-form is the longest match
      {"zhongguo", 4, kNoSplit},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine().extra_syllables(c.key, c.from), c.want) << c.key << " " << c.from;
  }
  EXPECT_EQ(PinyinEngine::build({}).extra_syllables("zhong", 0), kNoSplit);
}

TEST(Keys, LongestSyllablePrefixCut) {
  const struct {
    const char* key;
    std::optional<std::size_t> want;
  } cases[] = {{"fangan", 4},
               {"fang", 3},
               {"zhongguo", 5},
               {"zhong", std::nullopt},
               {"q", std::nullopt},
               {"qq", std::nullopt},
               {"fa\xC3\xA4", std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(engine().longest_syllable_prefix_cut(c.key), c.want) << c.key;
  }
}

TEST(Keys, AmbiguousAltCut) {
  Fixture f;
  f.ch("方", {"fa1ng"}).ch("反", {"fa3n"}).ch("感", {"ga3n"}).ch("案", {"a4n"});
  f.ch("呣", {""});  // a character read "" by default
  f.phrase("反感", {"fa3n", "ga3n"}).phrase("呣反感", {"", "fa3n", "ga3n"});
  const auto only_fan_gan = PinyinEngine::build(f.record);
  f.phrase("方案", {"fa1ng", "a4n"});
  const auto both = PinyinEngine::build(f.record);

  EXPECT_EQ(only_fan_gan.ambiguous_alt_cut("fangan"), 3u);
  EXPECT_EQ(both.ambiguous_alt_cut("fangan"), std::nullopt);  // 方案 agrees with the greedy cut
  EXPECT_EQ(only_fan_gan.ambiguous_alt_cut("fang"), std::nullopt);     // 4 bytes
  EXPECT_EQ(only_fan_gan.ambiguous_alt_cut("fanganx"), std::nullopt);  // no list

  // 呣反感 alone would give a cut of 0 bytes: a tier of nothing.
  Fixture g = f;
  g.record.phrase_readings.erase("反感");
  g.record.phrase_readings.erase("方案");
  EXPECT_EQ(PinyinEngine::build(g.record).ambiguous_alt_cut("fangan"), std::nullopt);
}

}  // namespace
