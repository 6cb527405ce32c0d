// Word packs: cleaning of the enabled id list, reading pack files, merging packs into the
// dictionary record, and the candidate badge of a pack id.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data.h"
#include "pinyin.h"

namespace {

using Ids = std::vector<std::string>;

TEST(PackIds, CleaningKeepsShortLowerCaseIdsOnceAndAtMostSixteen) {
  struct Case {
    const char* name;
    std::string json;
    Ids want;
  };
  // Builds a JSON array of seventeen ids, pa through pq, and the expected survivors, pa through
  // pp.
  std::string seventeen = "[";
  Ids first_sixteen;
  for (char c = 'a'; c <= 'q'; ++c) {
    seventeen += std::string(c == 'a' ? "" : ",") + "\"p" + c + "\"";
    if (c < 'q') first_sixteen.push_back(std::string("p") + c);
  }
  seventeen += "]";
  const std::string id32(32, 'x'), id33(33, 'y');
  // An id survives only when it is non-empty, at most 32 characters, and free of upper case,
  // hyphens and spaces. Repeats are dropped before the sixteen-id cap is counted. Any value that
  // is not an array of strings, or that has text after the array, gives an empty list rather than
  // a partial one.
  const Case cases[] = {
      {"repeats, case, empty", R"(["law","law","Law","","it"])", {"law", "it"}},
      {"seventeen ids", seventeen, first_sixteen},
      {"length and characters",
       "[\"" + id33 + "\",\"" + id32 + "\",\"a-b\",\"Ab\",\"a b\",\"caijing2\"]",
       {id32, "caijing2"}},
      {"repeats do not count towards sixteen", R"(["a","a","a","b"])", {"a", "b"}},
      {"empty array", "[]", {}},
      {"object", R"({"law":1})", {}},
      {"number", "7", {}},
      {"array holding a number", R"(["law",1])", {}},
      {"array holding null", R"(["law",null])", {}},
      {"trailing text", R"(["law"] x)", {}},
      {"not JSON", "law", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(data::parse_pack_ids_json(c.json), c.want) << c.name;
}

// Writes `text` to a fresh file and gives its path; removed when the holder goes away.
struct TempFile {
  std::filesystem::path path;
  explicit TempFile(const std::string& text) {
    // The process id and a per-process serial keep names distinct within one run and between test
    // processes sharing the temp folder.
    static int serial = 0;
    path = std::filesystem::temp_directory_path() /
           ("vorlen_pack_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + ".json");
    // Binary mode writes the bytes unchanged, with no line-ending conversion.
    std::ofstream(path, std::ios::binary) << text;
  }
  // The destructor removes the file, so a temp file never outlives its holder.
  ~TempFile() { std::filesystem::remove(path); }
};

std::optional<data::PackFile> load_text(const std::string& text) {
  // The file is removed when this returns, so only the parsed result is left.
  TempFile file(text);
  return data::load_pack(file.path.string());
}

TEST(LoadPack, ReadsObjectAndArrayForms) {
  // In the object form, unknown keys such as extra and note are ignored. A word given twice takes
  // its later entry, and a word may be an object with r, f and d or an array of those three in
  // order. The array form lists id, title, source, then the words object. A d that is left out
  // reads as 0, and a missing title or source reads as empty.
  auto pack = load_text(R"({"id":"law","title":"法律词库","extra":[1,{"x":2}],"words":{
      "原告":{"r":["yuan2","gao4"],"f":[["yuan2"],["gao4","gao3"]],"d":120},
      "被告":[["bei4","gao4"],[["bei4"],["gao4"]],1],
      "被告":{"r":["bei4","gao4"],"f":[["bei4"],["gao4"]],"d":7,"note":"later wins"}}})");
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->id, "law");
  EXPECT_EQ(pack->title, "法律词库");
  EXPECT_EQ(pack->source, "");
  ASSERT_EQ(pack->words.size(), 2u);
  const data::PackWord& plaintiff = pack->words.at("原告");
  EXPECT_EQ(plaintiff.r, Ids({"yuan2", "gao4"}));
  EXPECT_EQ(plaintiff.f, std::vector<Ids>({{"yuan2"}, {"gao4", "gao3"}}));
  EXPECT_EQ(plaintiff.d, 120u);
  EXPECT_EQ(pack->words.at("被告").d, 7u);

  auto arrays =
      load_text(R"(["it","科技","src",{"芯片":[["xin1","pian4"],[["xin1"],["pian4"]]]}])");
  ASSERT_TRUE(arrays);
  EXPECT_EQ(arrays->id, "it");
  EXPECT_EQ(arrays->source, "src");
  EXPECT_EQ(arrays->words.at("芯片").d, 0u);
  EXPECT_EQ(arrays->words.at("芯片").f.size(), 2u);
}

TEST(LoadPack, RefusesBrokenFilesAndUnusableIds) {
  struct Case {
    const char* name;
    const char* text;
  };
  // Unlike a repeated word key, a repeated id or words key refuses the file. Each field must have
  // its JSON type, and title may not be null. d must be a whole number that fits 64 bits, and the
  // array form needs a fourth element. An id that is empty or holds a TAB, LF, DEL or C1 control
  // is refused.
  const Case cases[] = {
      {"no id", R"({"words":{}})"},
      {"no words", R"({"id":"law"})"},
      {"id twice", R"({"id":"law","id":"it","words":{}})"},
      {"words twice", R"({"id":"law","words":{},"words":{}})"},
      {"id not a string", R"({"id":7,"words":{}})"},
      {"title null", R"({"id":"law","title":null,"words":{}})"},
      {"words an array", R"({"id":"law","words":[]})"},
      {"word without f", R"({"id":"law","words":{"原告":{"r":["yuan2","gao4"]}}})"},
      {"r holding a number", R"({"id":"law","words":{"原":{"r":[1],"f":[["yuan2"]]}}})"},
      {"d negative", R"({"id":"law","words":{"原":{"r":["yuan2"],"f":[["yuan2"]],"d":-1}}})"},
      {"d fraction", R"({"id":"law","words":{"原":{"r":["yuan2"],"f":[["yuan2"]],"d":1.5}}})"},
      {"d past 64 bits",
       R"({"id":"law","words":{"原":{"r":["yuan2"],"f":[["yuan2"]],"d":18446744073709551616}}})"},
      {"record array too short", R"(["law","t","s"])"},
      {"second value", R"({"id":"law","words":{}} {})"},
      {"empty file", ""},
      // These would break the TAB- and LF-separated candidate lines the id ends up in.
      {"empty id", R"({"id":"","words":{}})"},
      {"id with a tab", R"({"id":"law\tx","words":{}})"},
      {"id with a line feed", R"({"id":"law\n","words":{}})"},
      {"id with DEL", R"({"id":"law\u007f","words":{}})"},
      {"id with a C1 control", R"({"id":"law\u0085","words":{}})"},
  };
  for (const auto& c : cases) EXPECT_FALSE(load_text(c.text)) << c.name;

  // Ids outside the enabled-list rule are still usable when the file's name was enabled.
  auto odd = load_text(R"({"id":"Law Pack 法","words":{},"d":1})");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->id, "Law Pack 法");
  // A missing path and a directory both give no pack.
  EXPECT_FALSE(data::load_pack("/nonexistent/vorlen/packs/law.json"));
  EXPECT_FALSE(data::load_pack(std::filesystem::temp_directory_path().string()));  // a folder
}

