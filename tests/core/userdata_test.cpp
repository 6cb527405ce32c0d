/*
 * Tests the user record: reading and writing its JSON text, and the rules that change learned
 * words and per-key word orders. JSON tests either parse a text and inspect the fields, or build a
 * UserData, write it with to_json and read it back. parse returns an expected-style result that
 * carries a reason on refusal, while from_json is only checked for whether it holds a value. Rule
 * tests start each case from a fresh UserData so no case affects another, then inspect words and
 * freq directly or through order_for.
 */
#include "userdata.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "utf8.h"

namespace {

using userdata::LearnedWord;
using userdata::UserData;
using Words = std::vector<std::string>;

// Writing a default record emits every known key in this fixed order, with unset settings as null,
// so this text must change whenever a key is added or moved.
constexpr std::string_view kFresh =
    R"({"version":1,"freq":{},"words":{},"settings":{"mode":null,"scheme":null,)"
    R"("full_width":null,"cn_punct":null,"correct":null,"scheme_pinyin":null,)"
    R"("scheme_wubi":null,"suggest":null,"typo":null,"fuzzy":null,"auto_hide_secs":null},)"
    R"("packs":[],"version_checked_on":null,"update_available":null})";

// ---- file form ----

TEST(UserDataJson, FreshRecordWritesEveryKeyInOrder) {
  EXPECT_EQ(UserData{}.to_json(), kFresh);
  // Reading the text back must give a default record again, so null settings read as unset rather
  // than as false or zero.
  auto back = UserData::from_json(kFresh);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, UserData{});
}

TEST(UserDataJson, CanonicalFileRoundTripsByteForByte) {
  // Map members in byte order; a word with a quote, a TAB, a control character, a solidus and a
  // character beyond U+FFFF; some settings set, some null.
  const std::string text =
      R"({"version":1,"freq":{"nihao":["你好","拟好"],"shi":["是"],"wq":["我们"]},)"
      R"("words":{"a\"b\tc\u0001/😀":{"readings":["a"],"count":0,"pinned":true},)"
      R"("你好":{"readings":["ni3","ha3o"],"count":4294967295,"pinned":false}},)"
      R"("settings":{"mode":2,"scheme":null,"full_width":false,"cn_punct":true,"correct":null,)"
      R"("scheme_pinyin":true,"scheme_wubi":false,"suggest":null,"typo":true,"fuzzy":false,)"
      R"("auto_hide_secs":4294967295},"packs":["chengyu","diming"],)"
      R"("version_checked_on":"2026-12-16","update_available":"1.2.3"})";
  auto read = UserData::parse(text);
  ASSERT_TRUE(read) << read.error();
  // Looking the word up by its decoded bytes shows the escapes became their characters, the last
  // four bytes being the UTF-8 form of the character written raw in the text.
  EXPECT_EQ(read->words.count("a\"b\tc\x01/\xF0\x9F\x98\x80"), 1u);
  // The count and auto_hide_secs both hold 4294967295, so 32-bit fields must survive their top
  // value.
  EXPECT_EQ(read->to_json(), text);

  // The lineage follows the other keys, newest id first; a record without one writes no such
  // key.
  const std::string marked =
      text.substr(0, text.size() - 1) +
      R"(,"lineage":["00f1e2d3c4b5a697","ffffffffffffffff","0000000000000000"]})";
  auto with_lineage = UserData::parse(marked);
  ASSERT_TRUE(with_lineage) << with_lineage.error();
  // ~0ull is written as sixteen f digits and 0 as sixteen zeros, so each id takes exactly sixteen
  // lowercase hex digits.
  const std::vector<std::uint64_t> ids = {0x00f1e2d3c4b5a697u, ~0ull, 0};
  EXPECT_EQ(with_lineage->lineage, ids);
  EXPECT_EQ(with_lineage->to_json(), marked);
  // with_lineage adds the key to already written text and gives the same bytes as writing a record
  // that holds those ids; an empty list leaves the text as it was.
  EXPECT_EQ(UserData::with_lineage(read->to_json(), ids), marked);
  EXPECT_EQ(UserData::with_lineage(read->to_json(), {}), text);
}

