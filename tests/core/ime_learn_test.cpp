// Learning in the session over a tiny dictionary: the user's order, user words counted to the
// live lexicon, sequences learned at once, unlearning, and loading user data into a session.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "core/pinyin_fixture.h"
#include "ime.h"
#include "lexicon.h"

namespace {

using ime::Ime;

// 行 read háng is drawn by the glyph U+E001.
constexpr char32_t kHangTag = 0xE001;

Ime new_session() {
  Fixture f;
  f.ch("你", {"ni3"}).ch("泥", {"ni2"}).ch("好", {"ha3o"}).ch("中", {"zho1ng"});
  f.ch("国", {"guo2"}).ch("人", {"re2n"}).ch("行", {"xi2ng", "ha2ng"}).ch("长", {"zha3ng"});
  f.phrase("你好", {"ni3", "ha3o"}).phrase("中国", {"zho1ng", "guo2"});
  f.record.char_info[U'行'].glyph_codes["ha2ng"] = kHangTag;
  f.record.pua_tags[kHangTag] = {"ha2ng", kHangTag, U'行'};
  return Ime::new_with_wubi(std::move(f.record), wubi86::WubiEngine{});
}

std::string front_of(const Ime& s, std::string_view key) {
  const auto list = s.pinyin.list_of(pinyin::IndexName::main, key);
  return !list || list->empty() ? "(no list)" : std::string(list->front());
}

std::uint32_t count_of(const Ime& s, const std::string& word) {
  const auto it = s.user_data.words.find(word);
  return it == s.user_data.words.end() ? 0 : it->second.count;
}

TEST(Learn, PromotionLiftsTheWordAtTheNextRebuild) {
  Ime s = new_session();
  EXPECT_TRUE(s.learn("ni", "泥"));
  ASSERT_NE(s.user_data.order_for("ni"), nullptr);
  EXPECT_EQ(*s.user_data.order_for("ni"), std::vector<std::string>{"泥"});
  for (char c : std::string("ni")) s.on_char(static_cast<char32_t>(c));
  ASSERT_FALSE(s.candidates.empty());
  EXPECT_EQ(s.candidates.front().text, "泥");
}

TEST(Learn, FeatureSwitchesGateEachHalf) {
  Ime s = new_session();
  s.features &= ~ime::kFreqOrder;
  EXPECT_TRUE(s.learn("zhongguoren", "中国人"));
  EXPECT_TRUE(s.user_data.freq.empty());
  EXPECT_EQ(count_of(s, "中国人"), 1u);

  Ime t = new_session();
  t.features &= ~ime::kUserWords;
  EXPECT_TRUE(t.learn("zhongguoren", "中国人"));
  EXPECT_TRUE(t.user_data.words.empty());
  t.reindex_user_words();
  EXPECT_TRUE(t.user_data.words.empty());
}

TEST(Learn, NewWordJoinsTheListsAtItsThirdUse) {
  Ime s = new_session();
  EXPECT_TRUE(s.learn_phrase_inner("中国人", false));
  EXPECT_FALSE(s.learn_phrase_inner("中国人", false));
  EXPECT_EQ(count_of(s, "中国人"), 2u);
  EXPECT_NE(front_of(s, "zhongguoren"), "中国人");
  EXPECT_FALSE(s.learn_phrase_inner("中国人", false));
  EXPECT_EQ(front_of(s, "zhongguoren"), "中国人");
}

TEST(Learn, WordsOutsideTheLimitsAreRefused) {
  const struct {
    const char* word;
    const char* why;
  } cases[] = {
      {"你", "one character"},
      {"你好中国人你好中国", "nine characters"},
      {"你们", "们 is not in the dictionary"},
      {"你好", "a dictionary phrase"},
  };
  for (const auto& c : cases) {
    Ime s = new_session();
    EXPECT_FALSE(s.learn_phrase_inner(c.word, true)) << c.why;
    EXPECT_TRUE(s.user_data.words.empty()) << c.why;
  }
}

// Committed text carries glyph tags when annotation is on; the tag of 行 read háng is learned
// as 行, so the word can match later candidates and passes the character check.
TEST(Learn, TaggedTextIsLearnedAsItsCharacters) {
  Ime s = new_session();
  const std::string tagged = "人" + utf8::encode(kHangTag) + "长";
  EXPECT_EQ(s.plain_text(tagged), "人行长");
  EXPECT_EQ(s.plain_text("a\xEE\x80\x82z"), "a\xEE\x80\x82z");  // U+E002 is no tag of ours
  EXPECT_TRUE(s.learn("renhangzhang", tagged));
  EXPECT_EQ(*s.user_data.order_for("renhangzhang"), std::vector<std::string>{"人行长"});
  EXPECT_EQ(count_of(s, "人行长"), 1u);
}

TEST(Learn, SequenceOfPiecesIsOneWordAtOnce) {
  Ime s = new_session();
  EXPECT_TRUE(s.learn_sequence_immediate({"你好", "中国"}));
  EXPECT_EQ(front_of(s, "nihaozhongguo"), "你好中国");

  const struct {
    std::vector<std::string> pieces;
    const char* why;
  } refused[] = {
      {{"你"}, "one character"},
      {{"你好中", "国人你", "好中国"}, "nine characters"},
      {{}, "nothing"},
  };
  for (const auto& c : refused)
    EXPECT_FALSE(new_session().learn_sequence_immediate(c.pieces)) << c.why;

  Ime t = new_session();
  EXPECT_TRUE(t.learn_sequence_immediate({"你好中国你好", "人", "中", "国", "人"}));
  EXPECT_EQ(count_of(t, "人中国人"), 1u) << "only the last four pieces";
}

TEST(Learn, WubiPromotesOnlyTheCodesOwnWords) {
  Ime s = new_session();
  s.scheme = ime::kSchemeWubi;
  s.wubi.add_word("khk", "中");
  EXPECT_FALSE(s.learn("khk", "国"));
  EXPECT_TRUE(s.user_data.freq.empty());
  EXPECT_TRUE(s.learn("khk", "中"));
  EXPECT_EQ(*s.user_data.order_for("khk"), std::vector<std::string>{"中"});
}

TEST(Learn, UnlearnTellsWhetherTheWordWasListed) {
  Ime s = new_session();
  s.learn("ni", "泥");
  s.learn("ni", "你");
  EXPECT_EQ(s.unlearn("ni", "泥"), (ime::OrderEntry{"ni", "泥"}));
  EXPECT_EQ(*s.user_data.order_for("ni"), std::vector<std::string>{"你"});
  EXPECT_FALSE(s.unlearn("ni", "泥").has_value());
  EXPECT_FALSE(s.unlearn("hao", "好").has_value());
  s.features &= ~ime::kFreqOrder;
  EXPECT_FALSE(s.unlearn("ni", "你").has_value());
  EXPECT_NE(s.user_data.order_for("ni"), nullptr);
}

userdata::UserData stored_settings(std::optional<std::uint8_t> scheme, std::optional<bool> pinyin,
                                   std::optional<bool> wubi) {
  userdata::UserData data;
  data.settings.scheme = scheme;
  data.settings.scheme_pinyin = pinyin;
  data.settings.scheme_wubi = wubi;
  return data;
}

TEST(ApplyUserData, SchemeFollowsTheStoredSettings) {
  const struct {
    std::optional<std::uint8_t> scheme;
    std::optional<bool> pinyin, wubi;
    std::uint8_t start, expected;
  } cases[] = {
      {1, {}, {}, 0, 1},    {2, {}, {}, 1, 0},       {7, {}, {}, 1, 1},    {{}, {}, {}, 1, 1},
      {0, false, {}, 0, 1}, {0, false, false, 0, 0}, {1, {}, false, 0, 0}, {1, false, false, 0, 1},
  };
  for (const auto& c : cases) {
    Ime s = new_session();
    s.scheme = c.start;
    s.apply_user_data(stored_settings(c.scheme, c.pinyin, c.wubi));
    EXPECT_EQ(s.scheme, c.expected)
        << "stored " << int(c.scheme.value_or(99)) << " from " << int(c.start);
    EXPECT_EQ(s.user_data.settings.scheme, c.scheme);
  }
}

TEST(ApplyUserData, SwitchesAndPromotedWords) {
  Ime s = new_session();
  userdata::UserData data;
  data.settings.correct = false;
  data.settings.suggest = true;
  data.settings.typo = false;
  data.freq["ni"] = {"泥"};
  s.apply_user_data(data);
  EXPECT_FALSE(s.correct);
  EXPECT_EQ(s.features, (ime::kDefaultFeatures | ime::kSuggest) & ~ime::kTypo);
  EXPECT_TRUE(s.pinyin.user_promoted.contains("泥"));

  s.apply_user_data(userdata::UserData{});
  EXPECT_FALSE(s.correct) << "an unset switch leaves the session's";
  EXPECT_EQ(s.features, ime::kDefaultFeatures);
  EXPECT_TRUE(s.pinyin.user_promoted.contains("泥")) << "earlier loads stay promoted";
}

TEST(ApplyUserData, DecaysAndLoadsTheStrongestWords) {
  Ime s = new_session();
  userdata::UserData data;
  data.words["中国人"] = {{"zho1ng", "guo2", "re2n"}, 9, false};
  data.words["人中"] = {{"re2n", "zho1ng"}, 0, false};
  data.words["国人"] = {{"guo2", "re2n"}, 0, true};
  s.apply_user_data(data);
  EXPECT_EQ(count_of(s, "中国人"), 6u);
  EXPECT_FALSE(s.user_data.words.contains("人中"));
  EXPECT_EQ(front_of(s, "zhongguoren"), "中国人");
  EXPECT_EQ(front_of(s, "renzhong"), "(no list)");
  EXPECT_EQ(front_of(s, "guoren"), "国人") << "a pinned word is loaded whatever its count";
}

TEST(ApplyUserData, LoadsAtMost2000Words) {
  Ime s = new_session();
  const std::vector<std::pair<std::string, std::string>> chars = {
      {"你", "ni3"},  {"好", "ha3o"}, {"中", "zho1ng"},
      {"国", "guo2"}, {"人", "re2n"}, {"长", "zha3ng"}};
  userdata::UserData data;
  // Words of three to five characters over six characters, weakest first.
  std::uint32_t count = 2;
  for (std::size_t n = 3; n <= 5 && data.words.size() < 2001; ++n) {
    std::vector<std::size_t> digits(n, 0);
    while (data.words.size() < 2001) {
      std::string word;
      std::vector<std::string> readings;
      for (std::size_t d : digits) {
        word += chars[d].first;
        readings.push_back(chars[d].second);
      }
      data.words[word] = {readings, count++, false};
      std::size_t i = 0;
      while (i < n && ++digits[i] == chars.size()) digits[i++] = 0;
      if (i == n) break;
    }
  }
  ASSERT_EQ(data.words.size(), 2001u);
  const std::string weakest = "你你你";  // the first word made, with count 2
  ASSERT_EQ(data.words[weakest].count, 2u);
  s.apply_user_data(data);
  const auto list = s.pinyin.list_of(pinyin::IndexName::main, "ninini");
  EXPECT_TRUE(!list || std::find(list->begin(), list->end(), weakest) == list->end());
  EXPECT_EQ(front_of(s, "ninihao"), "你你好");
}

// 好 vbg, 你 wqiy, 人 wwww, 中 khk: a two-character word is filed under the first two letters
// of each character's code, 好你 under vbwq (ahead of the table's 妈) and 人中 under wwkh.
// `more`: further codes, JSON members to add.
wubi86::WubiEngine small_wubi_table(const std::string& more = "") {
  const std::string path =
      testing::TempDir() + "ime_learn_wubi_" + std::to_string(getpid()) + ".json";
  std::ofstream(path, std::ios::binary)
      << R"({"codes":{"vbg":["好"],"wqiy":["你"],"wwww":["人"],"khk":["中"],"vbwq":["妈"])"
      << (more.empty() ? "" : "," + more) << "}}";
  wubi86::WubiEngine wubi = wubi86::WubiEngine::load(path).value;
  std::remove(path.c_str());
  return wubi;
}

// Learning files a word in the pinyin lists only; the wubi86 codes get the user's words when
// user data is loaded. A word learned to the live lexicon and an imported one, saved and loaded
// into a new session, are the first candidates of their codes.
TEST(ApplyUserData, LearnedAndImportedWordsJoinTheirWubiCodesAfterARestart) {
  const auto new_wubi_session = [] {
    Ime s = new_session();
    s.wubi = small_wubi_table();
    return s;
  };
  Ime before = new_wubi_session();
  for (int use = 0; use < 3; ++use) before.learn("haoni", "好你");
  ASSERT_EQ(lexicon::import_lexicon(before.user_data, "人中,re2n,zho1ng\n").imported, 1u);
  const auto saved = userdata::UserData::from_json(before.user_data.to_json());
  ASSERT_TRUE(saved.has_value());

  Ime after = new_wubi_session();
  after.apply_user_data(*saved);
  after.scheme = ime::kSchemeWubi;
  const struct {
    const char* code;
    const char* word;
  } cases[] = {{"vbwq", "好你"}, {"wwkh", "人中"}};
  for (const auto& c : cases) {
    after.reset();
    for (char letter : std::string(c.code)) after.on_char(static_cast<char32_t>(letter));
    ASSERT_FALSE(after.candidates.empty()) << c.code;
    EXPECT_EQ(after.candidates.front().text, c.word) << c.code;
    EXPECT_EQ(after.candidates.front().source, "wb") << c.code;
  }
}

// A word the user data no longer holds leaves both engines' lists at the reindex that follows a
// clear, a replace or a load: kept there, it stayed the first candidate, and typing it again
// learned nothing, since a word already in its key's list counts as the dictionary's.
TEST(ApplyUserData, AWordTheUserDataLostLeavesTheListsAndIsLearnedAgain) {
  // 泥 iaxy, 好 vbg: 泥好 is filed under iavb, whose table word is 涅.
  const auto new_wubi_session = [] {
    Ime s = new_session();
    s.wubi = small_wubi_table(R"("iaxy":["泥"],"iavb":["涅"])");
    return s;
  };
  // The first candidate of the typed letters in that scheme; the session is back in pinyin after.
  const auto first = [](Ime& s, std::uint8_t scheme, std::string_view typed) {
    s.scheme = scheme;
    for (char letter : typed) s.on_char(static_cast<char32_t>(letter));
    std::string text = s.candidates.empty() ? "(none)" : s.candidates.front().text;
    s.reset();
    s.scheme = ime::kSchemePinyin;
    return text;
  };
  const struct {
    const char* name;
    void (*drop)(Ime&);
  } cases[] = {
      {"clear",
       [](Ime& s) {
         s.user_data.clear();
         s.reindex_user_words();
       }},
      {"replace",
       [](Ime& s) {
         s.user_data.replace_words({{"人中", {{"re2n", "zho1ng"}, 3, true}}});
         s.reindex_user_words();
       }},
      {"load", [](Ime& s) { s.apply_user_data(*userdata::UserData::from_json("{}")); }},
  };
  for (const auto& c : cases) {
    Ime s = new_wubi_session();
    for (int use = 0; use < 3; ++use) s.learn("nihao", "泥好");
    s.reindex_user_words();
    ASSERT_EQ(first(s, ime::kSchemePinyin, "nihao"), "泥好") << c.name;
    ASSERT_EQ(first(s, ime::kSchemeWubi, "iavb"), "泥好") << c.name;

    c.drop(s);
    EXPECT_EQ(first(s, ime::kSchemePinyin, "nihao"), "你好") << c.name;
    EXPECT_EQ(first(s, ime::kSchemeWubi, "iavb"), "涅") << c.name;
    const auto list = s.pinyin.list_of(pinyin::IndexName::main, "nihao");
    EXPECT_TRUE(!list || std::find(list->begin(), list->end(), "泥好") == list->end()) << c.name;

    for (int use = 0; use < 3; ++use) s.learn("nihao", "泥好");
    EXPECT_EQ(count_of(s, "泥好"), 3u) << c.name;
    EXPECT_EQ(first(s, ime::kSchemePinyin, "nihao"), "泥好") << c.name;

    Ime restarted = new_wubi_session();
    const auto saved = userdata::UserData::from_json(s.user_data.to_json());
    ASSERT_TRUE(saved.has_value()) << c.name;
    restarted.apply_user_data(*saved);
    EXPECT_EQ(first(restarted, ime::kSchemePinyin, "nihao"), "泥好") << c.name;
    EXPECT_EQ(first(restarted, ime::kSchemeWubi, "iavb"), "泥好") << c.name;
  }
}

}  // namespace
