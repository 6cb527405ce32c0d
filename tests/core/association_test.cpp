// Association over a small inline bigram table: the longest matching context wins, followers
// the text already ends with are dropped, the limit cuts, and the feature bit gates it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "bigram_table.h"
#include "core/image_fixture.h"
#include "core/pinyin_fixture.h"
#include "ime.h"

namespace {

using ime::Ime;

// The corpus words a table installs: the words of its pool, each once.
pinyin::TextSet corpus_words(const data::Bigrams& table) {
  const data::BigramTable built = data::BigramTable::build(table);
  pinyin::TextSet words;
  for (std::uint32_t id = 0; id < built.words.size(); ++id) words.emplace(built.words.word(id));
  return words;
}

const data::Bigrams kTable = {
    {"你", {"好", "们", "的"}},
    {"你好", {"吗", "啊"}},
    {"谢", {"谢", "谢谢你", "绝"}},
    {"谢谢", {"谢"}},  // everything filtered: the one-character key answers
    {"中华人民", {"共和国"}},
    {"民", {"族", "主"}},
    {"一", {"二", "三", "四", "五", "六", "七", "八", "九", "十"}},
};

Ime session_with_table() {
  Fixture f;
  f.ch("你", {"ni3"});
  Ime s = Ime::new_with_wubi(std::move(f.record), wubi86::WubiEngine{});
  s.set_bigrams(kTable);
  s.features |= ime::kSuggest;
  return s;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

TEST(Association, Suggest) {
  struct Case {
    const char* name;
    const char* previous;
    std::size_t limit;
    const char* expected;
  };
  const Case cases[] = {
      {"one character", "你", 8, "好 们 的"},
      {"two characters win over one", "你好", 8, "吗 啊"},
      {"context inside a longer text", "我说你好", 8, "吗 啊"},
      {"four characters", "中华人民", 8, "共和国"},
      {"five characters use the last four", "我中华人民", 8, "共和国"},
      {"a shorter key when the longer is absent", "人民", 8, "族 主"},
      {"follower the text ends with is dropped", "谢", 8, "谢谢你 绝"},
      {"all filtered falls back to one character", "谢谢", 8, "谢谢你 绝"},
      {"limit 8 cuts after the eighth", "一", 8, "二 三 四 五 六 七 八 九"},
      {"limit 2", "你", 2, "好 们"},
      {"limit 0", "你", 0, ""},
      {"empty text", "", 8, ""},
      {"unknown context", "他", 8, ""},
      {"ASCII context", "abc", 8, ""},
  };
  const Ime s = session_with_table();
  for (const Case& c : cases) {
    EXPECT_EQ(joined(s.suggest(c.previous, c.limit)), c.expected) << c.name;
  }
}

TEST(Association, OffByDefaultAndWithEmptyTable) {
  Ime s = session_with_table();
  s.features = ime::kDefaultFeatures;
  EXPECT_TRUE(s.suggest("你", 8).empty());
  s.features |= ime::kSuggest;
  s.set_bigrams({});
  EXPECT_TRUE(s.suggest("你", 8).empty());
}

TEST(Association, SetBigramsRebuilds) {
  Ime s = session_with_table();
  s.on_char(U'n');
  s.candidates.clear();
  s.set_bigrams(kTable);
  EXPECT_EQ(s.candidates.size(), 1u);
}

TEST(Association, SetBigramsInstallsTheCorpusWords) {
  Ime s = session_with_table();
  const auto installs_table = [&] {
    const pinyin::TextSet words = corpus_words(kTable);
    return s.pinyin.tables->corpus_word_count == words.size() &&
           std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return s.pinyin.tables->is_corpus_word(w); });
  };
  EXPECT_TRUE(installs_table());
  EXPECT_TRUE(s.pinyin.tables->is_corpus_word("共和国"));
  EXPECT_FALSE(s.pinyin.tables->is_corpus_word("国"));
  s.set_bigrams({});
  EXPECT_TRUE(installs_table());
}

TEST(Association, CorpusWordsAreKeysAndFollowers) {
  const pinyin::TextSet words = corpus_words({{"你好", {"吗", "啊"}}, {"吗", {"你"}}});
  EXPECT_EQ(words, (pinyin::TextSet{"你好", "吗", "啊", "你"}));
  EXPECT_TRUE(corpus_words({}).empty());
}

}  // namespace