// A lineage longer than a writer keeps keeps its newest ids, as a writer would.
TEST(UserDataJson, ALineageOverTheBoundKeepsItsNewestIds) {
  std::string list;
  for (std::size_t i = 0; i < userdata::kLineageLength + 3; ++i) {
    char id[20];
    // Each id is i as sixteen hex digits in quotes: 18 characters plus the terminator, which fits
    // the 20-byte buffer.
    std::snprintf(id, sizeof id, "\"%016zx\"", i);
    list += std::string(i == 0 ? "" : ",") + id;
  }
  const auto read = UserData::parse(R"({"version":1,"lineage":[)" + list + "]}");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->lineage.size(), userdata::kLineageLength);
  // Ids are listed newest first, so keeping the first kLineageLength ids keeps ids 0 through
  // kLineageLength - 1 and drops the last three.
  EXPECT_EQ(read->lineage.front(), 0u);
  EXPECT_EQ(read->lineage.back(), userdata::kLineageLength - 1);
}

// An earlier version's "removed" and a lineage in any form they should not take cost only
// themselves: the learned words around them load. A lost lineage makes the file merge as an
// earlier version's, which takes nothing away; a refused file would take every word.
TEST(UserDataJson, ALineageOrRemovalRecordThatDoesNotReadCountsAsAbsent) {
  const std::string head = R"({"version":1,"words":{"甲乙":{"readings":["a","b"],"count":2}})";
  // Every value here must be ignored: wrong types, numbers out of range and objects with bad
  // members alike.
  const std::string removed_values[] = {
      "null",
      R"("1765000000")",
      "-1",
      "1.5",
      "1e308",
      "1e999",
      "18446744073709551616",
      "[1,2]",
      "true",
      R"({"words":{"甲乙":null},"freq":{"k":"x"}})",
      R"({"words":{"甲乙":-5,"丙丁":1.5e3},"freq":[]})",
      R"({"words":{},"words":{},"extra":{}})",
  };
  for (const std::string& value : removed_values) {
    // Each value is tried alone and then followed by a second, well-formed "removed" naming the
    // word; even then the word keeps its count of 2 and no "removed" key is written back.
    for (const std::string& text :
         {head + R"(,"removed":)" + value + "}",
          head + R"(,"removed":)" + value + R"(,"removed":{"words":{"甲乙":1}}})"}) {
      const auto read = UserData::parse(text);
      ASSERT_TRUE(read) << text << ": " << read.error();
      EXPECT_EQ(read->words.at("甲乙").count, 2u) << text;
      EXPECT_EQ(read->to_json().find("removed"), std::string::npos) << text;
    }
  }
  // A lineage reads only as an array of sixteen-digit lowercase hex strings given once; uppercase,
  // fifteen or seventeen digits, a non-hex letter, a mixed array or a repeated key all leave it
  // empty.
  const std::string lineage_values[] = {
      "null",
      "12",
      R"("00f1e2d3c4b5a697")",
      "[]",
      R"([""])",
      R"(["00F1E2D3C4B5A697"])",
      R"(["00f1e2d3c4b5a69"])",
      R"(["00f1e2d3c4b5a6970"])",
      R"(["00f1e2d3c4b5a69g"])",
      R"(["00f1e2d3c4b5a697",null])",
      R"(["00f1e2d3c4b5a697",["00f1e2d3c4b5a697"]])",
      R"(["00f1e2d3c4b5a697",12])",
      R"({"id":"00f1e2d3c4b5a697"})",
      R"(["00f1e2d3c4b5a697"],"lineage":["00f1e2d3c4b5a697"])",
      R"(["00f1e2d3c4b5a697"],"lineage":null)",
  };
  for (const std::string& value : lineage_values) {
    const std::string text = head + R"(,"lineage":)" + value + "}";
    const auto read = UserData::parse(text);
    ASSERT_TRUE(read) << text << ": " << read.error();
    EXPECT_TRUE(read->lineage.empty()) << text;
    EXPECT_EQ(read->words.at("甲乙").count, 2u) << text;
  }
}

TEST(UserDataJson, VersionZeroRecordReadsBackEqual) {
  UserData u;
  u.version = 0;  // the fallback record a session uses when the file was unreadable
  u.freq["ab"] = {"x", "y"};
  // An empty list under a key must survive the round trip rather than be dropped.
  u.freq["empty"] = {};
  u.words["词语"] = LearnedWord{{"ci2", "yu3"}, 7, true};
  u.words["短"] = LearnedWord{{}, 0, false};  // stored as given, not checked
  u.settings.mode = 0;
  u.settings.correct = false;
  // An empty string must come back as an empty string, not as unset.
  u.update_available = "";
  auto back = UserData::from_json(u.to_json());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, u);
}