// Builds a pack word from readings r, per-character alternatives f and weight d, where 0 means no
// weight.
data::PackWord word(Ids r, std::vector<Ids> f, std::uint64_t d = 0) {
  return data::PackWord{std::move(r), std::move(f), d};
}

TEST(ApplyPacks, MergesWordsThatAreNewAndWellFormed) {
  // Seeds one phrase, one word alternative and one frequency that the packs must not override.
  data::CorrectorData record;
  record.phrase_readings["银行"] = {"yin2", "hang2"};
  record.word_alternatives["行长"] = {{"hang2"}, {"zhang3"}};
  record.corpus_freq.insert_or_assign("法院", 42);

  data::PackFile law{"law", "", "", {}};
  law.words["银行"] = word({"yin2", "xing2"}, {{"yin2"}, {"xing2"}}, 9);      // in phrases.json
  law.words["行长"] = word({"hang2", "zhang3"}, {{"hang2"}, {"zhang3"}}, 9);  // in words.json
  law.words["法院"] = word({"fa3", "yuan4"}, {{"fa3"}, {"yuan4"}}, 7);        // frequency known
  law.words["原告"] = word({"yuan2", "gao4"}, {{"yuan2"}, {"gao4"}}, 5);
  law.words["被告"] = word({"bei4", "gao4"}, {{"bei4"}, {"gao4"}});  // no weight
  law.words["律师"] = word({"lv4"}, {{"lv4"}, {"shi1"}}, 3);         // "r" too short
  law.words["证人"] = word({"zheng4", "ren2"}, {{"zheng4"}}, 3);     // "f" too short
  law.words[""] = word({}, {}, 3);                                   // no characters
  data::PackFile medical{"medical", "", "", {}};
  medical.words["原告"] = word({"yuan2", "gao3"}, {{"yuan2"}, {"gao3"}}, 8);  // law came first
  medical.words["心脏"] = word({"xin1", "zang4"}, {{"xin1"}, {"zang4"}}, 1ull << 32);
  medical.words["肝"] = word({"gan1"}, {{"gan1"}}, (1ull << 32) + 5);
  medical.words["肺"] = word({"fei4"}, {{"fei4"}}, UINT32_MAX);

  // Packs merge in list order, so law's entry for 原告 is the one kept over medical's.
  data::apply_packs(record, {law, medical});

  // A word already in phrase_readings or word_alternatives is skipped whole: its readings stay,
  // the other table gains nothing, and it gets no word_pack or frequency. Words whose r or f count
  // differs from their character count, and the empty word, are skipped too.
  EXPECT_EQ(record.phrase_readings.at("银行"), Ids({"yin2", "hang2"}));
  EXPECT_FALSE(record.word_alternatives.count("银行"));
  EXPECT_FALSE(record.phrase_readings.count("行长"));
  for (const char* skipped : {"银行", "行长", "律师", "证人", ""}) {
    EXPECT_FALSE(record.word_pack.count(skipped)) << skipped;
    EXPECT_FALSE(record.corpus_freq.find(skipped)) << skipped;
  }
  EXPECT_FALSE(record.phrase_readings.count("律师"));
  EXPECT_FALSE(record.phrase_readings.count("证人"));
  EXPECT_FALSE(record.phrase_readings.count(""));

  // A merged word enters phrase_readings from r and word_alternatives from f, and word_pack
  // records its pack id.
  EXPECT_EQ(record.phrase_readings.at("原告"), Ids({"yuan2", "gao4"}));
  EXPECT_EQ(record.word_alternatives.at("原告"), std::vector<Ids>({{"yuan2"}, {"gao4"}}));
  EXPECT_EQ(record.word_pack.at("原告"), "law");
  EXPECT_EQ(record.word_pack.at("被告"), "law");
  EXPECT_EQ(record.word_pack.at("心脏"), "medical");

  struct Freq {
    const char* word;
    std::optional<std::uint32_t> want;
  };
  const Freq freqs[] = {
      {"法院", 42},            // wordfreq.json wins
      {"原告", 5},             // the earlier pack's weight
      {"被告", std::nullopt},  // weight 0 gives none
      {"心脏", UINT32_MAX},    // 2^32 saturates instead of wrapping to 0
      {"肝", UINT32_MAX},      // 2^32 + 5 saturates instead of giving 5
      {"肺", UINT32_MAX},
  };
  for (const auto& f : freqs) {
    EXPECT_EQ(record.corpus_freq.find(f.word), f.want) << f.word;
  }
}