namespace {

// Followers that are keys of their own, keys without followers, and words that are only
// followers all come back as loaded.
TEST(Association, FlatTableKeepsEveryListInFileOrder) {
  const data::Bigrams loaded = {{"你好", {"吗", "你"}}, {"你", {"好", "你好"}}, {"空", {}}};
  const auto table = data::BigramTable::build(loaded);
  for (const auto& [key, followers] : loaded) {
    const auto found = table.followers_of(key);
    ASSERT_TRUE(found.has_value()) << key;
    EXPECT_EQ(found->to_vector(), followers) << key;
  }
  EXPECT_FALSE(table.followers_of("吗").has_value());
  EXPECT_FALSE(data::BigramTable::build({}).followers_of("").has_value());
}

}  // namespace

namespace {

// v-spelled syllables (with their u-spelled twins), ties that only the corpus words break,
// corpus words the lists do not hold, and a word of a pack.
Fixture ranked_fixture() {
  Fixture f;
  f.ch("略", {"lve4"}).ch("掠", {"lve4"}).ch("女", {"nv3"}).ch("虐", {"nve4"});
  f.ch("你", {"ni3"}).ch("拟", {"ni3"}).ch("好", {"hao3", "hao4"}).ch("号", {"hao4"});
  f.phrase("你好", {"ni3", "hao3"}).phrase("拟好", {"ni3", "hao3"});
  f.phrase("略好", {"lve4", "hao3"}).phrase("掠好", {"lve4", "hao3"});
  f.phrase("女好", {"nv3", "hao3"}).phrase("虐好", {"nve4", "hao3"});
  f.phrase("你好号", {"ni3", "hao3", "hao4"}).phrase("拟好号", {"ni3", "hao3", "hao4"});
  // The twin "luehao" of "lvehao" takes 虐号 after the words of "lvehao".
  f.extra("略号", {{"lve4", "lue4"}, {"hao4"}}).extra("虐号", {{"lue4"}, {"hao4"}});
  f.freq("你好", 5).freq("拟好", 5).freq("你", 2).freq("拟", 2).freq("掠好", 1).freq("虐号", 9);
  f.record.word_pack["掠好"] = "pack";
  return f;
}

const data::Bigrams kRankingTable = {
    {"拟好", {"拟", "号"}}, {"掠", {"略好", "虐好"}}, {"外", {"来"}}};

// Everything the pinyin build writes, as image bytes.
std::string pinyin_image(const Ime& s) {
  image_io::Writer out;
  s.pinyin.tables->write_image(out);
  const pinyin::BuiltIndexes& built = *s.pinyin.built_indexes;
  for (const pinyin::FlatIndex* index : {&built.main, &built.abbrev, &built.mixed}) {
    index->write_image(out);
  }
  built.main_keys.write_image(out);
  built.abbrev_keys.write_image(out);
  return out.bytes();
}

// Building with the table up front gives what installing it afterwards gives, byte for byte,
// with and without a table.
TEST(Association, TableAtTheBuildGivesTheSameSession) {
  for (const data::Bigrams& table : {kRankingTable, data::Bigrams{}}) {
    Ime installed = Ime::new_with_wubi(ranked_fixture().record, wubi86::WubiEngine{});
    installed.set_bigrams(table);
    auto built = std::make_shared<const data::BigramTable>(data::BigramTable::build(table));
    Ime at_build = Ime::new_with_wubi(ranked_fixture().record, wubi86::WubiEngine{}, built);

    EXPECT_TRUE(pinyin_image(at_build) == pinyin_image(installed)) << table.size();
    EXPECT_EQ(at_build.pinyin.tables->corpus_word_count,
              installed.pinyin.tables->corpus_word_count);
    EXPECT_EQ(at_build.bigrams, built);
    EXPECT_TRUE(image_of(*at_build.corrector_data) == image_of(*installed.corrector_data));
    for (const char* typed : {"nihao", "lvehao", "luehao", "nh", "nihh", "lue"}) {
      for (Ime* s : {&installed, &at_build}) {
        s->reset();
        for (const char c : std::string_view(typed)) s->on_char(static_cast<char32_t>(c));
      }
      EXPECT_EQ(at_build.candidates, installed.candidates) << typed;
    }
  }
}

}  // namespace
