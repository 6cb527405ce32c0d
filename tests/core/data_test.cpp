#include "data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bigram_table.h"
#include "core/fifo_fixture.h"
#include "image_io.h"

namespace {

// A temporary folder with the dictionary files the test writes into it.
class DataDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorlen-data-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Loads index.json and phrases.json (an empty object unless given) and words.json if any.
  Result<data::CorrectorData> load(const std::string& index, const std::string& phrases = "{}") {
    return data::load_data_with_words(write("index.json", index), write("phrases.json", phrases),
                                      dir_ + "/words.json");
  }

  std::string dir_;
};

// How many of the character's readings a glyph draws.
std::size_t glyph_count(const data::CharEntry& entry) {
  std::size_t count = 0;
  for (std::string_view reading : entry.readings()) count += entry.glyph_code(reading) ? 1 : 0;
  return count;
}

std::string one_char(const std::string& others) {
  return R"({"chars":[{"c":34892,"d":"xi2ng","o":)" + others + "}]}";
}

TEST_F(DataDir, GlyphCodeForms) {
  struct Case {
    const char* element;
    bool glyph;
  };
  const Case cases[] = {
      {"57344", true},    {"\"57344\"", true},    {"\"+57344\"", true},      {"\"-57344\"", false},
      {"\"\"", false},    {"\"0xE000\"", false},  {"57344.0", false},        {"5.7344e4", false},
      {"-57344", false},  {"4294967296", false},  {"\"4294967296\"", false}, {"null", false},
      {"[57344]", false}, {"\"++57344\"", false},
  };
  for (const auto& c : cases) {
    auto record = load(one_char(std::string(R"([["ha2ng",)") + c.element + "]]"));
    ASSERT_TRUE(record.ok()) << c.element << ": " << record.error();
    const auto info = record->char_entry(34892);
    ASSERT_TRUE(info) << c.element;
    EXPECT_EQ(info->readings().to_vector(), (std::vector<std::string>{"xi2ng", "ha2ng"}))
        << c.element;
    EXPECT_EQ(info->glyph_code("ha2ng").has_value(), c.glyph) << c.element;
    EXPECT_EQ(record->pua_tag(0xE000).has_value(), c.glyph) << c.element;
  }
}

TEST_F(DataDir, ReadingListsAndTags) {
  // Short pairs are skipped whole; a non-string reading is its JSON text without its quotes;
  // the default reading with a code keeps only the tag; a repeated reading keeps the later code.
  auto record = load(one_char(
      R"([["ha2ng"],[],["xi2ng",57345],["ha2ng",57346],["ha2ng",57347,"extra"],[12,57348]])"));
  ASSERT_TRUE(record.ok()) << record.error();
  const auto info = record->char_entry(34892);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->ch(), U'行');
  EXPECT_EQ(info->default_reading(), "xi2ng");
  EXPECT_EQ(info->readings().to_vector(), (std::vector<std::string>{"xi2ng", "ha2ng", "12"}));
  EXPECT_EQ(glyph_count(*info), 2u);
  EXPECT_EQ(info->glyph_code("ha2ng"), 57347u);
  EXPECT_EQ(info->glyph_code("12"), 57348u);
  EXPECT_FALSE(info->glyph_code("xi2ng"));
  ASSERT_TRUE(record->pua_tag(57345));
  EXPECT_EQ(record->pua_tag(57345)->reading, "xi2ng");
  EXPECT_EQ(record->pua_tag(57345)->base_code_point, 34892u);
  EXPECT_TRUE(record->pua_tag(57346));
  EXPECT_TRUE(record->pua_tag(57347));
}

TEST_F(DataDir, EntriesAndRanges) {
  auto record = load(R"({"puaBase":null,"phrases":{"a":[["x"]]},"puaBlock":[1,2],"chars":[
      {"c":55296,"d":"a","o":[]},
      [19968, "yi1", [["yi2", 57344]]],
      {"d":"yi4","c":19968,"o":[],"unknown":{"deep":[1,2]}}]})");
  ASSERT_TRUE(record.ok()) << record.error();
  ASSERT_TRUE(record->char_entry(55296) && record->char_entry(19968));
  EXPECT_EQ(record->char_entry(55296)->ch(), 0u);                  // a surrogate is kept with NUL
  EXPECT_EQ(record->char_entry(19968)->default_reading(), "yi4");  // the later entry wins
  EXPECT_EQ(record->char_entry(19968)->readings().size(), 1u);
  EXPECT_EQ(record->char_count(), 2u);
  ASSERT_TRUE(record->pua_tag(57344));
  EXPECT_EQ(record->pua_tag(57344)->reading, "yi2");  // tags of a replaced entry stay
  EXPECT_EQ(record->pua_base, 0xE000u);
  EXPECT_EQ(record->pua_end, 0xF8FFu);
  EXPECT_EQ(record->max_phrase_chars, 8u);
}

