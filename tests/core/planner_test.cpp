// Whole-sentence planning on small inline dictionaries: the lattice's gates, its scores (phrase
// words over lone characters, bigram followers, ties kept by list order) and the greedy
// planner's backtracking, depth limit and shared budget.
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
      {"woa", "none"},         // under 4 bytes
      {"wo你ai", "none"},      // not ASCII
      {"nihaoq", "none"},      // q cuts into nothing
      {"nihao", "你好"},       // one phrase beats 你 + 好 at -1.0 each
      {"woaini", "我 爱 你"},  // keys that are no phrase keys still plan, at -1.0 a span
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
