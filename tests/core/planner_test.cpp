// Whole-sentence planning on small inline dictionaries: the lattice's gates, its scores (every
// piece costs its share of the corpus, phrase words over lone characters, bigram followers, ties
// kept by list order) and the greedy planner's backtracking, depth limit and shared budget.
#include "planner.h"

#include <gtest/gtest.h>

#include <random>

#include "core/pinyin_fixture.h"
#include "ime.h"

namespace {

using ime::Ime;
using ime::RunPiece;

// 北京 and 背景 share a key and score alike (dictionary words, no corpus frequency).
Ime session() {
  Fixture f;
  f.ch("你", {"ni3"}).ch("好", {"ha3o"}).ch("我", {"wo3"}).ch("爱", {"a4i"});
  f.ch("北", {"be3i"}).ch("京", {"ji1ng"}).ch("西", {"xi1"}).ch("安", {"a1n"});
  f.phrase("你好", {"ni3", "ha3o"}).phrase("北京", {"be3i", "ji1ng"});
  f.phrase("背景", {"be4i", "ji3ng"}).phrase("西安", {"xi1", "a1n"});
  return Ime::new_with_wubi(std::move(f.record), wubi86::WubiEngine{});
}

std::shared_ptr<const data::BigramTable> table(const data::Bigrams& followers) {
  return std::make_shared<const data::BigramTable>(data::BigramTable::build(followers));
}

std::string shown(const std::optional<std::vector<RunPiece>>& plan) {
  if (!plan) return "none";
  std::string out;
  for (const RunPiece& p : *plan)
    out += (out.empty() ? "" : " ") + p.text + (p.syllable ? "'" : "");
  return out;
}

TEST(PlanLattice, Gates) {
  const Ime s = session();
  const struct {
    const char* key;
    const char* expected;
  } cases[] = {
      {"woa", "none"},     // under 4 bytes
      {"wo你ai", "none"},  // not ASCII
      {"nihaoq", "none"},  // q cuts into nothing
      // With no frequencies every piece still costs: one phrase beats 你 + 好.
      {"nihao", "你好"},
      {"woaini", "我 爱 你"},  // keys that are no phrase keys still plan, as lone characters
  };
  for (const auto& c : cases) EXPECT_EQ(shown(s.plan_lattice(c.key)), c.expected) << c.key;
}

// Equal scores keep the word listed first; a bigram follower of the word before gains 1.5.
TEST(PlanLattice, TiesAndBigrams) {
  Ime s = session();
  const std::vector<std::string> list =
      s.pinyin.list_of(pinyin::IndexName::main, "beijing")->to_vector();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(shown(s.plan_lattice("nihaobeijing")), "你好 " + list[0]);
  // The context is the previous word's last one to four characters.
  for (const char* context : {"你好", "好"}) {
    s.bigrams = table(data::Bigrams{{context, {list[1]}}});
    EXPECT_EQ(shown(s.plan_lattice("nihaobeijing")), "你好 " + list[1]) << context;
  }
  // A follower of a word that is not the one before gains nothing.
  s.bigrams = table(data::Bigrams{{"你", {list[1]}}});
  EXPECT_EQ(shown(s.plan_lattice("nihaobeijing")), "你好 " + list[0]);
}

// With frequencies a piece scores the log of its share of the corpus, so two frequent characters
// cost more than one rarer phrase spanning both: frequent words no longer win by their number.
// 的 stands for the rest of a corpus, whose total makes every share small.
TEST(PlanLattice, FrequentPiecesDoNotWinByTheirNumber) {
  Fixture f;
  f.ch("元", {"yua2n"}).ch("两", {"lia3ng"}).ch("原", {"yua2n"}).ch("谅", {"lia4ng"});
  f.ch("的", {"de5"});
  // 元 and 两 are phrases of their own, so their keys are phrase keys.
  f.phrase("元", {"yua2n"}).phrase("两", {"lia3ng"}).phrase("原谅", {"yua2n", "lia4ng"});
  f.freq("元", 1000).freq("两", 1000).freq("原谅", 50).freq("的", 100000);
  const Ime s = Ime::new_with_wubi(std::move(f.record), wubi86::WubiEngine{});
  EXPECT_EQ(shown(s.plan_lattice("yuanliang")), "原谅");
}

// A lone syllable chooses among its characters as a phrase span chooses among its words: a
// character following the word before in the bigram table wins over the more frequent first.
TEST(PlanLattice, LoneSyllableTakesBigramFollower) {
  Fixture f;
  f.ch("你", {"ni3"}).ch("好", {"ha3o"}).ch("大", {"da4"}).ch("打", {"da3"}).ch("的", {"de5"});
  f.phrase("你好", {"ni3", "ha3o"});
  f.freq("大", 3000).freq("打", 1000).freq("你好", 500).freq("的", 100000);
  Ime s = Ime::new_with_wubi(std::move(f.record), wubi86::WubiEngine{});
  ASSERT_EQ(s.pinyin.list_of(pinyin::IndexName::main, "da")->front(), "大");
  EXPECT_EQ(plan_text(*s.plan_lattice("nihaoda")), "你好大");
  s.bigrams = table(data::Bigrams{{"你好", {"打"}}});
  EXPECT_EQ(plan_text(*s.plan_lattice("nihaoda")), "你好打");
}

// Keys that cut several ways: xian (西安, 先), fangan (方案, 反感), beijing (北京, 背景), ai (爱,
// or 哎 after 我), and phrases of 14 and 16 letters (中华人民, 北京天安门) over shorter ones, with
// frequencies and followers, so that a path's choices depend on letters well behind and ahead of
// them.
Ime sentence_session() {
  Fixture f;
  for (const auto& [c, reading] : std::vector<std::pair<const char*, const char*>>{
           {"我", "wo3"},  {"爱", "a4i"},   {"哎", "a1i"},    {"你", "ni3"},   {"好", "ha3o"},
           {"北", "be3i"}, {"京", "ji1ng"}, {"背", "be4i"},   {"景", "ji3ng"}, {"西", "xi1"},
           {"安", "a1n"},  {"先", "xia1n"}, {"中", "zho1ng"}, {"华", "hua2"},  {"人", "re2n"},
           {"民", "mi2n"}, {"国", "guo2"},  {"天", "tia1n"},  {"门", "me2n"},  {"方", "fa1ng"},
           {"案", "a4n"},  {"反", "fa3n"},  {"感", "ga3n"}}) {
    f.ch(c, {reading});
  }
  f.phrase("你好", {"ni3", "ha3o"}).phrase("北京", {"be3i", "ji1ng"});
  f.phrase("背景", {"be4i", "ji3ng"}).phrase("西安", {"xi1", "a1n"});
  f.phrase("中华", {"zho1ng", "hua2"}).phrase("人民", {"re2n", "mi2n"});
  f.phrase("中华人民", {"zho1ng", "hua2", "re2n", "mi2n"}).phrase("中国", {"zho1ng", "guo2"});
  f.phrase("天安门", {"tia1n", "a1n", "me2n"}).phrase("方案", {"fa1ng", "a4n"});
  f.phrase("反感", {"fa3n", "ga3n"})
      .phrase("北京天安门", {"be3i", "ji1ng", "tia1n", "a1n", "me2n"});
  f.freq("我", 900).freq("爱", 2).freq("你", 800).freq("中国", 300).freq("西安", 40);
  f.freq("先", 500).freq("方案", 60).freq("反感", 20).freq("中华", 30).freq("人民", 200);
  f.freq("中华人民", 5).freq("北京天安门", 30).freq("的", 100000);
  Ime s = Ime::new_with_wubi(std::move(f.record), wubi86::WubiEngine{});
  s.bigrams = table(
      data::Bigrams{{"北京", {"天安门"}}, {"西安", {"方案"}}, {"我", {"哎"}}, {"国", {"人民"}}});
  return s;
}

// The plan of a session that keeps its lattice from key to key equals that of one planning the
// key afresh, whatever the edit between two keys: letters typed or taken off the end (with
// tails that plan to nothing until their syllable is whole), syllables put in, taken out or
// changed anywhere, and now and then a letter changed anywhere.
TEST(PlanLattice, KeptStateGivesTheFreshPlan) {
  const Ime base = sentence_session();
  Ime s = base.clone();
  const std::vector<std::string> syllables = {
      "wo",  "ai",   "ni",    "hao", "beijing", "xian", "fangan", "zhonghua", "renmin",
      "guo", "tian", "anmen", "an",  "zhong",   "hua",  "ren",    "min",      "fang"};
  std::mt19937 rng(20261216);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  // The key as typed syllables; the last may be a syllable's first letters.
  std::vector<std::string> pieces;
  const auto next_letter = [&] {
    const std::string* whole = nullptr;
    if (!pieces.empty()) {
      for (const std::string& syllable : syllables) {
        if (syllable.size() > pieces.back().size() && syllable.rfind(pieces.back(), 0) == 0) {
          whole = &syllable;
          break;
        }
      }
    }
    if (whole != nullptr) {
      pieces.back().push_back((*whole)[pieces.back().size()]);
    } else {
      pieces.push_back(syllables[pick(syllables.size())].substr(0, 1));
    }
  };
  const auto at = [&] { return static_cast<std::ptrdiff_t>(pick(pieces.size() - 1)); };
  std::size_t planned = 0;
  const auto check = [&](const std::string& key) {
    const auto kept = s.plan_lattice(key);
    ASSERT_EQ(shown(kept), shown(base.clone().plan_lattice(key))) << key;
    if (kept) ++planned;
  };
  // A sentence typed letter by letter first: each position is in turn the first one scored
  // again, whatever the longest edge into it (北京天安门, 16 letters).
  const std::string sentence = "woaibeijingtiananmenxianfanganzhonghuarenminwoaini";
  for (std::size_t n = 1; n <= sentence.size(); ++n) {
    ASSERT_NO_FATAL_FAILURE(check(sentence.substr(0, n)));
  }
  for (int step = 0; step < 1500; ++step) {
    const std::string& syllable = syllables[pick(syllables.size())];
    switch (pieces.size() < 3 ? 0 : pick(16)) {
      case 10:  // letters off the end
        for (std::size_t k = 1 + pick(12); k > 0 && !pieces.empty(); --k) {
          pieces.back().pop_back();
          if (pieces.back().empty()) pieces.pop_back();
        }
        break;
      case 11:
        pieces.insert(pieces.begin() + at(), syllable);
        break;
      case 12:
        pieces.erase(pieces.begin() + at());
        break;
      case 13:
      case 14:
        pieces[static_cast<std::size_t>(at())] = syllable;
        break;
      case 15:
        if (pick(4) == 0) {
          std::string& piece = pieces[static_cast<std::size_t>(at())];
          piece[pick(piece.size())] = "aegnoqu"[pick(7)];
        }
        break;
      default:
        next_letter();
    }
    if (pieces.size() > 40) pieces.erase(pieces.begin(), pieces.begin() + 10);
    std::string key;
    for (const std::string& piece : pieces) key += piece;
    ASSERT_NO_FATAL_FAILURE(check(key)) << "step " << step;
  }
  EXPECT_GT(planned, 200u);  // the comparison covers plans, not only keys that have none
}

// What a kept lattice was scored with besides the key: learning a word or replacing the bigram
// table between two keys that share their front changes the plan there as planning afresh does.
TEST(PlanLattice, KeptStateFollowsTheEngineAndTable) {
  const std::string key = "woaibeijingtiananmenxianfanganzhonghuarenmin";
  const struct {
    const char* change;
    void (*apply)(Ime&);
    const char* front;  // of the plan after the change
  } cases[] = {
      {"learned word", [](Ime& s) { s.learn_phrase_inner("我爱", true); }, "我爱 "},
      {"other table",
       [](Ime& s) {
         s.bigrams = table(data::Bigrams{{"我", {"爱"}}});
       },
       "我 爱 "},
      {"empty table", [](Ime& s) { s.bigrams = table({}); }, "我 爱 "},
  };
  for (const auto& c : cases) {
    Ime s = sentence_session();
    ASSERT_EQ(shown(s.plan_lattice(key)).rfind("我 哎 ", 0), 0u);
    c.apply(s);
    const std::string after = shown(s.plan_lattice(key + "wo"));
    EXPECT_EQ(after.rfind(c.front, 0), 0u) << c.change << ": " << after;
    Ime fresh = s.clone();
    fresh.lattice_cache = {};
    EXPECT_EQ(after, shown(fresh.plan_lattice(key + "wo"))) << c.change;
  }
}

TEST(PlanRun, Backtracking) {
  const Ime s = session();
  const struct {
    const char* text;
    bool allow_short;
    const char* expected;
  } cases[] = {
      {"", false, ""},
      {"nihao", false, "你好"},
      {"woaini", false, "我 爱 你"},
      // The known prefix xian (西安) and the syllable xi leave tails that do not plan; only
      // the mixed prefix xia (xi an) leaves one that does.
      {"xiani", false, "none"},
      {"xiani", true, "西安 你"},
  };
  for (const auto& c : cases) {
    unsigned budget = ime::kPlanBudget;
    EXPECT_EQ(shown(s.plan_run(c.text, c.allow_short, 0, budget)), c.expected) << c.text;
  }
}

// Each call spends one unit of one budget, the recursion's included: woai takes two calls.
TEST(PlanRun, BudgetAndDepth) {
  const Ime s = session();
  unsigned budget = 1;
  EXPECT_FALSE(s.plan_run("woai", false, 0, budget));
  EXPECT_EQ(budget, 0u);
  budget = 2;
  EXPECT_EQ(shown(s.plan_run("woai", false, 0, budget)), "我 爱");
  EXPECT_EQ(budget, 0u);
  budget = ime::kPlanBudget;
  EXPECT_FALSE(s.plan_run("wo", false, ime::kPlanMaxDepth, budget));
  EXPECT_EQ(shown(s.plan_run("wo", false, ime::kPlanMaxDepth - 1, budget)), "我");
}

}  // namespace
