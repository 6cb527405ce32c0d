// The wubi86 table on small inline tables: which files load, the order and limits of each query
// kind, character codes, short codes, word codes and learned words.
#include "wubi86.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using wubi86::WubiEngine;

// Loads `text` through a file of its own (ctest runs tests in parallel processes).
json::Loaded<WubiEngine> load_file_text(std::string_view text) {
  // The counter and the process id together give each call its own file name: process 4242 writes
  // wubi86_4242_0.json, then wubi86_4242_1.json, so neither parallel processes nor repeated calls
  // in one test overwrite a file another load is still reading.
  static int serial = 0;
  const std::string path = testing::TempDir() + "wubi86_" + std::to_string(getpid()) + "_" +
                           std::to_string(serial++) + ".json";
  // The stream is a temporary that closes at the end of this statement, so the text is flushed to
  // disk before load opens the file; binary mode writes the bytes unchanged.
  std::ofstream(path, std::ios::binary) << text;
  auto loaded = WubiEngine::load(path);
  // The file is gone before any test queries the engine, so every query relies only on what load
  // read.
  std::remove(path.c_str());
  return loaded;
}

WubiEngine load_text(std::string_view text) {
  // Drops the load error; the callers pass tables that are known to load.
  return load_file_text(text).value;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  // A separator goes only between words, so an empty list joins to "", which is what the empty
  // expectations compare against.
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::string joined(const std::vector<wubi86::WildcardHit>& hits) {
  std::string out;
  // The word:code form lets a wildcard case check which code each word was matched under, not just
  // the word.
  for (const auto& h : hits) out += (out.empty() ? "" : " ") + h.word + ":" + h.code;
  return out;
}

// "工" stands under "a", again under "aa", "aab" and "aaaa": it must be listed only once and
// where it first comes. "aé" holds a non-ASCII byte and is dropped at load.
constexpr const char* kTable = R"({"_meta": {"source": "test"}, "codes": {
  "a": ["工", "戈", "工"], "b": ["了"],
  "aa": ["式", "工"], "ab": ["节"], "ay": ["芭"], "by": ["院"], "cx": ["又"],
  "aaa": [], "aab": ["工", "东"], "cxy": ["戏"],
  "aaaa": ["工"], "aaaab": ["长"], "aé": ["错"]}})";

// nested_arrays(3) gives "[[[]]]". With the enclosing object counted as the first level, 126
// arrays reach depth 127, which is accepted, and 127 arrays reach depth 128, which is refused.
std::string nested_arrays(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') +
         std::string(static_cast<std::size_t>(levels), ']');
}

TEST(WubiLoad, AcceptedFiles) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"object", R"({"codes": {"a": ["工"]}})"},
      {"array form", R"([null, {"a": ["工"]}])"},
      {"white space after", "{\"codes\": {\"a\": [\"工\"]}}\n\t "},
      {"unknown keys and any _meta",
       R"({"_meta": [1, {"x": null}], "v": 2, "codes": {"a": ["工"]}, "more": {"codes": 1}})"},
      {"later list of a code wins", R"({"codes": {"a": ["戈"], "a": ["工"]}})"},
      {"_meta at the deepest nesting allowed",
       "{\"_meta\": " + nested_arrays(126) + ", \"codes\": {\"a\": [\"工\"]}}"},
  };
  for (const Case& c : cases) {
    const auto loaded = load_file_text(c.text);
    EXPECT_EQ(joined(loaded.value.query("a", 24).words), "工") << c.name;
    // gtest evaluates the streamed message only when the expectation fails, so error is
    // dereferenced only when it is set.
    EXPECT_FALSE(loaded.error) << c.name << ": " << loaded.error->text();
  }
}

