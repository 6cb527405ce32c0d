// Checks the committed dictionary data in coredata/: every file loads under the engine's rules,
// every reading is written in the reading notation, glyph codes are private-use and unique, and
// every level-1 character has a reading and a wubi86 code. Bad data fails here, before it ships.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bigram_table.h"
#include "data.h"
#include "image_io.h"
#include "json.h"
#include "utf8.h"
#include "wubi86.h"

namespace {

const std::string kDir = VORLEN_COREDATA_DIR;
// The 8105 characters of the 2013 table in table order; the first 3500 are level 1.
const std::string kTableList = VORLEN_COREDATA_DIR "/../tools/data/table2013.txt";
constexpr std::size_t kLevel1 = 3500;
constexpr std::size_t kTableSize = 8105;

// Index of the letter that carries the tone mark: a, else e, else the o of "ou", else the last
// of i/o/u/v, else the m or n of a syllabic nasal (hm, m, n, ng, hng). npos when none.
std::size_t mark_index(const std::string& toneless) {
  for (const char* vowel : {"a", "e", "ou"}) {
    if (auto at = toneless.find(vowel); at != std::string::npos) return at;
  }
  if (auto at = toneless.find_last_of("iouv"); at != std::string::npos) return at;
  for (const char* nasal : {"m", "n", "ng", "hm", "hng"}) {
    if (toneless == nasal) return toneless.find_first_of("mn");
  }
  return std::string::npos;
}

// Lower-case letters with at most one tone digit 1-4, right after the letter carrying the mark.
bool is_reading(const std::string& reading) {
  std::string toneless;
  std::size_t digit_at = std::string::npos;
  for (std::size_t i = 0; i < reading.size(); ++i) {
    const char c = reading[i];
    if (c >= '1' && c <= '4' && digit_at == std::string::npos && i > 0) {
      digit_at = i;
    } else if (c >= 'a' && c <= 'z') {
      toneless += c;
    } else {
      return false;
    }
  }
  const std::size_t mark = mark_index(toneless);
  return mark != std::string::npos && (digit_at == std::string::npos || digit_at == mark + 1);
}

std::vector<char32_t> code_points(const std::string& text) {
  std::vector<char32_t> out;
  for (std::size_t pos = 0; pos < text.size();) out.push_back(utf8::decode(text, pos));
  return out;
}

bool data_present() {
  return data::file_exists(kDir + "/index.json");
}

TEST(ReadingNotation, AcceptsOnlyTheDigitAtTheMarkedVowel) {
  const struct {
    const char* reading;
    bool ok;
  } cases[] = {
      {"zho1ng", true}, {"ha3o", true},    {"lve4", true}, {"le", true},      {"n2g", true},
      {"m4", true},     {"o1u", true},     {"gui3", true}, {"zhong1", false}, {"hou3", false},
      {"lü4", false},   {"Zho1ng", false}, {"ma5", false}, {"1a", false},     {"", false},
      {"xx", false},    {"ma1a1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_reading(c.reading), c.ok) << c.reading;
}

class Coredata : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!data_present()) GTEST_SKIP() << "no coredata/ in this checkout";
  }
};

TEST_F(Coredata, DictionaryLoadsWithEveryReadingInNotation) {
  auto record = data::load_data_with_words(kDir + "/index.json", kDir + "/phrases.json",
                                           kDir + "/words.json");
  ASSERT_TRUE(record) << record.error();
  EXPECT_GT(record->phrase_readings.size(), 50000u);
  EXPECT_GT(record->word_alternatives.size(), 300u);

  std::size_t codes = 0;
  record->for_each_char([&](const data::CharEntry& info) {
    const std::uint32_t cp = info.code_point();
    EXPECT_NE(info.ch(), 0u) << cp;
    for (const std::string_view reading : info.readings()) {
      EXPECT_TRUE(is_reading(std::string(reading))) << cp << " " << reading;
      const auto code = info.glyph_code(reading);
      if (!code) continue;
      ++codes;
      EXPECT_TRUE(*code >= 0xE000 && *code <= 0xF8FF) << cp << " " << reading;
      const auto tag = record->pua_tag(*code);
      ASSERT_TRUE(tag);
      EXPECT_EQ(tag->base_code_point, cp) << "glyph code shared by two characters";
      EXPECT_EQ(tag->reading, reading);
    }
  });
  EXPECT_EQ(codes, record->chars.tags.size()) << "a glyph code names the default reading";

  for (const auto& [word, readings] : record->phrase_readings) {
    const auto chars = code_points(word);
    ASSERT_EQ(chars.size(), readings.size()) << word;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      EXPECT_TRUE(record->char_entry(chars[i])) << word;
      EXPECT_TRUE(is_reading(readings[i])) << word << " " << readings[i];
      // The engine applies the tone sandhi of yi and bu itself: phrases keep citation tones.
      if (chars[i] == U'一') {
        EXPECT_TRUE(readings[i] == "yi1" || readings[i] == "yi") << word;
      } else if (chars[i] == U'不') {
        EXPECT_TRUE(readings[i] == "bu4" || readings[i] == "bu") << word;
      }
    }
  }
  for (const auto& [word, lists] : record->word_alternatives) {
    ASSERT_EQ(code_points(word).size(), lists.size()) << word;
    for (const auto& list : lists) {
      EXPECT_FALSE(list.empty()) << word;
      for (const auto& r : list) EXPECT_TRUE(is_reading(r)) << word << " " << r;
    }
  }

  // The sandhi targets need their glyphs, or annotation would never show them.
  const auto yi = record->char_entry(U'一');
  const auto bu = record->char_entry(U'不');
  ASSERT_TRUE(yi && bu);
  EXPECT_TRUE(yi->glyph_code("yi2") && yi->glyph_code("yi4"));
  EXPECT_TRUE(bu->glyph_code("bu2"));
}