TEST_F(DataDir, RefusedIndexFiles) {
  const char* cases[] = {
      R"({})",
      R"({"chars":[],"puaBase":"57344"})",
      R"({"chars":[],"chars":[]})",
      R"({"chars":[{"c":1,"d":"a"}]})",
      R"({"chars":[{"c":1,"d":"a","o":[],"o":[]}]})",
      R"({"chars":[{"c":-1,"d":"a","o":[]}]})",
      R"({"chars":[{"c":1,"d":2,"o":[]}]})",
      R"({"chars":[{"c":1,"d":"a","o":["x"]}]})",
      R"({"chars":[],"puaBlock":[1]})",
      R"({"chars":[]} [])",
      "{\"chars\":[]}\x01",
  };
  for (const char* text : cases) {
    auto record = load(text);
    EXPECT_FALSE(record.ok()) << text;
    EXPECT_NE(record.error().find("index.json: byte "), std::string::npos) << record.error();
  }
}

TEST_F(DataDir, PhrasesAndWords) {
  write("words.json", R"({"行长":[["ha2ng"],["zha3ng","cha2ng"]],"x":[]})");
  auto record =
      load(R"({"chars":[]})", R"({"银行":["yi2n","ha2ng"],"空":[],"重复":["a"],"重复":[]})");
  ASSERT_TRUE(record.ok()) << record.error();
  EXPECT_EQ(record->phrase_readings.size(), 1u);
  EXPECT_EQ(record->phrase_readings.at("银行"), (std::vector<std::string>{"yi2n", "ha2ng"}));
  EXPECT_EQ(record->word_alternatives.at("行长")[1][1], "cha2ng");
  EXPECT_TRUE(record->corpus_freq.empty());

  EXPECT_FALSE(load(R"({"chars":[]})", R"({"a":[1]})").ok());
  EXPECT_FALSE(data::load_data_with_words(dir_ + "/none.json", dir_ + "/phrases.json", {}).ok());
  write("words.json", "{");
  EXPECT_FALSE(load(R"({"chars":[]})").ok());

  // With several files refused, the error names the first in load order.
  const auto all_refused = load("[", "{");
  ASSERT_FALSE(all_refused.ok());
  EXPECT_EQ(all_refused.error().rfind(dir_ + "/words.json: byte ", 0), 0u) << all_refused.error();
  std::remove((dir_ + "/words.json").c_str());
  const auto two_refused = load("[", "{");
  ASSERT_FALSE(two_refused.ok());
  EXPECT_EQ(two_refused.error().rfind(dir_ + "/index.json: byte ", 0), 0u) << two_refused.error();
}

// Many phrases, read in batches on a thread of their own: the map is what reading them one by
// one in file order gives, later entries and empty ones across batches included, and an error
// far into the file names its byte.
TEST_F(DataDir, ManyPhrasesLoadInFileOrder) {
  std::string text = "{";
  std::unordered_map<std::string, std::vector<std::string>> want;
  for (int i = 0; i < 40000; ++i) {
    const std::string phrase = "p" + std::to_string(i % 17000);
    std::vector<std::string> readings;
    for (int k = 0; k < (i + i / 17000) % 4; ++k) readings.push_back("r" + std::to_string(i + k));
    text += (i ? ",\"" : "\"") + phrase + "\":[";
    for (std::size_t k = 0; k < readings.size(); ++k)
      text += (k ? ",\"" : "\"") + readings[k] + "\"";
    text += "]";
    if (readings.empty()) {
      want.erase(phrase);
    } else {
      want[phrase] = std::move(readings);
    }
  }
  auto record = load(R"({"chars":[]})", text + "}");
  ASSERT_TRUE(record.ok()) << record.error();
  EXPECT_TRUE(record->phrase_readings == want);

  const std::string broken = text + ",\"x\":[1]}";
  const auto refused = load(R"({"chars":[]})", broken);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), dir_ + "/phrases.json: byte " + std::to_string(broken.size() - 3) +
                                 ": expected a string");
}