TEST(WubiLoad, UnreadableFilesGiveAnEmptyEngine) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // where the reader stopped and why
  };
  // Each byte offset counts from 0 in the file. For "no codes", `{"_meta": {}}` closes at byte 12.
  // For the 127 nested arrays after `{"_meta": ` (10 bytes), the 127th '[' sits at 10+126=136.
  // After the 31 bytes before "x"'s value, the 127th '[' sits at 157.
  const Case cases[] = {
      {"empty file", "", "byte 0: expected an object"},
      {"not JSON", "codes: a", "byte 0: unexpected character"},
      {"no codes", R"({"_meta": {}})", "byte 12: no \"codes\""},
      {"codes twice", R"({"codes": {"a": ["工"]}, "codes": {}})",
       "byte 33: key \"codes\" given twice"},
      {"_meta twice", R"({"_meta": 1, "_meta": 2, "codes": {"a": ["工"]}})",
       "byte 20: key \"_meta\" given twice"},
      {"codes not an object", R"({"codes": ["a"]})", "byte 10: expected an object"},
      {"list not an array", R"({"codes": {"a": "工"}})", "byte 16: expected an array"},
      {"number in a list", R"({"codes": {"a": ["工", 1]}})", "byte 24: expected a string"},
      {"array form of one element", R"([{"a": ["工"]}])",
       "byte 15: too few elements in record array"},
      {"array form of three elements", R"([null, {"a": ["工"]}, 1])",
       "byte 21: too many elements in record array"},
      {"text after the object", R"({"codes": {"a": ["工"]}} x)", "byte 26: unexpected character"},
      {"a second value", R"({"codes": {"a": ["工"]}}{})", "byte 25: trailing text after the value"},
      {"invalid UTF-8", "{\"codes\": {\"a\": [\"\xE5\xB7\"]}}", "byte 17: invalid UTF-8 in string"},
      {"top value a string", R"("codes")", "byte 0: expected an object"},
      {"_meta nested too deep",
       "{\"_meta\": " + nested_arrays(127) + ", \"codes\": {\"a\": [\"工\"]}}",
       "byte 136: nesting deeper than 127 levels"},
      {"unknown key nested too deep",
       "{\"codes\": {\"a\": [\"工\"]}, \"x\": " + nested_arrays(5000) + "}",
       "byte 157: nesting deeper than 127 levels"},
  };
  // Emptiness is checked through all four views: the code count, the character codes, an exact
  // query and a wildcard query.
  auto expect_empty = [](const WubiEngine& engine, const std::string& name) {
    EXPECT_TRUE(engine.code_count() == 0) << name;
    EXPECT_TRUE(engine.table->char_codes.empty()) << name;
    EXPECT_TRUE(engine.query("a", 24).words.empty()) << name;
    EXPECT_TRUE(engine.query_wildcard("z", 24).empty()) << name;
  };
  for (const Case& c : cases) {
    const auto loaded = load_file_text(c.text);
    expect_empty(loaded.value, c.name);
    // ASSERT ends the whole test on failure, because the next line dereferences error.
    ASSERT_TRUE(loaded.error) << c.name;
    EXPECT_EQ(loaded.error->text(), c.error) << c.name;
  }
  // A file that does not open has no byte: the system's reason alone.
  const auto missing = WubiEngine::load(testing::TempDir() + "no_such_wubi86.json");
  expect_empty(missing.value, "missing file");
  ASSERT_TRUE(missing.error);
  // A file that fails to open reports no byte offset, only the system's text for ENOENT.
  EXPECT_EQ(missing.error->byte, std::nullopt);
  EXPECT_EQ(missing.error->reason, "No such file or directory");
  const auto folder = WubiEngine::load(testing::TempDir());
  expect_empty(folder.value, "a directory");
  ASSERT_TRUE(folder.error);
  // A directory gives no offset either, so text() is the reason alone.
  EXPECT_EQ(folder.error->text(), "not a regular file");
}

