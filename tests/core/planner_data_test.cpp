// Whole sentences planned over the shipped coredata/ (dictionary, word frequencies and bigram
// followers, as a host loads them): everyday sentences typed without a break come out right.
// Skips when coredata/ is absent.
#include <gtest/gtest.h>

#include <memory>

#include "data.h"
#include "ime.h"
#include "planner.h"

namespace {

const std::string kDir = VORLEN_COREDATA_DIR;

// Built once for the whole file: the build takes a few seconds.
const ime::Ime* shipped_session() {
  static const std::unique_ptr<ime::Ime> session = []() -> std::unique_ptr<ime::Ime> {
    if (!data::file_exists(kDir + "/index.json")) return nullptr;
    auto record = data::load_data_with_words(kDir + "/index.json", kDir + "/phrases.json",
                                             kDir + "/words.json");
    if (!record) return nullptr;
    record->corpus_freq = data::load_word_freq(kDir + "/wordfreq.json").value;
    auto built = std::make_unique<ime::Ime>(
        ime::Ime::new_with_wubi(std::move(*record), wubi86::WubiEngine{}));
    built->set_bigrams(data::load_bigrams(kDir + "/bigrams.json").value);
    return built;
  }();
  return session.get();
}

TEST(PlannerData, EverydaySentences) {
  const ime::Ime* session = shipped_session();
  if (session == nullptr) GTEST_SKIP() << "no coredata/";
  const struct {
    const char* key;
    const char* expected;
  } cases[] = {
      {"woshizhongguoren", "我是中国人"},
      {"womenqugongyuanwanba", "我们去公园玩吧"},
      {"tazaizheduanshijiannei", "他在这段时间内"},
  };
  for (const auto& c : cases) {
    const auto plan = session->plan_lattice(c.key);
    ASSERT_TRUE(plan) << c.key;
    EXPECT_EQ(ime::plan_text(*plan), c.expected) << c.key;
  }
}

}  // namespace