// The line the engine's creation writes on standard error for a table loaded with `error`.
template <class T>
std::string word_freq_line(const json::Loaded<T>& loaded) {
  return loaded.error ? data::word_freq_failure_line(*loaded.error) : "";
}
template <class T>
std::string bigrams_line(const json::Loaded<T>& loaded) {
  return loaded.error ? data::bigrams_failure_line(*loaded.error) : "";
}

TEST_F(DataDir, OptionalTablesDegradeToEmptyWithOneLine) {
  struct Case {
    const char* text;  // nullptr: no file
    std::size_t freq_size;
    const char* freq_line;
  };
  const Case cases[] = {
      {nullptr, 0, ""},
      {R"({"的":883634,"的":5,"了":1})", 2, ""},
      {R"({"的":-1})", 0,
       "vorlen: wordfreq.json unreadable, the corpus ranking is off: byte 7: "
       "expected a non-negative integer\n"},
      {R"({"的":4294967296})", 0,
       "vorlen: wordfreq.json unreadable, the corpus ranking is off: "
       "byte 7: number out of range\n"},
  };
  for (const auto& c : cases) {
    const std::string path = dir_ + "/wordfreq.json";
    std::remove(path.c_str());
    if (c.text) write("wordfreq.json", c.text);
    ::testing::internal::CaptureStderr();
    const auto freq = data::load_word_freq(path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the loader prints nothing";
    EXPECT_EQ(word_freq_line(freq), c.freq_line) << (c.text ? c.text : "none");
    EXPECT_EQ(freq.value.size(), c.freq_size) << (c.text ? c.text : "none");
  }

  const std::string bigrams = write("bigrams.json", R"({"我们":["的","是"],"好":[]})");
  EXPECT_EQ(data::load_bigrams(bigrams).value.at("我们"), (std::vector<std::string>{"的", "是"}));
  write("bigrams.json", R"({"我们":"的"})");
  const auto unreadable = data::load_bigrams(bigrams);
  EXPECT_TRUE(unreadable.value.empty());
  EXPECT_EQ(bigrams_line(unreadable).rfind("vorlen: bigrams.json unreadable, 联想 disabled: ", 0),
            0u);

  // A folder cannot be read as a file: "cannot be opened" or "unreadable", one line either way.
  const auto folder = data::load_bigrams(dir_);
  EXPECT_TRUE(folder.value.empty());
  const std::string line = bigrams_line(folder);
  EXPECT_EQ(line.rfind("vorlen: bigrams.json ", 0), 0u) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
}

// The table keeps each word once, in the order first given, with the value given last; a word
// it does not hold (a prefix or an extension of one it does) has no frequency.
TEST_F(DataDir, WordFrequenciesKeepTheLastValueOfARepeatedWord) {
  const auto loaded = data::load_word_freq(
      write("wordfreq.json", R"({"的":883634,"中国":7,"了":1,"的":5,"中国":0,"一二三四五六":9})"));
  ASSERT_FALSE(loaded.error);
  const data::WordFreq& freq = loaded.value;
  const std::vector<std::pair<std::string_view, std::uint32_t>> want = {
      {"的", 5}, {"中国", 0}, {"了", 1}, {"一二三四五六", 9}};
  EXPECT_EQ(std::vector(freq.begin(), freq.end()), want);
  for (const char* absent : {"中", "中国人", "一二三四五", "", "de"}) {
    EXPECT_EQ(freq.find(absent), std::nullopt) << absent;
  }
}

// Each failure carries where the reader stopped and why, or, for a file that does not open, the
// system's reason alone.
TEST_F(DataDir, OptionalTablesCarryThePositionAndTheReason) {
  using Load = std::optional<json::ReadError> (*)(const std::string&);
  const Load freq = [](const std::string& path) { return data::load_word_freq(path).error; };
  const Load bigrams = [](const std::string& path) { return data::load_bigrams(path).error; };
  struct Case {
    const char* name;
    Load load;
    const char* text;  // nullptr: the folder itself
    std::optional<std::uint64_t> byte;
    const char* reason;
  };
  const Case cases[] = {
      {"negative", freq, R"({"的":-1})", 7, "expected a non-negative integer"},
      {"fraction", freq, R"({"的":1.5})", 7, "expected a non-negative integer"},
      {"text after the object", freq, R"({"的":1} x)", 10, "unexpected character"},
      {"empty file", freq, "", 0, "expected an object"},
      {"follower list not an array", bigrams, R"({"我们":"的"})", 10, "expected an array"},
      {"number in a list", bigrams, R"({"我们":["的",1]})", 17, "expected a string"},
      {"invalid UTF-8", bigrams, "{\"a\":[\"\xE5\"]}", 6, "invalid UTF-8 in string"},
      {"a folder", bigrams, nullptr, std::nullopt, "not a regular file"},
  };
  for (const Case& c : cases) {
    const auto error = c.load(c.text ? write("table.json", c.text) : dir_);
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->byte, c.byte) << c.name << ": " << error->text();
    EXPECT_EQ(error->reason, c.reason) << c.name;
  }
}