TEST(UserDataJson, RecordsReadInArrayForm) {
  // A word may be an array of readings, count and pin, with missing trailing members defaulting to
  // 0 and false; settings may be a positional array whose missing tail entries stay unset.
  auto u = UserData::parse(
      R"({"words":{"甲乙":[["a","b"]],"丙丁":[["c","d"],9],"戊己":[["e","f"],2,true]},)"
      R"("settings":[1,null,true]})");
  ASSERT_TRUE(u) << u.error();
  EXPECT_EQ(u->words.at("甲乙"), (LearnedWord{{"a", "b"}, 0, false}));
  EXPECT_EQ(u->words.at("丙丁"), (LearnedWord{{"c", "d"}, 9, false}));
  EXPECT_EQ(u->words.at("戊己"), (LearnedWord{{"e", "f"}, 2, true}));
  EXPECT_EQ(u->settings.mode, 1);
  EXPECT_FALSE(u->settings.scheme);
  EXPECT_EQ(u->settings.full_width, true);
  EXPECT_FALSE(u->settings.auto_hide_secs);
}

TEST(UserDataJson, ReadsOrRefusesTexts) {
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  // Only version 1 or an absent version reads, and only as an integer; a repeated top-level key is
  // refused. The depth bound counts the outer object: one brace plus 126 brackets is 127 levels
  // and reads, while 127 brackets make 128 and are refused.
  const Case cases[] = {
      {"empty text", "", false},
      {"null", "null", false},
      {"trailing text", "{} x", false},
      {"trailing white space", " {}\r\n\t ", true},
      {"empty object", "{}", true},
      {"top-level array", "[1]", false},
      {"version 1", R"({"version":1})", true},
      {"version 2", R"({"version":2})", false},
      {"negative version", R"({"version":-1})", false},
      {"fractional version", R"({"version":1.0})", false},
      {"version null", R"({"version":null})", false},
      {"unknown key", R"({"x":{"y":[1,{"z":null}]},"version":1})", true},
      {"unknown key, broken value", R"({"x":[1,}"})", false},
      {"freq twice", R"({"freq":{},"freq":{}})", false},
      {"freq null", R"({"freq":null})", false},
      {"freq list of numbers", R"({"freq":{"a":[1]}})", false},
      {"words null", R"({"words":null})", false},
      {"packs null", R"({"packs":null})", false},
      {"packs of numbers", R"({"packs":[1]})", false},
      {"word without readings", R"({"words":{"甲乙":{"count":1}}})", false},
      {"word with count null", R"({"words":{"甲乙":{"readings":[],"count":null}}})", false},
      {"word with pinned null", R"({"words":{"甲乙":{"readings":[],"pinned":null}}})", false},
      {"word with count twice", R"({"words":{"甲乙":{"readings":[],"count":1,"count":2}}})", false},
      {"word as empty array", R"({"words":{"甲乙":[]}})", false},
      {"word as array of four", R"({"words":{"甲乙":[[],1,true,1]}})", false},
      {"count above 32 bits", R"({"words":{"甲乙":{"readings":[],"count":4294967296}}})", false},
      {"settings null", R"({"settings":null})", false},
      {"mode 300", R"({"settings":{"mode":300}})", false},
      {"mode 255", R"({"settings":{"mode":255}})", true},
      {"flag as number", R"({"settings":{"typo":1}})", false},
      {"settings array of twelve", R"({"settings":[0,0,1,1,1,1,1,1,1,1,1,1]})", false},
      {"day as number", R"({"version_checked_on":20261216})", false},
      {"127 levels", R"({"x":)" + std::string(126, '[') + std::string(126, ']') + "}", true},
      {"128 levels", R"({"x":)" + std::string(127, '[') + std::string(127, ']') + "}", false},
  };
  // mode must fit 0 through 255, a settings array longer than the eleven settings fields is
  // refused, and a count must fit 32 bits.
  for (const auto& c : cases) {
    EXPECT_EQ(UserData::from_json(c.text).has_value(), c.readable) << c.name;
  }
}

