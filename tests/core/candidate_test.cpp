// The candidate list on small inline dictionaries: the order of its steps and their gates
// (sentence candidate, exact words, early and late abbreviations, typo and fuzzy words, near and
// far completions, prefix tiers), the wubi86 scheme with and without the z wildcard, the mixed
// scheme, the fallbacks, the cap, and the user's order over the leading learnable run.
#include "candidate.h"

#include <gtest/gtest.h>

#include "core/pinyin_fixture.h"
#include "ime.h"
#include "utf8.h"

namespace {

using ime::Ime;

Fixture base_fixture() {
  Fixture f;
  f.ch("你", {"ni3"}).ch("好", {"ha3o"}).ch("中", {"zho1ng"}).ch("国", {"guo2"});
  f.ch("人", {"re2n"}).ch("我", {"wo3"}).ch("爱", {"a4i"}).ch("北", {"be3i"});
  f.ch("京", {"ji1ng"}).ch("西", {"xi1"}).ch("安", {"a1n"}).ch("下", {"xia4"});
  f.ch("先", {"xia1n"}).ch("金", {"ji1n"});
  f.phrase("你好", {"ni3", "ha3o"}).phrase("中国", {"zho1ng", "guo2"});
  f.phrase("中国人", {"zho1ng", "guo2", "re2n"}).phrase("北京", {"be3i", "ji1ng"});
  f.phrase("西安", {"xi1", "a1n"});
  return f;
}

wubi86::WubiEngine wubi_fixture() {
  wubi86::WubiEngine wubi;
  // Learned words go first: 戈 before 工 leaves 工 first.
  for (const auto& [code, word] : {std::pair{"a", "戈"},
                                   {"a", "工"},
                                   {"aa", "式"},
                                   {"ab", "节"},
                                   {"aab", "东"},
                                   {"ni", "怩"}}) {
    wubi.add_word(code, word);
  }
  return wubi;
}

Ime session(Fixture f = base_fixture(), std::uint8_t scheme = ime::kSchemePinyin) {
  Ime s = Ime::new_with_wubi(std::move(f.record), wubi_fixture());
  s.scheme = scheme;
  return s;
}

void type(Ime& s, std::string_view letters) {
  for (char c : letters) s.on_char(static_cast<char32_t>(c));
}

// "text|source|consumed|L" (L learnable, - not), with "|note" when there is one.
std::vector<std::string> shown(const Ime& s) {
  std::vector<std::string> out;
  for (const ime::Candidate& c : s.candidates) {
    out.push_back(c.text + "|" + c.source + "|" + std::to_string(c.consumed) + "|" +
                  (c.learnable ? "L" : "-") + (c.note.empty() ? "" : "|" + c.note));
  }
  return out;
}

using List = std::vector<std::string>;

struct Case {
  const char* name;
  const char* letters;
  List expected;
  std::uint32_t features = ime::kDefaultFeatures;
  std::uint8_t scheme = ime::kSchemePinyin;
};

void check(const Fixture& f, const Case& c) {
  Ime s = session(f, c.scheme);
  s.features = c.features;
  type(s, c.letters);
  EXPECT_EQ(shown(s), c.expected) << c.name;
}

TEST(Candidates, PinyinSteps) {
  const std::uint32_t no_typo = ime::kDefaultFeatures & ~ime::kTypo;
  const std::uint32_t no_sentence = ime::kDefaultFeatures & ~ime::kSentence;
  const Case cases[] = {
      {"exact, near completion, far completion",
       "zhong",
       {"中|py|0|L", "中国|py|0|-", "中国人|py|0|-"}},
      {"5 bytes get no sentence", "woain", {"我|pre|2|-"}},
      {"6 bytes without exact words get one", "woaini", {"我爱你|py|0|L", "我|pre|2|-"}},
      {"no sentence with the feature off", "woaini", {"我|pre|2|-"}, no_sentence},
      {"a sentence ahead of the prefix tier", "woaibeijing", {"我爱北京|py|0|L", "我|pre|2|-"}},
      {"abbreviations early without exact words, then typo words",
       "nh",
       {"你好|ab|0|-", "你|py|0|-"}},
      {"late abbreviations under 6 candidates, before far completions",
       "xia",
       {"下|py|0|L", "西安|ab|0|-", "先|py|0|-"}},
      {"no abbreviations with the feature off",
       "xia",
       {"下|py|0|L", "先|py|0|-", "西安|py|0|-"},
       ime::kDefaultFeatures & ~ime::kAbbrev},
      {"typo word, then the prefix tier", "nihap", {"你好|py|0|-", "你|pre|2|-"}},
      {"no typo words with the feature off", "nihap", {"你|pre|2|-"}, no_typo},
      {"pinyin fallback: a proper prefix", "nix", {"你|py|2|L"}, no_typo},
      {"nothing known: the typed text", "qqq", {"qqq|raw|0|-"}},
      {"mixed scheme: pinyin first, then wubi86",
       "ni",
       {"你|py|0|L", "你好|py|0|-", "怩|wb|0|L"},
       ime::kDefaultFeatures,
       ime::kSchemeMixed},
      {"mixed scheme: z is no wildcard",
       "zhong",
       {"中|py|0|L", "中国|py|0|-", "中国人|py|0|-"},
       ime::kDefaultFeatures,
       ime::kSchemeMixed},
      {"mixed scheme: both fallbacks, pinyin first",
       "nib",
       {"你|py|2|L", "怩|wb|2|L"},
       no_typo,
       ime::kSchemeMixed},
  };
  for (const Case& c : cases) check(base_fixture(), c);
}

// "a" is one substitution away from "y", but a first keystroke is no typo: "y" lists what it
// begins, not 啊.
TEST(Candidates, ALoneLetterGetsNoTypoWords) {
  Fixture f = base_fixture();
  f.ch("啊", {"a1"}).ch("呀", {"ya1"});
  check(f, {"lone letter", "y", {"呀|py|0|-"}});
  check(f,
        {"two letters may be a typo", "yx", {"呀|py|0|-"}, ime::kDefaultFeatures & ~ime::kAbbrev});
}

// "w", "zh", "zhon": a syllable begun, no syllable yet.
TEST(Candidates, ASyllableBegun) {
  struct Begun {
    Case c;
    Fixture f;
  };
  Fixture w;  // 我 is wo, whose o alone is no syllable; 外 is wai, whose ai is one
  w.ch("我", {"wo3"}).ch("外", {"wa4i"}).ch("爱", {"a4i"});
  Fixture w_used = w;  // by spelling 哇 (wa) would come first
  w_used.ch("哇", {"wa1"}).freq("我", 900).freq("外", 50).freq("哇", 10);
  Fixture n;  // no character but a rare one reads a bare n
  n.ch("你", {"ni3"}).ch("㕶", {"n3"}).freq("你", 800);
  Fixture zh;
  zh.ch("中", {"zho1ng"}).ch("站", {"zha4n"}).ch("国", {"guo2"}).phrase("中国", {"zho1ng", "guo2"});
  Fixture zh_used;
  zh_used.ch("这", {"zhe4"}).ch("中", {"zho1ng"}).ch("最", {"zui4"}).ch("后", {"ho4u"});
  zh_used.phrase("最后", {"zui4", "ho4u"}).freq("这", 500).freq("中", 400).freq("最后", 100);
  const Begun cases[] = {
      {{"a one-vowel syllable finishes it as a longer final does, shorter first",
        "w",
        {"我|py|0|-", "外|py|0|-"}},
       w},
      {{"the most used characters first, not by spelling",
        "w",
        {"我|py|0|L", "外|py|0|L", "哇|py|0|L"}},
       w_used},
      {{"a rare character of the key itself no longer first", "n", {"你|py|0|L", "㕶|py|0|L"}}, n},
      {{"completions before typo words (zhan)", "zhon", {"中|py|0|-", "中国|py|0|-", "站|py|0|-"}},
       zh},
      {{"characters before initials words (zui hou)",
        "zh",
        {"这|py|0|L", "中|py|0|L", "最后|ab|0|-"}},
       zh_used},
  };
  for (const Begun& b : cases) check(b.f, b.c);
}

// Where words have frequencies, a character without one is one that running text does not show
// (𠮾, read ng). It follows the characters of its reading that have one, in its step, except
// that it stands on the first page ahead of no other candidate: a short list ends with it, a
// longer one takes it up right after its first page, ahead of the later steps' candidates.
TEST(Candidates, CharactersWithoutAFrequencyStayOffTheFirstPage) {
  Fixture ng;  // 那个 is a late abbreviation: the rare characters do not keep it away
  ng.ch("嗯", {"n2g"}).ch("唔", {"wu2", "n2g"}).ch("那", {"na4"}).ch("个", {"ge4"});
  ng.ch("㕶", {"n3", "n3g"}).ch("𠮾", {"n3", "n3g"});
  ng.phrase("那个", {"na4", "ge4"}).freq("嗯", 90).freq("唔", 5).freq("那个", 80);
  check(ng, {"a short list ends with them",
             "ng",
             {"嗯|py|0|L", "唔|py|0|L", "那个|ab|0|-", "㕶|py|0|L", "𠮾|py|0|L"}});

  Fixture zuo;  // eight near completions and a far one
  zuo.ch("做", {"zuo4"}).ch("作", {"zuo4"}).ch("咗", {"zuo3"}).freq("做", 900).freq("作", 800);
  const std::pair<const char*, const char*> near[] = {
      {"作业", "ye4"},  {"做饭", "fa4n"}, {"作家", "jia1"}, {"作品", "pi3n"},
      {"做人", "re2n"}, {"做事", "shi4"}, {"作文", "we2n"}, {"作者", "zhe3"}};
  for (const auto& [word, second] : near) zuo.phrase(word, {"zuo4", second});
  zuo.phrase("做作业", {"zuo4", "zuo4", "ye4"});
  check(zuo, {"after the first page, ahead of later candidates",
              "zuo",
              {"做|py|0|L", "作|py|0|L", "作业|py|0|-", "做饭|py|0|-", "作家|py|0|-", "作品|py|0|-",
               "做人|py|0|-", "做事|py|0|-", "作文|py|0|-", "咗|py|0|L", "作者|py|0|-",
               "做作业|py|0|-"}});

  Fixture unranked;  // no frequencies at all: nothing tells what running text shows
  unranked.ch("嗯", {"n2g"}).ch("㕶", {"n3g"}).ch("那", {"na4"}).ch("个", {"ge4"});
  unranked.phrase("那个", {"na4", "ge4"});
  check(unranked, {"no frequencies: by bytes", "ng", {"㕶|py|0|L", "嗯|py|0|L", "那个|ab|0|-"}});
}

// The characters kept for "w" are those of the engine the session has now.
TEST(Candidates, KeptCharactersFollowTheEngine) {
  Fixture f;
  f.ch("我", {"wo3"}).ch("外", {"wa4i"}).freq("我", 900).freq("外", 50);
  Ime s = session(f);
  type(s, "w");
  ASSERT_EQ(s.candidates.front().text, "我");
  f.freq("外", 1000);
  s.pinyin = pinyin::PinyinEngine::build(f.record);
  s.refresh();
  EXPECT_EQ(s.candidates.front().text, "外");
}

// Six characters read xia fill the list before the abbreviations would come late, so 西安
// comes only as a far completion.
TEST(Candidates, LateAbbreviationsOnlyUnderSix) {
  Fixture f = base_fixture();
  for (const char* c : {"夏", "吓", "虾", "峡", "霞"}) f.ch(c, {"xia4"});
  Ime s = session(std::move(f));
  type(s, "xia");
  ASSERT_EQ(s.candidates.size(), 8u);
  EXPECT_EQ(shown(s)[6], "先|py|0|-");
  EXPECT_EQ(shown(s)[7], "西安|py|0|-");
}

TEST(Candidates, WubiScheme) {
  const Case cases[] = {
      {"exact code words learnable, longer codes not", "aa", {"式|wb|0|L", "东|wb|0|-"}},
      {"z matches any letter; notes hold the codes",
       "az",
       {"式|wb|0|-|aa", "节|wb|0|-|ab", "东|wb|0|-|aab"}},
      {"a wildcard that matches nothing leaves the list empty", "xz", {}},
      {"wubi86 fallback: the longest code prefix", "abx", {"节|wb|2|L"}},
      {"no pinyin in the wubi86 scheme", "qqq", {"qqq|raw|0|-"}},
  };
  for (const Case& c : cases)
    check(base_fixture(), {c.name, c.letters, c.expected, c.features, ime::kSchemeWubi});
}

// "zhong|guoren": words for the letters before the caret consume just those, so committing one
// keeps "guoren"; completions and the sentence candidate would stand for letters not reached.
TEST(Candidates, CaretInside) {
  struct Inside {
    const char* name;
    const char* letters;
    std::size_t caret;
    List expected;
    std::uint32_t features = ime::kDefaultFeatures;
  };
  const Inside cases[] = {
      {"exact words", "zhongguoren", 5, {"中|py|5|L"}},
      {"abbreviation and typo words", "nhzz", 2, {"你好|ab|2|-", "你|py|2|-"}},
      {"fuzzy words", "jinqq", 3, {"金|py|3|L", "京|py|3|-"}, ime::kDefaultFeatures | ime::kFuzzy},
      {"no sentence for the letters before the caret", "woainiqq", 6, {"我|pre|2|-"}},
  };
  for (const Inside& c : cases) {
    Ime s = session();
    s.features = c.features;
    type(s, c.letters);
    s.composer.caret = c.caret;
    s.refresh();
    EXPECT_EQ(shown(s), c.expected) << c.name;
  }
}

// Three fuzzy keys of zanlan hold four words each: the step stops after eight.
TEST(Candidates, FuzzyWordsStopAtEight) {
  Fixture f;
  f.ch("赞", {"za4n"}).ch("展", {"zha3n"}).ch("脏", {"za1ng"});
  f.ch("蓝", {"la2n"}).ch("南", {"na2n"}).ch("郎", {"la2ng"});
  const char* const words[] = {"甲乙", "丙丁", "戊己", "庚辛", "子丑", "寅卯",
                               "辰巳", "午未", "申酉", "戌亥", "天地", "玄黄"};
  const std::vector<std::string> readings[] = {
      {"zha3n", "la2n"}, {"za1ng", "na2n"}, {"za1ng", "la2ng"}};
  for (std::size_t i = 0; i < 12; ++i) f.phrase(words[i], readings[i / 4]);
  for (const bool fuzzy : {false, true}) {
    Ime s = session(f);
    if (fuzzy) s.features |= ime::kFuzzy;
    type(s, "zanlan");
    std::size_t fuzzy_words = 0;
    for (const ime::Candidate& c : s.candidates) {
      if (c.source == "py" && !c.learnable) ++fuzzy_words;
    }
    EXPECT_EQ(fuzzy_words, fuzzy ? 8u : 0u) << "fuzzy " << fuzzy;
  }
}

// 600 far completions after one exact word: the capped step stops at 512 in all.
TEST(Candidates, CapStopsAt512) {
  Fixture f = base_fixture();
  for (char32_t i = 0; i < 600; ++i) {
    f.phrase(utf8::encode(0x4E00 + i) + "国人", {"zho1ng", "guo2", "re2n"});
  }
  Ime s = session(std::move(f));
  type(s, "zhong");
  EXPECT_EQ(s.candidates.size(), ime::kCandidateCap);
}

// The front end skips empty rows, which would shift every later index it commits by.
TEST(Candidates, NoEmptyText) {
  Ime s = session(base_fixture(), ime::kSchemeWubi);
  s.wubi.add_word("a", "");
  type(s, "a");
  ASSERT_FALSE(s.candidates.empty());
  for (const ime::Candidate& c : s.candidates) EXPECT_FALSE(c.text.empty());
}

TEST(Candidates, UserOrder) {
  struct Order {
    const char* name;
    const char* letters;
    std::vector<std::string> order;
    List first;  // the leading texts expected
    std::uint32_t features = ime::kDefaultFeatures;
    std::uint8_t scheme = ime::kSchemePinyin;
  };
  const Order cases[] = {
      {"listed exact words lead, most recent first", "xian", {"西安", "先"}, {"西安", "先"}},
      {"a word listed twice keeps its first place", "xian", {"先", "西安", "先"}, {"先", "西安"}},
      {"a completion is not learnable and stays",
       "zhong",
       {"中国人", "中国"},
       {"中", "中国", "中国人"}},
      {"off with the feature", "xian", {"西安"}, {}, ime::kDefaultFeatures & ~ime::kFreqOrder},
      {"wubi86 keys are the typed code",
       "a",
       {"戈"},
       {"戈", "工"},
       ime::kDefaultFeatures,
       ime::kSchemeWubi},
  };
  for (const Order& c : cases) {
    Ime plain = session(base_fixture(), c.scheme);
    plain.features = c.features;
    type(plain, c.letters);
    Ime s = session(base_fixture(), c.scheme);
    s.features = c.features;
    s.user_data.freq[c.letters] = c.order;
    type(s, c.letters);
    List texts;
    for (const ime::Candidate& cand : s.candidates) texts.push_back(cand.text);
    List expected = c.first;
    if (expected.empty()) {
      // Unchanged: the same list as without an order.
      for (const ime::Candidate& cand : plain.candidates) expected.push_back(cand.text);
    }
    texts.resize(std::min(texts.size(), expected.size()));
    EXPECT_EQ(texts, expected) << c.name;
    EXPECT_EQ(s.candidates.size(), plain.candidates.size()) << c.name;
  }
}

// The key is the canonical one: an order stored under "lve" applies to typed "lue".
TEST(Candidates, UserOrderUsesTheCanonicalKey) {
  Fixture f;
  f.ch("略", {"lve4"}).ch("掠", {"lve3"});
  Ime s = session(std::move(f));
  type(s, "lue");
  ASSERT_EQ(s.candidates.size(), 2u);
  const std::string second = s.candidates[1].text;
  s.user_data.freq["lve"] = {second};
  s.refresh();
  EXPECT_EQ(s.candidates[0].text, second);
}

}  // namespace