// A FIFO is a file that cannot be opened: one line and an empty table, at once, where
// opening it would wait for a writer forever.
TEST_F(DataDir, FifoIsAFileThatCannotBeOpened) {
  const fifo_fixture::Fifo freq(dir_ + "/wordfreq.json");
  const fifo_fixture::Fifo bigrams(dir_ + "/bigrams.json");
  const fifo_fixture::Fifo pack(dir_ + "/law.json");
  ASSERT_TRUE(freq.made() && bigrams.made() && pack.made());
  const auto freq_loaded = data::load_word_freq(dir_ + "/wordfreq.json");
  const auto bigrams_loaded = data::load_bigrams(dir_ + "/bigrams.json");
  EXPECT_TRUE(freq_loaded.value.empty());
  EXPECT_TRUE(bigrams_loaded.value.empty());
  EXPECT_EQ(word_freq_line(freq_loaded) + bigrams_line(bigrams_loaded),
            "vorlen: wordfreq.json cannot be opened, the corpus ranking is off: not a regular "
            "file\n"
            "vorlen: bigrams.json cannot be opened, 联想 disabled: not a regular file\n");
  EXPECT_FALSE(data::load_pack(dir_ + "/law.json"));
}

// The image bytes of a bigram table: equal bytes, equal tables.
std::string image_of(const data::BigramTable& table) {
  image_io::Writer out;
  table.write_image(out);
  return out.bytes();
}

// The direct loader gives what building from the loaded map gives, ids and errors alike. Many
// keys make the map's order differ from the file's; a later list of a key replaces the earlier
// one (and its words, unless listed elsewhere); keys are followers too.
TEST_F(DataDir, BigramTableLoadsAsBuiltFromTheMap) {
  std::string many = "{";
  for (int i = 0; i < 300; ++i) {
    many += "\"k" + std::to_string(i) + "\":[\"k" + std::to_string((i * 7) % 300) + "\",\"w" +
            std::to_string(i % 13) + "\"],";
  }
  many += R"("k5":["only-here","k1"],"k5":["w1"],"空":[]})";
  const char* const texts[] = {
      nullptr,  // no file
      "{}",
      R"({"我们":["的","是"],"好":[],"的":["我们","好","新"]})",
      many.c_str(),
      R"({"我们":"的"})",
      R"({"我们":["的",1]})",
      "{\"a\":[\"\xE5\"]}",
      R"({"a":["b"]} x)",
  };
  for (const char* text : texts) {
    const std::string path = dir_ + "/bigrams.json";
    std::remove(path.c_str());
    if (text) write("bigrams.json", text);
    const auto loaded = data::load_bigrams(path);
    const auto direct = data::BigramTable::load(path);
    const std::string name = text ? std::string(text).substr(0, 40) : "none";
    EXPECT_EQ(image_of(direct.value), image_of(data::BigramTable::build(loaded.value))) << name;
    EXPECT_EQ(direct.error ? direct.error->text() : "", loaded.error ? loaded.error->text() : "")
        << name;
  }
  const auto folder = data::BigramTable::load(dir_);
  ASSERT_TRUE(folder.error);
  EXPECT_EQ(folder.error->text(), data::load_bigrams(dir_).error->text());
}

TEST(DataPaths, SiblingPath) {
  EXPECT_EQ(data::sibling_path("/a/b/index.json", "wordfreq.json"), "/a/b/wordfreq.json");
  EXPECT_EQ(data::sibling_path("index.json", "wordfreq.json"), "wordfreq.json");
}

}  // namespace
