// The pinyin index built from the shipped coredata/: typed sentences of the dev set split into
// syllables, and everyday keys find their words. Skips when coredata/ is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data.h"
#include "pinyin.h"

namespace {

const std::string kDir = VORLEN_COREDATA_DIR;

// Built once for the whole file: the build takes about a second.
const pinyin::PinyinEngine* shipped_engine() {
  static const std::unique_ptr<pinyin::PinyinEngine> engine =
      []() -> std::unique_ptr<pinyin::PinyinEngine> {
    if (!data::file_exists(kDir + "/index.json")) return nullptr;
    auto record = data::load_data_with_words(kDir + "/index.json", kDir + "/phrases.json",
                                             kDir + "/words.json");
    if (!record) return nullptr;
    record->corpus_freq = data::load_word_freq(kDir + "/wordfreq.json").value;
    return std::make_unique<pinyin::PinyinEngine>(pinyin::PinyinEngine::build(*record));
  }();
  return engine.get();
}

// A lone a, e or o is never a syllable, so "tianxiazuiederen" (最恶的人) does not split whole;
// about 1 % of the dev sentences hold one. A syllable missing from the character index would
// drop far more at once.
TEST(PinyinData, DevSentencesSplitIntoSyllables) {
  const auto* engine = shipped_engine();
  if (engine == nullptr) GTEST_SKIP() << "no coredata/";
  std::ifstream dev(VORLEN_SHARED_DIR "/data/pinyin-dev.tsv");
  if (!dev) GTEST_SKIP() << "no dev set";
  std::size_t lines = 0;
  std::vector<std::string> unsplit;
  for (std::string line; std::getline(dev, line); ++lines) {
    const std::string key = line.substr(0, line.find('\t'));
    if (pinyin::segment_syllables(key, engine->tables->syllables_by_letter).empty())
      unsplit.push_back(key);
  }
  ASSERT_GT(lines, 0u);
  EXPECT_LE(unsplit.size() * 50, lines) << "first unsplit key: " << unsplit.front();
}

TEST(PinyinData, EverydayKeysFindTheirWords) {
  const auto* engine = shipped_engine();
  if (engine == nullptr) GTEST_SKIP() << "no coredata/";
  struct Case {
    pinyin::IndexName index;
    const char* key;
    const char* word;
    std::size_t within;  // the word stands among this many first entries
  };
  const Case cases[] = {
      {pinyin::IndexName::main, "nihao", "你好", 1},
      {pinyin::IndexName::main, "zhongguo", "中国", 1},
      {pinyin::IndexName::main, "de", "的", 1},
      {pinyin::IndexName::main, "shi", "是", 3},
      {pinyin::IndexName::main, "lve", "略", 5},
      {pinyin::IndexName::main, "lue", "略", 5},  // the u spelling people type for lve
      {pinyin::IndexName::abbrev, "zg", "中国", 5},
      {pinyin::IndexName::mixed, "zhongg", "中国", 3},
  };
  for (const auto& c : cases) {
    const auto list = engine->list_of(c.index, c.key);
    ASSERT_TRUE(list.has_value()) << c.key;
    const auto words = list->to_vector();
    const auto end = words.begin() + static_cast<std::ptrdiff_t>(std::min(c.within, words.size()));
    EXPECT_NE(std::find(words.begin(), end, c.word), end) << c.key << " " << c.word;
  }
}

}  // namespace