TEST(UserDataJson, MissingMembersTakeDefaultsAndRepeatedWordsKeepTheLater) {
  auto u = UserData::from_json(
      R"({"words":{"甲乙":{"readings":["a","b"]},"甲乙":{"readings":["c","d"],"count":5}},)"
      R"("settings":{"mode":null,"scheme":1}})");
  ASSERT_TRUE(u);
  // An absent version reads as 0, the value the fallback record uses.
  EXPECT_EQ(u->version, 0u);
  EXPECT_EQ(u->words.size(), 1u);
  // The second 甲乙 entry replaces the first whole: readings c, d and count 5 win, and pinned falls
  // back to false.
  EXPECT_EQ(u->words.at("甲乙"), (LearnedWord{{"c", "d"}, 5, false}));
  EXPECT_FALSE(u->settings.mode);
  EXPECT_EQ(u->settings.scheme, 1);
  auto bare = UserData::from_json(R"({"words":{"丙丁":{"readings":[]}}})");
  ASSERT_TRUE(bare);
  // Only readings is required; count and pinned default to 0 and false, which matches a default
  // LearnedWord.
  EXPECT_EQ(bare->words.at("丙丁"), LearnedWord{});
}

TEST(UserDataJson, RefusalSaysWhy) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // In "{} x" the stray x sits at zero-based offset 3, after brace, brace and space, so the reason
  // must name that byte.
  const Case cases[] = {
      {R"({"version":2})", "format version 2"},
      {R"({"freq":{},"freq":{}})", "\"freq\" given twice"},
      {R"({"words":{"甲乙":{"count":1}}})", "without \"readings\""},
      {"{} x", "byte 3"},
  };
  for (const auto& c : cases) {
    auto read = UserData::parse(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_NE(read.error().find(c.reason), std::string::npos) << c.text << ": " << read.error();
  }
}

TEST(UserDataJson, LoneSurrogateEscapeReadsAsReplacementCharacter) {
  // Refusing the file would put an empty record in place of every learned word.
  auto u = UserData::from_json(R"({"words":{"a\ud800b":{"readings":["x","y","z"]}}})");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->words.count("a\xEF\xBF\xBD"
                           "b"),
            1u);
}

TEST(UserDataJson, WriterNeverWritesInvalidUtf8) {
  UserData u;
  // Invalid bytes in word keys, readings, freq keys and freq lists must be replaced on write, so
  // the output stays valid UTF-8 and reads back.
  u.words["\xFF\xFE"] = LearnedWord{{"a\xC0"}, 1, false};
  u.freq["k\x80"] = {"\xE4\xBD"};
  const std::string text = u.to_json();
  EXPECT_TRUE(utf8::is_valid(text));
  EXPECT_TRUE(UserData::from_json(text));
}

TEST(UserDataJson, PackIdsAreCleanedWhenRead) {
  auto u =
      UserData::from_json(R"({"packs":["chengyu","../etc","A","chengyu","","x\"y","diming"]})");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->packs, (Words{"chengyu", "diming"}));
}

TEST(UserDataJson, OrderForMatchesTheKeyExactly) {
  UserData u;
  u.freq["nihao"] = {"你好"};
  // order_for returns a pointer into freq or nullptr; it neither matches a prefix nor folds case.
  ASSERT_NE(u.order_for("nihao"), nullptr);
  EXPECT_EQ(*u.order_for("nihao"), Words{"你好"});
  EXPECT_EQ(u.order_for("niha"), nullptr);
  EXPECT_EQ(u.order_for("NIHAO"), nullptr);
  EXPECT_EQ(u.order_for(""), nullptr);
}

// ---- learned-word rules ----

TEST(UserDataRules, LearnWord) {
  struct Case {
    const char* name;
    std::optional<LearnedWord> before;  // the entry of "word" before learning
    std::string word;
    Words readings;
    bool want_new;
    std::optional<LearnedWord> after;
  };
  const LearnedWord known{{"ci2", "yu3"}, 5, true};
  // A word is learned only with at least two characters and exactly one reading per character,
  // counting a four-byte character once. A new word starts at count 1 and returns true; a known
  // word keeps its readings and pin, gains one count up to UINT32_MAX and returns false, and a
  // refused call leaves it unchanged.
  const Case cases[] = {
      {"one character", {}, "词", {"ci2"}, false, {}},
      {"too few readings", {}, "输入法", {"shu1", "ru4"}, false, {}},
      {"too many readings", {}, "词语", {"ci2", "yu3", "x"}, false, {}},
      {"empty word", {}, "", {}, false, {}},
      {"new word", {}, "词语", {"ci2", "yu3"}, true, LearnedWord{{"ci2", "yu3"}, 1, false}},
      {"characters beyond U+FFFF count once",
       {},
       "𠀀𠀁",
       {"a", "b"},
       true,
       LearnedWord{{"a", "b"}, 1, false}},
      {"known word keeps readings and pin",
       known,
       "词语",
       {"x", "y"},
       false,
       LearnedWord{{"ci2", "yu3"}, 6, true}},
      {"count saturates",
       LearnedWord{{"a", "b"}, UINT32_MAX, false},
       "词语",
       {"a", "b"},
       false,
       LearnedWord{{"a", "b"}, UINT32_MAX, false}},
      {"refused known word unchanged", known, "词语", {"x"}, false, known},
  };
  for (const auto& c : cases) {
    UserData u;
    // Only the word under test is seeded, so the size check below shows learn_word adds no other
    // entry.
    if (c.before) u.words[c.word] = *c.before;
    EXPECT_EQ(u.learn_word(c.word, c.readings), c.want_new) << c.name;
    const auto it = u.words.find(c.word);
    ASSERT_EQ(it != u.words.end(), c.after.has_value()) << c.name;
    if (c.after) {
      EXPECT_EQ(it->second, *c.after) << c.name;
    }
    EXPECT_EQ(u.words.size(), c.after ? 1u : 0u) << c.name;
  }
}

