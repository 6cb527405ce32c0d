// Whole-sentence planning on small inline dictionaries: the lattice's gates, its scores (every
// piece costs its share of the corpus, phrase words over lone characters, bigram followers, ties
// kept by list order) and the greedy planner's backtracking, depth limit and shared budget.
#include "planner.h"

#include <gtest/gtest.h>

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
    s.bigrams = std::make_shared<const data::BigramTable>(
        data::BigramTable::build(data::Bigrams{{context, {list[1]}}}));
    EXPECT_EQ(shown(s.plan_lattice("nihaobeijing")), "你好 " + list[1]) << context;
  }
  // A follower of a word that is not the one before gains nothing.
  s.bigrams = std::make_shared<const data::BigramTable>(
      data::BigramTable::build(data::Bigrams{{"你", {list[1]}}}));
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
  s.bigrams = std::make_shared<const data::BigramTable>(
      data::BigramTable::build(data::Bigrams{{"你好", {"打"}}}));
  EXPECT_EQ(plan_text(*s.plan_lattice("nihaoda")), "你好打");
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