TEST(WubiQuery, ExactWordsThenCompletionsInCodeOrder) {
  const WubiEngine engine = load_text(kTable);
  struct Case {
    const char* input;
    std::size_t limit;
    const char* words;
    std::size_t exact;
  };
  // "a" lists 工 戈 exactly, with the second 工 dropped, which gives exact 2. The completions then
  // follow in the order aa, ab, ay, aab, aaaa, aaaab: aa adds 式, ab 节, ay 芭, aab 东, and aaaab 长.
  // Every 工 after the first is skipped. With limit 1, exact_count counts only the exact words that
  // were kept.
  const Case cases[] = {
      {"a", 24, "工 戈 式 节 芭 东 长", 2},
      {"a", 3, "工 戈 式", 2},
      {"a", 1, "工", 1},
      {"a", 0, "", 0},
      {"aa", 24, "式 工 东 长", 2},
      {"ab", 24, "节", 1},
      {"c", 24, "又 戏", 0},
      {"d", 24, "", 0},
      {"", 24, "", 0},
      {"a\xC3\xA9", 24, "", 0},
  };
  for (const Case& c : cases) {
    const wubi86::WubiWords got = engine.query(c.input, c.limit);
    EXPECT_EQ(joined(got.words), c.words) << c.input << " limit " << c.limit;
    EXPECT_EQ(got.exact_count, c.exact) << c.input << " limit " << c.limit;
  }
}

TEST(WubiQuery, LimitCutsALongExactList) {
  std::string text = R"({"codes": {"ab": ["末"], "a": [)";
  // Builds "词0","词1",…,"词29"; the comma comes only before the second and later entries.
  for (int i = 0; i < 30; ++i)
    text += (i ? ",\"" : "\"") + std::string("词") + std::to_string(i) + "\"";
  text += "]}}";
  const wubi86::WubiWords got = load_text(text).query("a", 24);
  EXPECT_EQ(got.words.size(), 24u);
  EXPECT_EQ(got.exact_count, 24u);
  // The first 24 exact words fill the limit, so 词23 is last and the completion 末 under "ab" never
  // appears.
  EXPECT_EQ(got.words.back(), "词23");
}

TEST(WubiQuery, SplitTakesTheLongestPrefixWithWords) {
  const WubiEngine engine = load_text(kTable);
  struct Case {
    const char* input;
    std::size_t limit;
    const char* words;  // "-" for nothing
    std::size_t prefix_length;
  };
  // "aab" is a code but never its own prefix; "aaa" lists no word, so "aaac" falls to "aa".
  const Case cases[] = {
      {"a", 24, "-", 0},   {"aab", 24, "式 工", 2},   {"aaac", 24, "式 工", 2},
      {"bq", 24, "了", 1}, {"ax", 1, "工", 1},        {"ax", 24, "工 戈", 1},
      {"cq", 24, "-", 0},  {"a\xC3\xA9", 24, "-", 0},
  };
  for (const Case& c : cases) {
    const auto got = engine.split_query(c.input, c.limit);
    EXPECT_EQ(got ? joined(got->words) : "-", c.words) << c.input;
    EXPECT_EQ(got ? got->prefix_length : 0, c.prefix_length) << c.input;
  }
}