// Builds w0 through w(n-1).
Words numbered(int n) {
  Words out;
  for (int i = 0; i < n; ++i) out.push_back("w" + std::to_string(i));
  return out;
}

Words with_front(std::string first, Words rest) {
  rest.insert(rest.begin(), std::move(first));
  return rest;
}

// resize cuts the list to n; a larger n would append empty strings instead.
Words first(Words list, std::size_t n) {
  list.resize(n);
  return list;
}

TEST(UserDataRules, PromoteAndDemote) {
  struct Case {
    const char* name;
    std::optional<Words> before;  // the list under "k"
    bool promote;
    std::string key;
    std::string word;
    std::optional<Words> after;
  };
  // Promote moves a word to the front, drops every other copy of it and keeps at most 16 words:
  // numbered(16) plus new loses w15, and a list of 20 from a file is cut to the same 16. An empty
  // key or word does nothing, and demote erases the key once its list is empty.
  const Case cases[] = {
      {"promote into absent key", {}, true, "k", "a", Words{"a"}},
      {"promote first word", Words{"a", "b"}, true, "k", "a", Words{"a", "b"}},
      {"promote later word", Words{"a", "b", "c"}, true, "k", "c", Words{"c", "a", "b"}},
      {"promote seventeenth word", numbered(16), true, "k", "new",
       with_front("new", first(numbered(16), 15))},
      {"promote into list of 20 from a file", numbered(20), true, "k", "new",
       with_front("new", first(numbered(20), 15))},
      {"promote word from deep in a list of 20", numbered(20), true, "k", "w19",
       with_front("w19", first(numbered(20), 15))},
      {"promote drops both copies", Words{"a", "b", "a"}, true, "k", "a", Words{"a", "b"}},
      {"promote with empty key", {}, true, "", "a", {}},
      {"promote empty word", {}, true, "k", "", {}},
      {"demote only word", Words{"a"}, false, "k", "a", {}},
      {"demote absent word", Words{"a", "b"}, false, "k", "c", Words{"a", "b"}},
      {"demote under absent key", {}, false, "k", "a", {}},
      {"demote drops both copies", Words{"a", "b", "a"}, false, "k", "a", Words{"b"}},
  };
  for (const auto& c : cases) {
    UserData u;
    if (c.before) u.freq["k"] = *c.before;
    if (c.promote)
      u.promote(c.key, c.word);
    else
      u.demote(c.key, c.word);
    // A size of 0 when no list is expected shows nothing was made under an empty key and an
    // emptied list is erased rather than left empty.
    EXPECT_EQ(u.freq.size(), c.after ? 1u : 0u) << c.name;
    const Words* list = u.order_for("k");
    ASSERT_EQ(list != nullptr, c.after.has_value()) << c.name;
    if (c.after) {
      EXPECT_EQ(*list, *c.after) << c.name;
    }
  }
}

