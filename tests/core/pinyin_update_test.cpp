// Learning and corpus updates of the pinyin engine on a small inline record: learned words to
// the front of their main, u-spelled, mixed and initials lists, and the re-sort that installing
// the corpus words brings.
#include <gtest/gtest.h>

#include "pinyin.h"
#include "pinyin_fixture.h"

namespace {

using Words = std::vector<std::string>;
using pinyin::IndexName;
using pinyin::PinyinEngine;

const PinyinEngine& built() {
  static const PinyinEngine e = [] {
    Fixture f;
    f.ch("你", {"ni3"}).ch("泥", {"ni2"}).ch("尼", {"ni2"}).ch("好", {"ha3o"});
    f.ch("们", {"me2n"}).ch("略", {"lve4"}).ch("虐", {"nve4"}).ch("路", {"lu4"});
    f.ch("中", {"zho1ng"}).ch("国", {"guo2"}).ch("人", {"re2n"}).ch("民", {"mi2n"});
    f.ch("华", {"hua2"}).ch("实", {"shi2"}).ch("试", {"shi4"}).ch("事", {"shi4"});
    f.ch("验", {"ya4n"}).ch("宴", {"ya4n"});
    f.phrase("你好", {"ni3", "ha3o"}).phrase("中国", {"zho1ng", "guo2"});
    f.phrase("实验", {"shi2", "ya4n"}).phrase("试验", {"shi4", "ya4n"});
    f.phrase("事宴", {"shi4", "ya4n"}).freq("事宴", 5);
    return PinyinEngine::build(f.record);
  }();
  return e;
}

Words list(const PinyinEngine& e, IndexName which, std::string_view key) {
  const auto words = e.list_of(which, key);
  return words ? words->to_vector() : Words{};
}

TEST(Update, LearnedWordMovesToTheFrontOnce) {
  PinyinEngine e = built();
  Words ni = list(e, IndexName::main, "ni");
  ASSERT_EQ(ni.size(), 3u);
  const std::string middle = ni[1];
  e.add_word(middle, {"ni2"});
  ni.erase(ni.begin() + 1);
  ni.insert(ni.begin(), middle);
  EXPECT_EQ(list(e, IndexName::main, "ni"), ni);
  EXPECT_TRUE(e.is_real_word(middle));
}

TEST(Update, MismatchedOrEmptyWordsChangeNothing) {
  const struct {
    const char* word;
    Words readings;
  } cases[] = {{"你好", {"ni3", "ha3o", "a1"}}, {"你好", {"ni3"}}, {"", {}}, {"你", {"3"}}};
  for (const auto& c : cases) {
    PinyinEngine e = built();
    e.add_word(c.word, c.readings);
    EXPECT_EQ(e.index_copy(IndexName::main), built().index_copy(IndexName::main))
        << c.word << " " << c.readings.size();
    EXPECT_TRUE(e.user_promoted.empty()) << c.word << " " << c.readings.size();
  }
}

TEST(Update, LearnedWordLeadsEveryListItBelongsTo) {
  const struct {
    const char* word;
    Words readings;
    Words main_keys, mixed_keys, abbrev_keys;
  } cases[] = {
      {"掠", {"lve4"}, {"lve", "lue"}, {}, {}},
      {"虐略",
       {"nve4", "lve4"},
       {"nvelve", "nvelue", "nuelve", "nuelue"},
       {"nvel", "nlve"},
       {"nl"}},
      {"你们", {"ni3", "me5n"}, {"nimen"}, {"nim", "nmen"}, {"nm"}},
      {"中华人民", {"zho1ng", "hua2", "re2n", "mi2n"}, {"zhonghuarenmin"}, {}, {"zhrm"}},
      {"中国华",
       {"zho1ng", "guo2", "hua2"},
       {"zhongguohua"},
       {"zhonggh", "zguoh", "zghua"},
       {"zgh"}},
      // Under the split its readings make, though no syllable here splits "xian".
      {"西安", {"xi1", "a1n"}, {"xian"}, {"xia", "xan"}, {"xa"}},
  };
  for (const auto& c : cases) {
    PinyinEngine e = built();
    const std::size_t mixed_before = e.key_count(IndexName::mixed);
    e.add_word(c.word, c.readings);
    const auto first = [&](IndexName which, const std::string& key) {
      const Words words = list(e, which, key);
      return words.empty() ? std::string() : words.front();
    };
    for (const std::string& key : c.main_keys) {
      EXPECT_EQ(first(IndexName::main, key), c.word) << c.word << " " << key;
    }
    for (const std::string& key : c.mixed_keys) {
      EXPECT_EQ(first(IndexName::mixed, key), c.word) << c.word << " " << key;
    }
    for (const std::string& key : c.abbrev_keys) {
      EXPECT_EQ(first(IndexName::abbrev, key), c.word) << c.word << " " << key;
    }
    EXPECT_EQ(e.key_count(IndexName::mixed), mixed_before + c.mixed_keys.size()) << c.word;
    EXPECT_EQ(e.key_count(IndexName::abbrev),
              built().key_count(IndexName::abbrev) + c.abbrev_keys.size())
        << c.word;
  }
}

// New keys join the ordered key index: completions and longer abbreviation keys find them.
TEST(Update, NewKeysReachTheQueries) {
  PinyinEngine e = built();
  e.add_word("你们", {"ni3", "me5n"});
  e.add_word("中国人民", {"zho1ng", "guo2", "re2n", "mi2n"});
  const auto completions = e.query_grouped("ni", 8).completions;
  EXPECT_NE(std::find(completions.begin(), completions.end(), pinyin::Completion{"你们", 1}),
            completions.end());
  EXPECT_EQ(e.query_abbrev("zgr", 8), Words{"中国人民"});
  EXPECT_EQ(e.query_short("nim", 8), Words{"你们"});
}

// Copies share the built lists: a word learned in one shows in none of the others, neither
// its lists nor the completions and short keys it created, and the built engine stays as it was.
TEST(Update, LearnedWordStaysInItsCopy) {
  PinyinEngine learner = built();
  const PinyinEngine other = learner;
  learner.add_word("你们", {"ni3", "me5n"});
  learner.add_word("中国人民", {"zho1ng", "guo2", "re2n", "mi2n"});
  learner.add_word("泥", {"ni2"});
  const auto completes = [](const PinyinEngine& e, const char* key, const std::string& word) {
    const auto completions = e.query_grouped(key, 8).completions;
    return std::find_if(completions.begin(), completions.end(),
                        [&](const auto& c) { return c.word == word; }) != completions.end();
  };
  EXPECT_EQ(list(learner, IndexName::main, "ni").front(), "泥");
  EXPECT_TRUE(completes(learner, "ni", "你们"));
  EXPECT_TRUE(completes(learner, "zhongguo", "中国人民"));
  EXPECT_EQ(learner.query_abbrev("zgr", 8), Words{"中国人民"});
  EXPECT_EQ(learner.query_mixed("nim", 8), Words{"你们"});
  for (const PinyinEngine* e : {&other, &built()}) {
    EXPECT_EQ(list(*e, IndexName::main, "ni"), list(built(), IndexName::main, "ni"));
    EXPECT_EQ(list(*e, IndexName::main, "nimen"), Words{});
    EXPECT_FALSE(completes(*e, "ni", "你们"));
    EXPECT_FALSE(completes(*e, "zhongguo", "中国人民"));
    EXPECT_EQ(e->query_abbrev("zgr", 8), Words{});
    EXPECT_EQ(e->query_mixed("nim", 8), Words{});
    EXPECT_FALSE(e->is_real_word("你们"));
  }
  EXPECT_EQ(other.index_copy(IndexName::main), built().index_copy(IndexName::main));
}

// A copy that installs corpus words after the engine was shared re-sorts its own lists only.
TEST(Update, CorpusResortOfACopyLeavesTheOthers) {
  const PinyinEngine shared = built();
  PinyinEngine e = shared;
  const Words before = list(shared, IndexName::main, "shiyan");
  e.set_corpus_words({before[2]});
  EXPECT_EQ(list(e, IndexName::main, "shiyan"), (Words{before[0], before[2], before[1]}));
  EXPECT_EQ(list(shared, IndexName::main, "shiyan"), before);
  EXPECT_EQ(list(built(), IndexName::main, "shiyan"), before);
  EXPECT_TRUE(e.tables->is_corpus_word(before[2]));
  EXPECT_FALSE(shared.tables->is_corpus_word(before[2]) ||
               built().tables->is_corpus_word(before[2]));
}

TEST(Update, CorpusWordsResortEveryList) {
  PinyinEngine e = built();
  const Words before = list(e, IndexName::main, "shiyan");
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(before[0], "事宴");  // the only word with a frequency
  ASSERT_EQ(list(e, IndexName::abbrev, "sy"), before);

  e.set_corpus_words({});
  EXPECT_EQ(list(e, IndexName::main, "shiyan"), before);

  // The last of two equal words comes first as a corpus word, still after 事宴's frequency.
  e.add_word(before[2], {"shi4", "ya4n"});
  e.set_corpus_words({before[2]});
  const Words want = {before[0], before[2], before[1]};
  EXPECT_EQ(list(e, IndexName::main, "shiyan"), want);
  EXPECT_EQ(list(e, IndexName::abbrev, "sy"), want);
  EXPECT_TRUE(e.tables->is_corpus_word(before[2]) && e.tables->corpus_word_count == 1);

  e.set_corpus_words({});
  EXPECT_TRUE(e.tables->is_corpus_word(before[2]) && e.tables->corpus_word_count == 1);
  // A new set replaces the old one.
  e.set_corpus_words({before[1]});
  EXPECT_TRUE(e.tables->is_corpus_word(before[1]) && !e.tables->is_corpus_word(before[2]));
}

// Five characters the rank table lacks pass 2^63 when their ranks are added: the sum must stick
// at the top, or the word would sort before every known one.
TEST(Update, UnknownCharactersSortLastAfterResort) {
  PinyinEngine e = built();
  const Words readings = {"zho1ng", "hua2", "re2n", "mi2n", "guo2"};
  e.add_word("中华人民国", readings);
  e.add_word("\U00020000\U00020001\U00020002\U00020003\U00020004", readings);
  e.set_corpus_words({"事宴"});
  EXPECT_EQ(list(e, IndexName::main, "zhonghuarenminguo").front(), "中华人民国");
}

// 绿萼 (lv4 e4) stands under lve beside 略 (lve4), and so under the twin lue. Ranked under
// "lue" itself, where no character is read by default, 略 would count as a rare reading and go
// after 绿萼 in spite of its frequency; "lue" must list what "lve" lists, however the corpus
// words come: at the build, installed afterwards, or after a learned word changed the lists.
TEST(Update, TwinListsRankUnderTheVSpelledKey) {
  Fixture f;
  f.ch("略", {"lve4"}).ch("绿", {"lv4"}).ch("萼", {"e4"}).ch("路", {"lu4"});
  f.phrase("绿萼", {"lv4", "e4"}).freq("略", 3378).freq("绿萼", 596);
  word_pool::WordPool corpus;
  corpus.add("绿萼");
  struct Way {
    const char* name;
    PinyinEngine engine;
  };
  Way ways[] = {{"corpus at the build", PinyinEngine::build(f.record, corpus)},
                {"corpus installed", PinyinEngine::build(f.record)},
                {"learned, then installed", PinyinEngine::build(f.record)}};
  ways[1].engine.set_corpus_words({"绿萼"});
  ways[2].engine.add_word("绿萼", {"lv4", "e4"});
  ways[2].engine.set_corpus_words({"绿萼"});
  for (const Way& way : ways) {
    const Words lve = list(way.engine, IndexName::main, "lve");
    EXPECT_EQ(lve, (Words{"略", "绿萼"})) << way.name;
    EXPECT_EQ(list(way.engine, IndexName::main, "lue"), lve) << way.name;
  }
}

}  // namespace
