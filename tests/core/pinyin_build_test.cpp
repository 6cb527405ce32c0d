// The pinyin index built from small inline records: characters under their readings,
// phrases and their default-reading keys, extra words, syllables and u/v aliases,
// abbreviation and mixed keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "pinyin.h"
#include "pinyin_fixture.h"

namespace {

using Words = std::vector<std::string>;
using pinyin::PinyinEngine;

using pinyin::IndexName;

Words list_of(const PinyinEngine& e, IndexName which, std::string_view key) {
  const auto list = e.list_of(which, key);
  return list ? list->to_vector() : Words{};
}

TEST(Build, EmptyRecordGivesAnEmptyEngine) {
  const auto e = PinyinEngine::build({});
  EXPECT_TRUE(e.key_count(IndexName::main) == 0 && e.key_count(IndexName::abbrev) == 0 &&
              e.key_count(IndexName::mixed) == 0);
  EXPECT_TRUE(e.tables->phrase_keys.empty() && e.tables->alt_keys.empty() &&
              e.tables->words.size() == 0 && e.tables->corpus_word_count == 0 &&
              e.user_promoted.empty());
  EXPECT_TRUE(e.tables->word_packs.empty() && e.tables->char_ranks.empty() &&
              e.tables->default_readings.empty() && e.tables->reading_counts.empty());
  EXPECT_TRUE(e.tables->syllable_list.empty() && e.tables->syllables_by_letter.empty() &&
              e.tables->uv_rules.empty());
}

TEST(Build, CharactersStandOnceUnderEachReading) {
  Fixture f;
  f.ch("妈", {"ma3", "ma1"}).ch("中", {"zho1ng", "zho4ng"}).ch("吗", {"ma5", "ma2", "ma"});
  data::CharInfo surrogate;  // an index entry with "c" 55296
  surrogate.default_reading = "xx1";
  surrogate.index_readings = surrogate.choice_readings = {"xx1"};
  surrogate.code_point = 0xD800;
  f.record.char_info[0xD800] = surrogate;
  const auto e = PinyinEngine::build(f.record);

  auto ma = list_of(e, IndexName::main, "ma");
  std::sort(ma.begin(), ma.end());
  EXPECT_EQ(ma, (Words{"吗", "妈"}));
  EXPECT_EQ(list_of(e, IndexName::main, "zhong"), Words{"中"});
  EXPECT_EQ(list_of(e, IndexName::main, "xx"), Words{std::string(1, '\0')});
  EXPECT_FALSE(e.tables->default_reading_of(0xD800));
  EXPECT_FALSE(e.tables->default_reading_of(0));
  EXPECT_EQ(e.tables->default_reading_of(U'中'), "zhong");
}

TEST(Build, PhrasesAndDefaultReadingKeys) {
  Fixture f;
  f.ch("你", {"ni3"}).ch("好", {"ha3o", "ha4o"}).ch("阿", {"a1", "e1"}).ch("姨", {"yi2"});
  f.ch("长", {"zha3ng", "cha2ng"}).ch("城", {"che2ng"});
  f.phrase("你好", {"ni3", "ha3o"});       // default key is the phrase key: no second key
  f.phrase("阿姨", {"e1", "yi2"});         // default key "ayi" has 3 bytes: too short
  f.phrase("长城", {"cha2ng", "che2ng"});  // default key "zhangcheng" is admitted
  const auto e = PinyinEngine::build(f.record);

  EXPECT_TRUE(e.tables->alt_keys.size() == 1 && e.tables->alt_keys.contains("zhangcheng"));
  EXPECT_EQ(e.tables->phrase_keys.size(), 3u);
  for (const char* key : {"nihao", "eyi", "changcheng"}) {
    EXPECT_TRUE(e.tables->phrase_keys.contains(key)) << key;
  }
  EXPECT_EQ(list_of(e, IndexName::main, "zhangcheng"), Words{"长城"});
  EXPECT_EQ(list_of(e, IndexName::main, "changcheng"), Words{"长城"});
  EXPECT_EQ(list_of(e, IndexName::main, "ayi"), Words{});
  EXPECT_EQ(list_of(e, IndexName::main, "nihao"), Words{"你好"});
  EXPECT_EQ(e.tables->reading_count(U'长', "chang"), 1u);
  EXPECT_FALSE(e.tables->reading_count(U'长', "zhang"));
}

TEST(Build, ExtraWords) {
  Fixture f;
  for (const char* c : {"甲", "乙", "丙", "西", "安", "市", "还", "是"}) f.ch(c, {"a1"});
  f.ch("西", {"xi1"}).ch("安", {"a1n"}).ch("市", {"shi4"}).ch("还", {"ha2i", "hua2n"});
  f.ch("是", {"shi4"});
  f.phrase("西安", {"xi1", "a1n"});
  f.phrase("还是", {"ha2i", "shi4"});
  const Words four = {"ba1", "ca1", "da1", "fa1"};
  f.extra("甲乙丙", {four, four, four});  // 64 spellings: admitted
  f.extra("甲乙", {{"b1", "c1", "d1", "f1", "g1"},
                   {"h", "j", "k", "l", "m", "n", "p", "q", "r", "s", "t", "w", "x"}});  // 65
  f.extra("乙丙", {{"zo1"}, {}});  // an empty list
  f.extra("丙甲", {{"zo1"}});      // one list for two characters
  // Every spelling starts with the key of the phrase 西安: listed under its default key.
  f.extra("西安市", {{"xi1"}, {"a1n"}, {"shi4"}});
  // Also a phrase: its own key stays, so it stands there twice. Tone digits never reach a key.
  f.extra("还是", {{"ha2i", "hua2n"}, {"shi4"}});
  const auto e = PinyinEngine::build(f.record);

  EXPECT_EQ(list_of(e, IndexName::main, "bababa"), Words{"甲乙丙"});
  EXPECT_EQ(list_of(e, IndexName::main, "fafada"), Words{"甲乙丙"});
  EXPECT_TRUE(e.tables->alt_keys.contains("aaa"));  // 甲乙丙 passed the size gate
  EXPECT_FALSE(e.tables->alt_keys.contains("aa"));  // neither 甲乙 nor 乙丙 did, nor 丙甲
  EXPECT_EQ(list_of(e, IndexName::main, "bh"), Words{});
  EXPECT_EQ(list_of(e, IndexName::main, "xianshi"), Words{"西安市"});
  EXPECT_EQ(list_of(e, IndexName::main, "haishi"), (Words{"还是", "还是"}));
  EXPECT_EQ(list_of(e, IndexName::main, "huanshi"), Words{"还是"});
  EXPECT_EQ(list_of(e, IndexName::main, "ha2ishi4"), Words{});
  for (const char* w : {"甲乙", "乙丙", "丙甲", "西安市", "西安"}) {
    EXPECT_TRUE(e.tables->is_real_word(w)) << w;
  }
}

TEST(Build, SyllablesAndUvAliases) {
  Fixture f;
  f.ch("略", {"lve4"}).ch("掠", {"lve4"}).ch("绿", {"lv4"}).ch("路", {"lu4"}).ch("林", {"li2n"});
  f.ch("侵", {"qi1n"}).ch("女", {"nv3"}).ch("奴", {"nu2"}).ch("疟", {"nve4"}).ch("阿", {"a1"});
  f.phrase("侵略", {"qi1n", "lve4"});
  f.phrase("雪", {"lue3"});  // a word already under lue keeps its place after the copied ones
  const auto e = PinyinEngine::build(f.record);

  // lv and nv make no rule: lu and nu are syllables. "a" is too short to be one.
  EXPECT_EQ(e.tables->uv_rules,
            (std::vector<std::pair<std::string, std::string>>{{"lue", "lve"}, {"nue", "nve"}}));
  EXPECT_EQ(e.tables->syllable_list,
            (Words{"lin", "lve", "nve", "qin", "lu", "lv", "nu", "nv", "lue", "nue"}));
  EXPECT_EQ(e.tables->syllables_by_letter.at('l'), (Words{"lin", "lve", "lue", "lu", "lv"}));
  auto lve = list_of(e, IndexName::main, "lve");
  EXPECT_EQ(lve.size(), 2u);
  lve.push_back("雪");
  EXPECT_EQ(list_of(e, IndexName::main, "lue"), lve);
  EXPECT_EQ(list_of(e, IndexName::main, "qinlue"), Words{"侵略"});
  EXPECT_TRUE(e.tables->phrase_keys.contains("qinlue"));
  EXPECT_EQ(list_of(e, IndexName::main, "nue"), Words{"疟"});
}

Fixture short_key_fixture() {
  Fixture f;
  f.ch("西", {"xi1"}).ch("先", {"xia1n"}).ch("下", {"xia4"}).ch("安", {"a1n"});
  f.phrase("西安", {"xi1", "a1n"}).phrase("安西", {"a1n", "xi1"});
  return f;
}

TEST(Build, AbbreviationAndMixedKeys) {
  const auto e = PinyinEngine::build(short_key_fixture().record);
  // xian is 西安's xi an; 先 is read xian, one syllable: nothing. xia has only 3 letters.
  EXPECT_EQ(list_of(e, IndexName::abbrev, "xa"), Words{"西安"});
  EXPECT_EQ(list_of(e, IndexName::mixed, "xia"), Words{"西安"});
  EXPECT_EQ(list_of(e, IndexName::mixed, "xan"), Words{"西安"});
  EXPECT_EQ(list_of(e, IndexName::abbrev, "ax"), Words{"安西"});
  EXPECT_EQ(e.key_count(IndexName::abbrev), 2u);
  EXPECT_EQ(e.key_count(IndexName::mixed), 4u);  // xia, xan, anx, axi
  EXPECT_TRUE(e.tables->char_ranks.find(U'西') && e.tables->char_ranks.find(U'先'));
  EXPECT_FALSE(e.tables->char_ranks.find(U'乙'));
}

TEST(Build, CorpusLimitsMixedKeys) {
  auto f = short_key_fixture();
  f.freq("西安", 5);
  const auto e = PinyinEngine::build(f.record);
  EXPECT_EQ(list_of(e, IndexName::mixed, "xia"), Words{"西安"});  // only words with a frequency
  EXPECT_EQ(list_of(e, IndexName::abbrev, "ax"), Words{"安西"});  // initials take every word
  EXPECT_FALSE(e.list_of(IndexName::mixed, "anx").has_value());   // no word of anxi has a frequency
  EXPECT_EQ(e.tables->freq_of("西安"), 5u);
  EXPECT_EQ(e.tables->freq_of("安西"), std::nullopt);
}

// The keys of one index whose lists hold the word.
std::set<std::string> keys_holding(const PinyinEngine& e, IndexName which, std::string_view word) {
  std::set<std::string> keys;
  for (const auto& [key, words] : e.index_copy(which)) {
    if (std::find(words.begin(), words.end(), word) != words.end()) keys.insert(key);
  }
  return keys;
}

// "dianji" also splits di an ji and "fangan" fan gan, but 点击 is read dian ji and 方案
// fang an: filed under di-an-ji's "daj", 点击 would stand among the words of 大家 (da jia).
TEST(Build, AWordIsFiledUnderItsOwnInitialsOnly) {
  Fixture f;
  f.ch("点", {"dia3n"}).ch("击", {"ji1"}).ch("地", {"di4"}).ch("安", {"a1n"});
  f.ch("方", {"fa1ng"}).ch("案", {"a4n"}).ch("反", {"fa3n"}).ch("感", {"ga3n"});
  f.ch("行", {"xi2ng", "ha2ng"}).ch("银", {"yi2n"}).ch("长", {"cha2ng"});
  f.phrase("点击", {"dia3n", "ji1"}).phrase("方案", {"fa1ng", "a4n"});
  f.phrase("银行", {"yi2n", "ha2ng"});  // also under its default-reading key yinxing
  f.extra("长行", {{"cha2ng", "zha3ng"}, {"xi2ng"}});
  const auto e = PinyinEngine::build(f.record);
  const struct {
    const char* word;
    std::set<std::string> abbrev, mixed;
  } cases[] = {
      {"点击", {"dj"}, {"dianj", "dji"}},
      {"方案", {"fa"}, {"fanga", "fan"}},
      {"银行", {"yh", "yx"}, {"yinh", "yhang", "yinx", "yxing"}},
      {"长行", {"cx", "zx"}, {"changx", "cxing", "zhangx", "zxing"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys_holding(e, IndexName::abbrev, c.word), c.abbrev) << c.word;
    EXPECT_EQ(keys_holding(e, IndexName::mixed, c.word), c.mixed) << c.word;
  }
}

TEST(Build, SplitHelpers) {
  const auto table = pinyin::build_syllable_index({"xi", "an", "ni", "hao", "zhong", "guo", "ren"});
  const auto first = [&](std::string_view key) { return pinyin::segment_syllables(key, table)[0]; };
  EXPECT_EQ(pinyin::initials_of(first("nihao")), "nh");
  EXPECT_EQ(pinyin::mixed_forms("nihao", first("nihao")), (Words{"nih", "nhao"}));
  EXPECT_EQ(pinyin::mixed_forms("xian", first("xian")), (Words{"xia", "xan"}));
  EXPECT_EQ(pinyin::mixed_forms("zhongguoren", first("zhongguoren")),
            (Words{"zhonggr", "zguor", "zgren"}));
  EXPECT_EQ(pinyin::mixed_forms("nihaonihao", first("nihaonihao")), Words{});  // four syllables
  EXPECT_EQ(pinyin::toneless("zho1ng"), "zhong");
  EXPECT_EQ(pinyin::toneless("l\xC3\xBC"
                             "4e"),
            "l\xC3\xBC"
            "e");
  EXPECT_EQ(pinyin::toneless_key({"ni3", "ha3o"}), "nihao");
}

}  // namespace