TEST(UserDataRules, DecayHalvesCountsAboveThreeAndDropsUnpinnedZeros) {
  struct Case {
    std::uint32_t count;
    bool pinned;
    std::optional<std::uint32_t> after;  // none: removed
  };
  // A count above three becomes half of it rounded up, plus one: 7 gives 4 + 1 = 5, 100 gives 50 +
  // 1 = 51, and UINT32_MAX gives 2147483648 + 1 without overflow. Counts 1 to 3 stay, and 0
  // removes the word unless it is pinned.
  const Case cases[] = {
      {0, false, {}}, {1, false, 1},
      {3, false, 3},  {4, false, 3},
      {5, false, 4},  {7, false, 5},
      {10, false, 6}, {100, false, 51},
      {0, true, 0},  // pinned means kept
      {10, true, 6},  {UINT32_MAX, false, 2147483649u},
  };
  // All cases share one record, so a single decay call is checked on every entry at once.
  UserData u;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    u.words["w" + std::to_string(i)] = LearnedWord{{}, cases[i].count, cases[i].pinned};
  }
  EXPECT_TRUE(u.decay());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto it = u.words.find("w" + std::to_string(i));
    const std::string name = std::to_string(cases[i].count) + (cases[i].pinned ? " pinned" : "");
    ASSERT_EQ(it != u.words.end(), cases[i].after.has_value()) << name;
    if (cases[i].after) {
      EXPECT_EQ(it->second.count, *cases[i].after) << name;
    }
  }
  // Survivors still hold counts above three, so the false result means only that no entry was
  // removed.
  EXPECT_FALSE(u.decay()) << "nothing left to remove";
  EXPECT_FALSE(UserData{}.decay()) << "empty lexicon";
}

TEST(UserDataRules, ClearKeepsSettingsAndClearWordsKeepsOrder) {
  UserData u;
  u.words["词语"] = LearnedWord{{"ci2", "yu3"}, 1, false};
  u.freq["ciyu"] = {"词语"};
  u.settings.typo = true;
  u.packs = {"chengyu"};
  u.version_checked_on = "2026-12-16";

  // clear_words empties words but keeps freq; clear empties both and keeps settings, packs and the
  // update-check fields.
  UserData words_cleared = u;
  words_cleared.clear_words();
  EXPECT_TRUE(words_cleared.words.empty());
  EXPECT_EQ(words_cleared.freq, u.freq);

  UserData cleared = u;
  cleared.clear();
  UserData want = u;
  want.words.clear();
  want.freq.clear();
  EXPECT_EQ(cleared, want);

  UserData replaced = u;
  replaced.words["字词"] = {{"zi4", "ci2"}, 1, true};
  // replace_words swaps in the whole map, so the old 词语 entry is gone afterwards.
  replaced.replace_words({{"字词", {{"zi4", "ci2"}, 3, true}}});
  EXPECT_EQ(replaced.words,
            (std::unordered_map<std::string, LearnedWord>{{"字词", {{"zi4", "ci2"}, 3, true}}}));

  UserData demoted = u;
  demoted.demote("ciyu", "词语");
  EXPECT_TRUE(demoted.freq.empty());

  // What the user removed leaves no trace in the text: not the words, not the typed keys.
  const std::pair<const UserData*, std::vector<std::string>> gone[] = {
      {&cleared, {"词语", "ciyu"}},
      {&replaced, {R"("词语":{)"}},
      {&demoted, {"ciyu"}},
  };
  for (const auto& [record, pieces] : gone) {
    const std::string text = record->to_json();
    for (const std::string& piece : pieces) EXPECT_EQ(text.find(piece), std::string::npos) << text;
  }
}

TEST(UserDataRules, SeedAddsOnlyMissingBuiltInWords) {
  UserData fresh;
  // A fresh record gains six built-in words, each two to five characters with one reading per
  // character and count 1.
  EXPECT_EQ(fresh.seed_brand_words(), 6u);
  for (const auto& [word, entry] : fresh.words) {
    const std::size_t chars = utf8::count(word);
    EXPECT_TRUE(chars >= 2 && chars <= 5) << word;
    EXPECT_EQ(entry.readings.size(), chars) << word;
    EXPECT_EQ(entry.count, 1u) << word;
    EXPECT_FALSE(entry.pinned) << word;
  }

  UserData u;
  auto it = fresh.words.begin();
  // Map order is unspecified, so the kept words are whichever two come first; seeding must add
  // only the other four, leave those two as they were, and add none on a second call.
  const std::string kept1 = it->first, kept2 = (++it)->first;
  u.words[kept1] = LearnedWord{{"x"}, 9, true};
  u.words[kept2] = LearnedWord{{"y"}, 0, false};
  EXPECT_EQ(u.seed_brand_words(), 4u);
  EXPECT_EQ(u.words.size(), 6u);
  EXPECT_EQ(u.words.at(kept1), (LearnedWord{{"x"}, 9, true}));
  EXPECT_EQ(u.words.at(kept2), (LearnedWord{{"y"}, 0, false}));
  EXPECT_EQ(u.seed_brand_words(), 0u);
}

}  // namespace