TEST_F(Coredata, EveryTableCharacterHasAReadingAndLevelOneAWubiCode) {
  auto record =
      data::load_data_with_words(kDir + "/index.json", kDir + "/phrases.json", std::nullopt);
  ASSERT_TRUE(record) << record.error();
  std::ifstream list(kTableList);
  ASSERT_TRUE(list) << kTableList;
  std::vector<char32_t> table;
  for (std::string line; std::getline(list, line);) table.push_back(code_points(line).at(0));
  ASSERT_EQ(table.size(), kTableSize);

  // The loader answers empty maps for a malformed table, so a small table is the failure.
  const auto wubi = wubi86::WubiEngine::load(kDir + "/wubi86_min.json").value;
  EXPECT_GT(wubi.code_count(), 50000u);
  for (std::size_t i = 0; i < wubi.table->codes.size(); ++i) {
    const std::string_view code = wubi.table->codes.key(i);
    // z is the wildcard letter: a code holding it could never be typed.
    EXPECT_TRUE(!code.empty() && code.size() <= 4 &&
                code.find_first_not_of("abcdefghijklmnopqrstuvwxy") == code.npos)
        << code;
  }

  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto info = record->char_entry(table[i]);
    ASSERT_TRUE(info) << utf8::encode(table[i]);
    EXPECT_FALSE(info->default_reading().empty());
    if (i < kLevel1) {
      EXPECT_TRUE(wubi.table->char_code(table[i]).has_value()) << utf8::encode(table[i]);
    }
  }
}

TEST_F(Coredata, FrequenciesAndBigramsLoad) {
  // Both loaders answer an empty map for a malformed file, so emptiness is the failure.
  const auto freq = data::load_word_freq(kDir + "/wordfreq.json").value;
  EXPECT_GT(freq.size(), 100000u);
  const auto bigrams = data::load_bigrams(kDir + "/bigrams.json").value;
  EXPECT_GT(bigrams.size(), 10000u);
  for (const auto& [word, followers] : bigrams) {
    EXPECT_FALSE(followers.empty()) << word;
    EXPECT_LE(followers.size(), 15u) << word;
  }
  // Read straight into a table, the file gives the table built from the map, id for id.
  image_io::Writer built, direct;
  data::BigramTable::build(bigrams).write_image(built);
  data::BigramTable::load(kDir + "/bigrams.json").value.write_image(direct);
  EXPECT_TRUE(built.bytes() == direct.bytes());
}

TEST_F(Coredata, ManifestListsTheTenPacksAndEachPackParses) {
  const std::set<std::string> expected = {"it",      "law",         "car",     "food",
                                          "animal",  "diming",      "caijing", "medical",
                                          "chengyu", "lishimingren"};
  std::set<std::string> listed;
  auto manifest = json::Reader::open(kDir + "/packs/manifest.json");
  ASSERT_TRUE(manifest) << manifest.error();
  json::Reader& m = **manifest;
  const bool read_manifest = m.read_array([&](std::size_t) {
    std::string id, title;
    return m.read_object([&](std::string_view key) {
      if (key == "id") return m.read_string(id) && (listed.insert(id), true);
      if (key == "title") return m.read_string(title);
      return m.skip();
    });
  });
  ASSERT_TRUE(read_manifest && m.finish()) << m.error();
  EXPECT_EQ(listed, expected);

  for (const auto& id : expected) {
    SCOPED_TRACE(id);
    const auto pack = data::load_pack(kDir + "/packs/" + id + ".json");
    ASSERT_TRUE(pack) << "does not load";
    EXPECT_EQ(pack->id, id);
    EXPECT_GT(pack->words.size(), 50u);
    for (const auto& [word, entry] : pack->words) {
      const std::size_t chars = code_points(word).size();
      ASSERT_EQ(entry.r.size(), chars) << word;
      ASSERT_EQ(entry.f.size(), chars) << word;
      for (const auto& r : entry.r) EXPECT_TRUE(is_reading(r)) << word << " " << r;
      for (const auto& list : entry.f) {
        for (const auto& r : list) EXPECT_TRUE(is_reading(r)) << word << " " << r;
      }
    }
  }
}

}  // namespace
