// The dictionary record and the pinyin tables through a compiled image: read back in place they
// answer every lookup as built, and a damaged image (ids outside their pools, runs out of order,
// syllables the tables cannot index, any cut) is refused, never read past its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/image_fixture.h"
#include "core/pinyin_fixture.h"
#include "data.h"
#include "image_io.h"
#include "pinyin.h"

namespace {

// 行 with a default reading, two glyph readings and one without a glyph; 一; a surrogate entry.
data::CorrectorData loaded_record() {
  // begin_char opens a character with its default reading, add_reading appends another with an
  // optional glyph code, and add_tag records that code's reading and base character; 行 ends with
  // four readings, two of them with codes.
  data::CharTableBuilder chars;
  chars.begin_char(U'行', "xi2ng");
  chars.add_reading("ha2ng", 0xE001);
  chars.add_tag(0xE001, "ha2ng", U'行');
  chars.add_reading("he2ng", std::nullopt);
  chars.add_reading("xi4ng", 0xE002);
  chars.add_tag(0xE002, "xi4ng", U'行');
  chars.begin_char(U'一', "yi1");
  chars.add_reading("yi2", 0xE003);
  chars.add_tag(0xE003, "yi2", U'一');
  chars.begin_char(0xD800, "a1");
  data::CorrectorData record;
  record.chars = chars.finish();
  record.phrase_readings = {{"银行", {"yi2n", "ha2ng"}}, {"一行", {"yi4", "xi2ng"}}};
  record.seal();
  record.pua_base = 0xE100;
  return record;
}

// Every lookup the readers make, as text.
std::string lookups(const data::CorrectorData& record) {
  std::string out;
  // 0x4E01 was never added, so its part of the text is "none;".
  for (std::uint32_t cp : {std::uint32_t{U'行'}, std::uint32_t{U'一'}, 0xD800u, 0x4E01u}) {
    const auto entry = record.char_entry(cp);
    if (!entry) {
      out += "none;";
      continue;
    }
    out += std::to_string(entry->ch()) + ":" + std::string(entry->default_reading()) + ":";
    for (std::string_view reading : entry->readings()) {
      // A reading without a glyph code shows as 0, as "he2ng=0" does.
      out +=
          std::string(reading) + "=" + std::to_string(entry->glyph_code(reading).value_or(0)) + ",";
    }
    out += entry->has_glyph_codes() ? "g;" : ";";
  }
  // 0xE004 was never tagged, so it shows "none;".
  for (std::uint32_t code : {0xE001u, 0xE003u, 0xE004u}) {
    const auto tag = record.pua_tag(code);
    out += tag ? std::string(tag->reading) + "@" + std::to_string(tag->base_code_point) + ";"
               : "none;";
  }
  for (const char* phrase : {"银行", "一行", "行"}) {
    const auto readings = record.phrase_readings_of(phrase);
    // The count and the first reading of each phrase; 行 alone is no phrase and gives "none".
    out += readings ? std::to_string(readings->size()) + std::string(readings->front()) : "none";
  }
  out += std::to_string(record.max_phrase_chars) + "/" + std::to_string(record.pua_base) + "/" +
         std::to_string(record.pua_end);
  return out;
}

TEST(RecordImage, ComesBackInPlaceAnsweringAsBuilt) {
  const data::CorrectorData built = loaded_record();
  // bytes must outlive read: the read record's arrays are views into it.
  const std::string bytes = image_of(built);
  image_io::Reader in = reader_of(bytes);
  const auto read = data::CorrectorData::read_image(in);
  // at_end also fails a reader that leaves bytes unread, so a writer emitting extra bytes is
  // caught.
  ASSERT_TRUE(read && in.at_end());
  EXPECT_EQ(lookups(*read), lookups(built));
  // is_view shows these arrays point into the image rather than holding copies.
  EXPECT_TRUE(read->chars.reading_ids.is_view() && read->chars.tags.keys.is_view());
}

TEST(RecordImage, HandMadeMapsAreWrittenFlat) {
  Fixture f;
  f.ch("行", {"xi2ng", "ha2ng"}).ch("一", {"yi1"});
  // Only the ha2ng reading gets a glyph code, and a tag names it.
  f.record.char_info[U'行'].glyph_codes["ha2ng"] = 0xE001;
  f.record.pua_tags[0xE001] = {"ha2ng", 0xE001, U'行'};
  f.phrase("银行", {"yi2n", "ha2ng"});
  image_io::Reader in = reader_of(image_of(f.record));
  const auto read = data::CorrectorData::read_image(in);
  ASSERT_TRUE(read && in.at_end());
  // Read back, the maps are gone: char_info is empty and both characters live in the flat table,
  // answering every lookup as the maps did.
  EXPECT_TRUE(read->char_info.empty() && read->chars.size() == 2);
  EXPECT_EQ(lookups(*read), lookups(f.record));
}

TEST(RecordImage, RefusesWhatWouldReadOutsideItsArrays) {
  struct Case {
    const char* name;
    std::function<void(data::CorrectorData&)> damage;
  };
  // Taken from a fresh record, so the count is the first id outside the pool.
  const std::uint32_t readings = static_cast<std::uint32_t>(loaded_record().chars.readings.size());
  const Case cases[] = {
      {"reading id outside the pool",
       [&](data::CorrectorData& r) { r.chars.reading_ids.edit()[1] = readings; }},
      {"an empty run (no default reading)",
       [](data::CorrectorData& r) {
         auto& ends = r.chars.reading_ends.values.edit();
         // The second character's run then starts and ends at the same place, leaving it without
         // even a default reading.
         ends[1] = ends[0];
       }},
      {"runs past the reading ids",
       [](data::CorrectorData& r) { r.chars.reading_ends.values.edit().back() += 1; }},
      {"glyph codes not beside the readings",
       [](data::CorrectorData& r) { r.chars.glyph_codes.edit().pop_back(); }},
      {"a glyph mark other than 0 or 1",
       [](data::CorrectorData& r) { r.chars.has_glyph.edit()[0] = 2; }},
      {"characters out of order",
       [](data::CorrectorData& r) {
         // Swapping the first two keys breaks the ascending order the characters must keep.
         std::swap(r.chars.reading_ends.keys.edit()[0], r.chars.reading_ends.keys.edit()[1]);
       }},
      {"a tag naming no reading",
       [&](data::CorrectorData& r) { r.chars.tags.values.edit()[0].reading_id = readings + 7; }},
      {"a longest phrase out of range",
       [](data::CorrectorData& r) { r.max_phrase_chars = 1u << 20; }},
  };
  for (const Case& c : cases) {
    // A fresh record each case, so the damages never add up.
    data::CorrectorData damaged = loaded_record();
    c.damage(damaged);
    image_io::Reader in = reader_of(image_of(damaged));
    // A refusal both returns nothing and leaves the reader failed.
    EXPECT_FALSE(data::CorrectorData::read_image(in)) << c.name;
    EXPECT_FALSE(in.ok()) << c.name;
  }
}

pinyin::PinyinEngine built_engine() {
  Fixture f;
  // 好 and 长 have two readings each, and 绿 has both lv4 and lu4; only 你好 and 长城 get frequencies,
  // and only 长江 a pack.
  f.ch("你", {"ni3"}).ch("好", {"ha3o", "ha4o"}).ch("长", {"zha3ng", "cha2ng"});
  f.ch("绿", {"lv4", "lu4"}).ch("略", {"lve4"});
  f.phrase("你好", {"ni3", "ha3o"}).phrase("长城", {"cha2ng", "che2ng"});
  f.phrase("长江", {"cha2ng", "jia1ng"});
  f.freq("你好", 90).freq("长城", 7);
  f.record.word_pack["长江"] = "diming";
  return pinyin::PinyinEngine::build(f.record);
}

std::string lookups(const pinyin::PinyinTables& t) {
  std::string out;
  // "x" is neither a phrase key nor an alternative key.
  for (const char* key : {"nihao", "changcheng", "lue", "x"}) {
    out += std::to_string(t.phrase_keys.contains(key)) + std::to_string(t.alt_keys.contains(key));
  }
  for (const char* word : {"你好", "长城", "长江", "无"}) {
    out += std::to_string(t.marks_of(word)) + "/" + std::to_string(t.freq_of(word).value_or(0));
    const auto id = t.words.find(word);
    // A pack is looked up only for a word that has an id.
    const std::uint32_t* pack = id ? t.word_packs.find(*id) : nullptr;
    out += pack ? std::string(t.pack_ids.word(*pack)) + ";" : ";";
  }
  for (char32_t c : {U'你', U'长', U'绿', U'无'}) {
    out += std::string(t.default_reading_of(c).value_or("-")) + ":";
    out += std::to_string(t.reading_count(c, "chang").value_or(0));
    const std::int64_t* rank = t.char_ranks.find(c);
    out += rank ? std::to_string(*rank) + ";" : "-;";
  }
  for (const std::string& s : t.syllable_list) out += s + ",";
  for (const auto& [u, v] : t.uv_rules) out += u + ">" + v + ",";
  // The bucket index is first letter times 26 plus second: for "lu", 11 * 26 + 20 = 306.
  for (const std::string& s : t.syllables_by_pair[('l' - 'a') * 26 + ('u' - 'a')]) out += s + ",";
  out += std::to_string(t.syllables_by_letter.size()) + "/" + std::to_string(t.corpus_total);
  return out;
}

TEST(PinyinTablesImage, ComesBackInPlaceAnsweringAsBuilt) {
  const pinyin::PinyinEngine engine = built_engine();
  image_io::Reader in = reader_of(image_of(*engine.tables));
  const auto read = pinyin::PinyinTables::read_image(in);
  ASSERT_TRUE(read && in.at_end());
  EXPECT_EQ(lookups(*read), lookups(*engine.tables));
  EXPECT_TRUE(read->word_freq.is_view() && read->char_ranks.values.is_view() &&
              read->reading_counts.keys.is_view());
}

TEST(PinyinTablesImage, RefusesIdsOutsideTheirPoolsAndUnindexableSyllables) {
  struct Case {
    const char* name;
    std::function<void(pinyin::PinyinTables&)> damage;
  };
  const Case cases[] = {
      {"word facts not one per word",
       [](pinyin::PinyinTables& t) { t.word_marks.edit().pop_back(); }},
      {"a pack word outside the words",
       [](pinyin::PinyinTables& t) {
         // words.size() is the first id that names no word.
         t.word_packs.keys.edit().back() = static_cast<std::uint32_t>(t.words.size());
       }},
      {"a pack id outside the packs",
       [](pinyin::PinyinTables& t) { t.word_packs.values.edit()[0] = 5; }},
      {"a default reading outside the readings",
       [](pinyin::PinyinTables& t) {
         // toneless_readings.size() is the first id outside the readings.
         t.default_readings.values.edit()[0] =
             static_cast<std::uint32_t>(t.toneless_readings.size());
       }},
      {"a counted reading outside the readings",
       [](pinyin::PinyinTables& t) { t.reading_counts.keys.edit().back() |= 0xFFFF; }},
      {"ranks not beside their characters",
       [](pinyin::PinyinTables& t) { t.char_ranks.values.edit().pop_back(); }},
      {"a syllable of one letter", [](pinyin::PinyinTables& t) { t.syllable_list.push_back("a"); }},
      {"a syllable with a capital", [](pinyin::PinyinTables& t) { t.syllable_list[0] = "Ni"; }},
  };
  for (const Case& c : cases) {
    // A copy of fresh tables per case, so no damage carries over.
    pinyin::PinyinTables damaged = *built_engine().tables;
    c.damage(damaged);
    image_io::Reader in = reader_of(image_of(damaged));
    EXPECT_FALSE(pinyin::PinyinTables::read_image(in)) << c.name;
    EXPECT_FALSE(in.ok()) << c.name;
  }
}

// Every cut of both images, at every 8-byte boundary (where a count or an array begins), is
// refused or leaves bytes unread; none reads past the end.
TEST(RecordImage, EveryCutIsRefused) {
  const std::string record = image_of(loaded_record());
  const std::string tables = image_of(*built_engine().tables);
  // Size 0 is included and the full size is not; each cut must either be refused or leave bytes
  // unread.
  for (std::size_t size = 0; size < record.size(); size += 8) {
    image_io::Reader in = reader_of(record.substr(0, size));
    EXPECT_FALSE(data::CorrectorData::read_image(in) && in.at_end()) << size;
  }
  for (std::size_t size = 0; size < tables.size(); size += 8) {
    image_io::Reader in = reader_of(tables.substr(0, size));
    EXPECT_FALSE(pinyin::PinyinTables::read_image(in) && in.at_end()) << size;
  }
}

}  // namespace