TEST(WubiQuery, WildcardListsMatchingCodesThenLongerOnes) {
  const WubiEngine engine = load_text(kTable);
  struct Case {
    const char* pattern;
    std::size_t limit;
    const char* hits;
  };
  // Each 'z' stands for any letter. The expected hits are the codes exactly as long as the
  // pattern, then longer codes whose beginning matches, each word once at its first code: 工 shows
  // only under "a" for "z", and under "aa" for "zz". "zy" skips cxy because "cx" does not match
  // "?y". A pattern with no 'z', such as "ab", gets nothing even though "ab" is a code.
  const Case cases[] = {
      {"z", 24, "工:a 戈:a 了:b 式:aa 节:ab 芭:ay 院:by 又:cx 东:aab 戏:cxy 长:aaaab"},
      {"zz", 24, "式:aa 工:aa 节:ab 芭:ay 院:by 又:cx 东:aab 戏:cxy 长:aaaab"},
      {"zz", 3, "式:aa 工:aa 节:ab"},
      {"zz", 0, ""},
      {"zy", 24, "芭:ay 院:by"},
      {"zx", 24, "又:cx 戏:cxy"},
      {"az", 24, "式:aa 工:aa 节:ab 芭:ay 东:aab 长:aaaab"},
      {"azb", 24, "工:aab 东:aab"},
      {"zzz", 24, "工:aab 东:aab 戏:cxy 长:aaaab"},
      {"zzzzz", 24, "长:aaaab"},
      {"aaazb", 24, "长:aaaab"},
      {"zzzzzz", 24, ""},
      {"ab", 24, ""},
      {"", 24, ""},
      {"z\xC3\xA9", 24, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(joined(engine.query_wildcard(c.pattern, c.limit)), c.hits) << c.pattern;
  }
}

// 王 stands under codes of 2, 3 and 4 letters; 雨 under two of 3 letters, the larger first;
// 五 only under 5 letters; 错 only under non-ASCII codes (the two-byte "é" would otherwise
// give a short code cut inside its UTF-8 sequence).
constexpr const char* kCharTable = R"({"codes": {
  "gg": ["王"], "ggg": ["王"], "gggg": ["王", "一"], "g": ["一"],
  "fcu": ["雨"], "fca": ["雨"], "abcde": ["五"],
  "kh": ["中"], "khk": ["中"], "lg": ["国"], "hh": ["中国"],
  "a": ["A"], "b": ["，"], "c": ["\u3007"], "d": ["\ufb00"], "e": ["\uf900"],
  "f": ["\ud840\udc00"], "x": ["\ud888\udfaf"], "y": ["\ud888\udfb0"],
  "\u00e9": ["错"], "a\u00e9": ["错"]}})";

TEST(WubiCodes, ShortCodesOfCharacters) {
  const WubiEngine engine = load_text(kCharTable);
  struct Case {
    char32_t ch;
    const char* code;  // "-" for none
  };
  // Each expected short code is the character's full code cut to two letters. 一 gets gg from gggg
  // even though "g" also lists it, 雨 gets fc from fca, and a one-letter full code such as "e"
  // stays one letter. A, ，, 〇, U+FB00 and U+323B0 get none despite having codes.
  const Case cases[] = {
      {U'王', "gg"},        {U'一', "gg"},        {U'雨', "fc"},    {U'五', "-"},
      {U'中', "kh"},        {U'国', "lg"},        {U'A', "-"},      {U'，', "-"},
      {U'\u3007', "-"},     {U'\uFB00', "-"},     {U'\uF900', "e"}, {U'\U00020000', "f"},
      {U'\U000323AF', "x"}, {U'\U000323B0', "-"}, {U'错', "-"},
  };
  for (const Case& c : cases) {
    const auto got = engine.short_code(c.ch);
    EXPECT_EQ(got.value_or("-"), c.code) << "U+" << std::hex << static_cast<std::uint32_t>(c.ch);
  }
  EXPECT_EQ(engine.table->char_code(U'王'), "gggg");
  EXPECT_EQ(engine.table->char_code(U'雨'), "fca");
  // A five-letter code never serves as a character's full code.
  EXPECT_EQ(engine.table->char_code(U'五'), std::nullopt);
  // The non-ASCII code was dropped at load, so it lists nothing.
  EXPECT_FALSE(engine.words_of("\xC3\xA9").has_value());

  // The file's order does not decide between equally long codes.
  const WubiEngine reversed = load_text(R"({"codes": {"fca": ["雨"], "fcu": ["雨"]}})");
  // Between equally long codes the alphabetically first one wins, whichever comes first in the
  // file.
  EXPECT_EQ(reversed.table->char_code(U'雨'), "fca");
}

