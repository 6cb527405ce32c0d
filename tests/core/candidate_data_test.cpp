// The candidates of syllables typed alone over the shipped coredata/, as a host loads it. A
// character outside the 8105 of the 2013 table that simplified text does not write (a misprint,
// a variant, a traditional or Japanese form, one nobody types) never holds the first rows of
// one, yet stays within reach under each of its readings; those outside the table that people
// type (囧, 诶, 咗) keep their frequency and their rows. Skips when coredata/ is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/shipped_session.h"
#include "utf8.h"

namespace {

const std::string kDir = VORLEN_COREDATA_DIR;
// A page of the candidate window.
constexpr std::size_t kFirstRows = 9;

// Characters outside the table that simplified text writes and that may lead a lone key: the
// internet's 囧, the interjection 诶, everyday and vulgar speech (跩, 屌, 肏), the Cantonese 嘅, 咗
// and 冇, strokes typed as themselves (丨, 丿), and 飚, 朊, 氽, 礽. Any other is rare here,
// whatever count the data gives it: a misprint of a common character (佷 for 很, 巿 for 市), a
// variant (燉, 珮), a traditional or Japanese form (説, 発) or a character nobody types (檌, 妚).
const std::set<std::string> kTypedOutsideTheTable = {
    "囧", "诶", "跩", "屌", "肏", "嘅", "咗", "冇", "丨", "丿", "飚", "朊", "氽", "礽",
};

std::vector<std::string> candidates_of(ime::Ime& session, const std::string& key) {
  session.reset();
  for (char c : key) session.on_char(static_cast<char32_t>(c));
  std::vector<std::string> texts;
  for (const ime::Candidate& c : session.candidates) texts.push_back(c.text);
  return texts;
}

// The row (from 1) of `text` among the candidates of `key`; 0 when it is not there.
std::size_t row_of(ime::Ime& session, const std::string& key, const std::string& text) {
  const std::vector<std::string> texts = candidates_of(session, key);
  const auto found = std::find(texts.begin(), texts.end(), text);
  return found == texts.end() ? 0 : static_cast<std::size_t>(found - texts.begin()) + 1;
}

std::set<std::string> common_characters() {
  std::ifstream table(kDir + "/../tools/data/table2013.txt");
  std::set<std::string> common;
  for (std::string line; std::getline(table, line);) common.insert(line);
  return common;
}

// Every syllable of the index and every start of one: "n", "ng", "e", "en", "zhu", "zhua". A
// rare character, one outside the 8105 that kTypedOutsideTheTable does not name, may stand on
// the first page only where nothing else follows it ("cei" has 𤭢 alone).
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
    return utf8::count(text) == 1 && !common.contains(text) &&
           !kTypedOutsideTheTable.contains(text);
  };
  for (const std::string& key : keys) {
    const std::vector<std::string> texts = candidates_of(*session, key);
    const auto first_rows = texts.begin() + std::min(texts.size(), kFirstRows);
    const auto first_rare = std::find_if(texts.begin(), first_rows, rare);
    if (first_rare == first_rows) continue;
    const auto after = std::find_if_not(first_rare, texts.end(), rare);
    EXPECT_TRUE(after == texts.end()) << key << ": " << *first_rare << " at row "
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
// 诶 603, the Cantonese 咗 and 冇), forms it met in mixed text (爲, 説, 発) and, a few hundred
// times at most, misprints, variants and characters nobody types: only those that simplified
// text writes keep their count, and with it their rows.
TEST(CandidateData, CharactersPeopleTypeKeepTheirFrequencyAndRows) {
  ime::Ime* session = shipped_session();
  if (session == nullptr) GTEST_SKIP() << "no coredata/";
  for (const char* counted : {"囧", "诶", "屌", "跩", "朊", "飚", "咗", "冇"}) {
    EXPECT_TRUE(session->pinyin.tables->freq_of(counted)) << counted << " has no frequency";
  }
  const struct {
    const char* what;
    const char* characters;
  } uncounted[] = {
      {"forms of other characters", "爲裡復説発対楽黒𠮾"},
      {"misprints of 市 福 挺 妹 苗 清 的 了 很", "巿褔挻妺苖凊旳暸佷"},
      {"variants of 炖 昆 参 凌 佩", "燉崑蔘淩珮"},
      {"characters nobody types", "檌妚涳蠛雥痠"},
  };
  for (const auto& group : uncounted) {
    const std::string_view characters = group.characters;
    for (std::size_t pos = 0; pos < characters.size();) {
      const std::string character = utf8::encode(utf8::decode(characters, pos));
      EXPECT_FALSE(session->pinyin.tables->freq_of(character))
          << character << " has one, among the " << group.what;
    }
  }
  // Each keeps its rows, and leaves room for the words of the key: a character with a count it
  // should not have would push 最爱 off the first page of zui.
  const struct {
    const char* key;
    const char* text;
    std::size_t rows;  // it stands within the first this many
  } cases[] = {
      {"jiong", "囧", kFirstRows},   {"zhuai", "跩", kFirstRows},   {"ruan", "朊", kFirstRows},
      {"biao", "飚", kFirstRows},    {"zuo", "咗", 2 * kFirstRows}, {"diao", "屌", 2 * kFirstRows},
      {"mao", "冇", 2 * kFirstRows}, {"ei", "诶", kFirstRows},      {"ei", "欸", kFirstRows},
      {"ng", "嗯", kFirstRows},      {"za", "咱", kFirstRows},      {"zui", "最爱", kFirstRows},
  };
  for (const auto& c : cases) {
    const std::size_t row = row_of(*session, c.key, c.text);
    EXPECT_TRUE(row > 0 && row <= c.rows) << c.key << " " << c.text << " row " << row;
  }
}

}  // namespace