TEST(ApplyPacks, RecordsTheIdWrittenInTheFile) {
  auto pack =
      load_text(R"({"id":"law","words":{"原告":{"r":["yuan2","gao4"],"f":[["yuan2"],["gao4"]]}}})");
  ASSERT_TRUE(pack);
  data::CorrectorData record;
  data::apply_packs(record, {*pack});  // loaded from a file named otherwise
  // The recorded id law maps to its label.
  EXPECT_EQ(data::pack_badge_label(record.word_pack.at("原告")), "法律");
}

// The engine takes the loaded frequencies and the ones packs added alike: a loaded 0 is still
// a frequency, a pack word without a weight has none, and the corpus total counts them all.
TEST(ApplyPacks, PackFrequenciesReachTheEngine) {
  data::CorrectorData record;
  record.corpus_freq.insert_or_assign("法院", 42);
  record.corpus_freq.insert_or_assign("法", 0);
  data::PackFile law{"law", "", "", {}};
  law.words["原告"] = word({"yuan2", "gao4"}, {{"yuan2"}, {"gao4"}}, 5);
  law.words["被告"] = word({"bei4", "gao4"}, {{"bei4"}, {"gao4"}});
  data::apply_packs(record, {law});

  // Built after apply_packs, so the engine sees the merged record.
  const auto engine = pinyin::PinyinEngine::build(record);
  const pinyin::PinyinTables& tables = *engine.tables;
  EXPECT_EQ(tables.freq_of("法院"), 42u);
  EXPECT_EQ(tables.freq_of("法"), 0u);
  EXPECT_EQ(tables.freq_of("原告"), 5u);
  EXPECT_EQ(tables.freq_of("被告"), std::nullopt);
  // corpus_total adds one to each frequency present: 42, 0 and 5 give 43 + 1 + 6 = 50. 被告 has no
  // weight and adds nothing.
  EXPECT_EQ(tables.corpus_total, (42 + 1) + (0 + 1) + (5 + 1));
}

TEST(PackBadge, KnownIdsGiveTheirLabelOthersThemselves) {
  // Only exact known ids map to a label. Different case or a trailing space makes a different id,
  // which then serves as its own label, and an empty id gives an empty label.
  const std::pair<const char*, const char*> cases[] = {
      {"it", "科技"},      {"law", "法律"},
      {"car", "汽车"},     {"food", "饮食"},
      {"animal", "动物"},  {"diming", "地名"},
      {"caijing", "财经"}, {"medical", "医学"},
      {"chengyu", "成语"}, {"lishimingren", "名人"},
      {"Law", "Law"},      {"xyz", "xyz"},
      {"law ", "law "},    {"", ""},
  };
  for (const auto& [id, want] : cases) EXPECT_EQ(data::pack_badge_label(id), want) << id;
}

}  // namespace