TEST(WubiCodes, CodesOfWords) {
  const WubiEngine engine = load_text(kCharTable);
  struct Case {
    const char* word;
    const char* code;  // "-" for none
  };
  // The expected codes join the characters' short codes: 中国 is kh+lg, and the three-character case
  // is e+f+f. 中国王 would join to six letters and gets none, as does any word with a character that
  // has no short code or with invalid UTF-8.
  const Case cases[] = {
      {"", "-"},
      {"中", "kh"},
      {"中国", "khlg"},
      {"王国", "gglg"},
      {"中国王", "-"},  // six letters
      {"\uF900\U00020000\U00020000", "eff"},
      {"中A", "-"},
      {"中\u3007", "-"},
      {"五中", "-"},
      {"\xFF", "-"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(engine.code_for_word(c.word).value_or("-"), c.code) << c.word;
}

TEST(WubiCodes, LearnedWordsGoToTheFront) {
  WubiEngine engine = load_text(kTable);
  // add_word is true only when the word is new to that code. Repeating 新, or adding 工, which the
  // table already lists under "aa", returns false.
  EXPECT_TRUE(engine.add_word("aa", "新"));
  EXPECT_FALSE(engine.add_word("aa", "新"));
  EXPECT_FALSE(engine.add_word("aa", "工"));
  // The learned word goes before the table's own words for that code.
  EXPECT_EQ(joined(engine.query("aa", 24).words), "新 式 工 东 长");

  EXPECT_TRUE(engine.add_word("qq", "新"));
  EXPECT_EQ(joined(engine.query("qq", 24).words), "新");
  // A code that only learned words list is also reached by wildcards.
  EXPECT_EQ(joined(engine.query_wildcard("qz", 24)), "新:qq");

  // A learned code is found by the next wildcard query.
  EXPECT_TRUE(engine.add_word("rr", "直"));
  EXPECT_EQ(joined(engine.query_wildcard("rz", 24)), "直:rr");

  // A code with a non-ASCII letter, and an empty code, are refused, just as the loader drops such
  // codes.
  EXPECT_FALSE(engine.add_word("q\xC3\xA9", "新"));
  EXPECT_FALSE(engine.add_word("", "新"));
}

// Copies share the loaded table: a word learned in one shows in no other, and its code goes in
// among the table's codes in code order ("ac" between "ab" and "ay").
TEST(WubiCodes, LearnedWordStaysInItsCopy) {
  // learner and other both start as copies, and the learned words must show only in learner.
  const WubiEngine loaded = load_text(kTable);
  WubiEngine learner = loaded;
  const WubiEngine other = learner;
  EXPECT_TRUE(learner.add_word("ac", "新"));
  EXPECT_TRUE(learner.add_word("aab", "又"));
  const struct {
    const WubiEngine* engine;
    const char* name;
    const char* query;
    const char* wildcard;
    const char* split;
  } cases[] = {
      {&learner, "learner", "工 戈 式 节 新 芭 又 东 长",
       "式:aa 工:aa 节:ab 新:ac 芭:ay 又:aab 东:aab 长:aaaab", "又 工 东"},
      {&other, "other", "工 戈 式 节 芭 东 长", "式:aa 工:aa 节:ab 芭:ay 东:aab 长:aaaab", "工 东"},
      {&loaded, "loaded", "工 戈 式 节 芭 东 长", "式:aa 工:aa 节:ab 芭:ay 东:aab 长:aaaab",
       "工 东"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joined(c.engine->query("a", 24).words), c.query) << c.name;
    EXPECT_EQ(joined(c.engine->query_wildcard("az", 24)), c.wildcard) << c.name;
    // split_query is dereferenced without a check, because "aab" lists words in all three engines.
    // In learner the learned 又 leads that list.
    EXPECT_EQ(joined(c.engine->split_query("aabx", 24)->words), c.split) << c.name;
  }
  // Only "ac" is a new code; "aab" already existed, so adding 又 to it leaves the count unchanged.
  EXPECT_EQ(learner.code_count(), loaded.code_count() + 1);
}

}  // namespace
