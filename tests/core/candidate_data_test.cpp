// The candidates of syllables typed alone over the shipped coredata/, as a host loads it. A
// character outside the 8105 of the 2013 table that running text does not show (a traditional
// or Japanese form, one of extension B) has no frequency and never holds the first rows of one,
// yet stays within reach under each of its readings; those outside the table that people type
// (囧, 诶, 咗) keep their frequency and their rows. Skips when coredata/ is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/shipped_session.h"
#include "utf8.h"

namespace {

const std::string kDir = VORLEN_COREDATA_DIR;
// A page of the candidate window.
constexpr std::size_t kFirstRows = 9;
// The first character of extension B: none of them or later is a form simplified text needs.
constexpr char32_t kExtensionB = 0x20000;

std::vector<std::string> candidates_of(ime::Ime& session, const std::string& key) {
  session.reset();
  for (char c : key) session.on_char(static_cast<char32_t>(c));
  std::vector<std::string> texts;
  for (const ime::Candidate& c : session.candidates) texts.push_back(c.text);
  return texts;
}

// The row (from 1) of `character` among the candidates of `key`; 0 when it is not there.
std::size_t row_of(ime::Ime& session, const std::string& key, const std::string& character) {
  const std::vector<std::string> texts = candidates_of(session, key);
  const auto found = std::find(texts.begin(), texts.end(), character);
  return found == texts.end() ? 0 : static_cast<std::size_t>(found - texts.begin()) + 1;
}

std::set<std::string> common_characters() {
  std::ifstream table(kDir + "/../tools/data/table2013.txt");
  std::set<std::string> common;
  for (std::string line; std::getline(table, line);) common.insert(line);
  return common;
}

// Every syllable of the index and every start of one: "n", "ng", "e", "en", "zhu", "zhua". A
// rare character, one outside the 8105 without a frequency or one of extension B and later, may
// stand on the first page only where nothing else follows it ("cei" has 𤭢 alone).
TEST(CandidateData, NoRareCharacterOnTheFirstRowsOfALoneSyllable) {
  ime::Ime* session = shipped_session();
  if (session == nullptr) GTEST_SKIP() << "no coredata/";
  const std::set<std::string> common = common_characters();
  ASSERT_EQ(common.size(), 8105u);
  std::set<std::string> keys;
  for (const std::string& syllable : session->pinyin.tables->syllable_list) {
    for (std::size_t n = 1; n <= syllable.size(); ++n) keys.insert(syllable.substr(0, n));
  }
  ASSERT_GT(keys.size(), 400u);
  const auto rare = [&](const std::string& text) {
    if (utf8::count(text) != 1 || common.contains(text)) return false;
    std::size_t pos = 0;
    return utf8::decode(text, pos) >= kExtensionB || !session->pinyin.tables->freq_of(text);
  };
  for (const std::string& key : keys) {
    const std::vector<std::string> texts = candidates_of(*session, key);
    const auto first_rows = texts.begin() + std::min(texts.size(), kFirstRows);
    const auto first_rare = std::find_if(texts.begin(), first_rows, rare);
    if (first_rare == first_rows) continue;
    const auto after = std::find_if_not(first_rare, texts.end(), rare);
    EXPECT_EQ(after, texts.end()) << key << ": " << *first_rare << " at row "
                                  << (first_rare - texts.begin() + 1) << " ahead of " << *after;
  }
}

// Not behind every other candidate: right after the first page of each key.
TEST(CandidateData, RareCharactersStayWithinReachUnderEachReading) {
  ime::Ime* session = shipped_session();
  if (session == nullptr) GTEST_SKIP() << "no coredata/";
  const struct {
    const char* key;
    const char* character;
  } cases[] = {
      {"n", "𧗈"}, {"n", "㕶"}, {"ng", "㕶"}, {"n", "𠮾"}, {"ng", "𠮾"}, {"ng", "嗯"},
  };
  for (const auto& c : cases) {
    const std::size_t row = row_of(*session, c.key, c.character);
    EXPECT_TRUE(row > 0 && row <= 2 * kFirstRows) << c.key << " " << c.character << " row " << row;
  }
}

// The word model counts characters outside the table that simplified text writes (囧 1,368,
// 诶 603, the Cantonese 咗 and 冇) and forms it met in mixed text (爲, 説, 発): only those that
// simplified text writes keep their count, and with it their rows.
TEST(CandidateData, CharactersPeopleTypeKeepTheirFrequencyAndRows) {
  ime::Ime* session = shipped_session();
  if (session == nullptr) GTEST_SKIP() << "no coredata/";
  for (const char* counted : {"囧", "诶", "屌", "跩", "朊", "飚", "咗", "冇"}) {
    EXPECT_TRUE(session->pinyin.tables->freq_of(counted)) << counted << " has no frequency";
  }
  // Other forms, and characters the model met only a few times (雥 3, 痠 2).
  for (const char* other_form :
       {"爲", "裡", "復", "説", "発", "対", "楽", "黒", "𠮾", "雥", "痠"}) {
    EXPECT_FALSE(session->pinyin.tables->freq_of(other_form)) << other_form << " has one";
  }
  const struct {
    const char* key;
    const char* character;
    std::size_t rows;  // it stands within the first this many
  } cases[] = {
      {"jiong", "囧", kFirstRows}, {"zhuai", "跩", kFirstRows}, {"zuo", "咗", 2 * kFirstRows},
      {"ei", "诶", kFirstRows},    {"ei", "欸", kFirstRows},    {"ng", "嗯", kFirstRows},
      {"za", "咱", kFirstRows},
  };
  for (const auto& c : cases) {
    const std::size_t row = row_of(*session, c.key, c.character);
    EXPECT_TRUE(row > 0 && row <= c.rows) << c.key << " " << c.character << " row " << row;
  }
}

}  // namespace
