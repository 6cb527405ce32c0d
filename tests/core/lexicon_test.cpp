/*
 * Checks the plain-text word list for learned words in both directions. Export writes one line per
 * stored word, ordered by count and then by bytes. Import reads comma or TAB lines into a UserData
 * and reports how many lines it took, how many it refused, and the message of the first refusal.
 * drop_overlong_words removes stored words past the length bound. Each test starts from a fresh
 * UserData, and expected errors are built with line_error from the message constants, so any
 * change in the import's wording or line numbering shows up as a first_error mismatch.
 */
#include "lexicon.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using userdata::LearnedWord;
using userdata::UserData;
using Words = std::vector<std::string>;
using namespace std::string_literals;

// These are the expected refusal messages, and each must match import_lexicon's text byte for
// byte. One is for a line with no usable word-and-readings form, one for fewer than two characters
// or a reading count unequal to the character count, one for a forbidden control or invisible
// character, and one for a word past the length bound.
constexpr const char* kFormError = "格式：词,读音,读音 —— 半角逗号分隔，每个字一个读音";
constexpr const char* kLengthError = "至少两个字，且读音个数要与字数一致";
constexpr const char* kControlError = "词和读音里不能有控制字符、双向控制符或零宽字符";
constexpr const char* kTooLongError = "一个词最多 64 个字";

// Concatenates piece times times; with times 0 it gives an empty string. repeated("字", 64) is 64
// characters but 192 bytes, so tests using it show that the bound counts characters, not bytes.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Prefixes a message with the 1-based line number the import reports. Blank and comment lines
// still count, so line_error(4, kFormError) names the fourth physical line.
std::string line_error(int line, const char* message) {
  return "第 " + std::to_string(line) + " 行：" + message;
}

// ---- export ----

TEST(LexiconExport, OrdersByCountThenBytes) {
  // Count 9 comes first. The four count-5 words follow in byte order: ASCII "ab" sorts before the
  // UTF-8 lead bytes of the Han words, and "ab" comes before "abc" as its prefix. The count-0 word
  // comes last. The third LearnedWord field is never written to a line.
  UserData u;
  u.words["甲乙"] = LearnedWord{{"jia3", "yi3"}, 5, false};
  u.words["甲丙"] = LearnedWord{{"jia3", "bi3ng"}, 5, true};
  u.words["丁戊"] = LearnedWord{{"di1ng", "wu4"}, 9, false};
  u.words["ab"] = LearnedWord{{"a", "b"}, 5, false};
  u.words["abc"] = LearnedWord{{"a", "b", "c"}, 5, false};
  u.words["空的"] = LearnedWord{{}, 0, false};  // written as stored
  EXPECT_EQ(lexicon::export_lexicon(u),
            "丁戊,di1ng,wu4\n"
            "ab,a,b\n"
            "abc,a,b,c\n"
            "甲丙,jia3,bi3ng\n"
            "甲乙,jia3,yi3\n"
            "空的,\n");
  // An empty store exports as an empty string, not a lone newline.
  EXPECT_EQ(lexicon::export_lexicon(UserData{}), "");
}

TEST(LexiconExport, LeavesOutEntriesThatWouldBreakTheirLine) {
  // A comma, TAB, LF or CR inside a word or a reading would split or join fields when the line is
  // read back. Each such entry is left out whole, while the two clean words still appear in count
  // order.
  UserData u;
  u.words["甲乙"] = LearnedWord{{"jia3", "yi3"}, 2, false};
  u.words["丁戊"] = LearnedWord{{"di1ng", "wu4"}, 1, false};
  const char* unsafe_words[] = {"甲,乙", "甲\t乙", "甲\n乙", "甲\r乙"};
  for (const char* w : unsafe_words) u.words[w] = LearnedWord{{"a", "b"}, 3, false};
  const char* unsafe_readings[] = {"a,b", "a\tb", "a\nb", "a\rb"};
  for (const char* r : unsafe_readings) {
    // Keys are made unique from the current size, so each unsafe reading lands in its own entry
    // instead of overwriting the previous one.
    u.words["读" + std::to_string(u.words.size())] = LearnedWord{{"x", r}, 3, false};
  }
  EXPECT_EQ(lexicon::export_lexicon(u), "甲乙,jia3,yi3\n丁戊,di1ng,wu4\n");
}

TEST(LexiconExport, ImportOfTheExportGivesBackEveryWholeWord) {
  UserData u;
  u.words["词语"] = LearnedWord{{"ci2", "yu3"}, 12, false};
  u.words["输入法"] = LearnedWord{{"shu1", "ru4", "fa3"}, 0, true};
  // On import, the three-character word with a single reading is refused for its length, so one
  // line is rejected.
  u.words["缺读音"] = LearnedWord{{"que1"}, 4, false};  // not one reading per character
  UserData back;
  const auto report = lexicon::import_lexicon(back, lexicon::export_lexicon(u));
  EXPECT_EQ(report.imported, 2u);
  EXPECT_EQ(report.rejected, 1u);
  EXPECT_EQ(back.words.size(), 2u);
  // Import gives every word count 3 and the true flag, whatever the exported count was: 12 and 0
  // both come back as 3. The comma form carries no count field, and import falls back to 3 without
  // one.
  EXPECT_EQ(back.words.at("词语"), (LearnedWord{{"ci2", "yu3"}, 3, true}));
  EXPECT_EQ(back.words.at("输入法"), (LearnedWord{{"shu1", "ru4", "fa3"}, 3, true}));
}

// ---- import ----

TEST(LexiconImport, CountsLinesAndKeepsTheFirstError) {
  // Each case runs on a fresh store, and imported must equal the stored word count, so a refused
  // line adds nothing.
  struct Case {
    const char* name;
    std::string text;
    std::size_t imported;
    std::size_t rejected;
    std::string first_error;
  };
  // Blank lines, lines of whitespace including the ideographic space, and lines starting with #
  // count toward numbering but are neither imported nor rejected. A lone CR is no line break, so a
  // CR-joined pair is one line whose CR is refused as a control. A byte-order mark is dropped at
  // the start of the text and at the start of each later line. A second mark right after the first
  // stays and is refused.
  const Case cases[] = {
      {"empty text", "", 0, 0, ""},
      {"only blank and comment lines", "\n  \n\t# note\n　\n", 0, 0, ""},
      {"blank, comment, good, single word", "\n#x\n词语,ci2,yu3\n词\n", 1, 1,
       line_error(4, kFormError)},
      {"one character", "词,ci2", 0, 1, line_error(1, kLengthError)},
      {"three characters, two readings", "输入法,shu1,ru4", 0, 1, line_error(1, kLengthError)},
      {"empty word", ",ci2,yu3", 0, 1, line_error(1, kFormError)},
      {"only empty readings", "词语, ,,", 0, 1, line_error(1, kFormError)},
      {"TAB line without readings", "词语\t\t5", 0, 1, line_error(1, kFormError)},
      {"first refusal wins", "a\n词,ci2\n", 0, 2, line_error(1, kFormError)},
      {"CR LF endings", "词语,ci2,yu3\r\n\r\n汉字,ha4n,zi4\r\n", 2, 0, ""},
      {"CR alone is one long line", "词语,ci2,yu3\r汉字,ha4n,zi4", 0, 1,
       line_error(1, kControlError)},
      {"byte-order mark", "\xEF\xBB\xBF词语,ci2,yu3", 1, 0, ""},
      {"byte-order mark before a comment", "\xEF\xBB\xBF# 词库\n词语,ci2,yu3\n", 1, 0, ""},
      {"second byte-order mark stays", "\xEF\xBB\xBF\xEF\xBB\xBF词语,ci2,yu3", 0, 1,
       line_error(1, kControlError)},
      {"byte-order marks starting later lines (files joined)",
       "词语,ci2,yu3\n\xEF\xBB\xBF# 第二个文件\n\xEF\xBB\xBF\n\xEF\xBB\xBF汉字,ha4n,zi4\n词\n", 2,
       1, line_error(5, kFormError)},
  };
  for (const auto& c : cases) {
    UserData u;
    const auto report = lexicon::import_lexicon(u, c.text);
    EXPECT_EQ(report.imported, c.imported) << c.name;
    EXPECT_EQ(report.rejected, c.rejected) << c.name;
    EXPECT_EQ(report.first_error, c.first_error) << c.name;
    EXPECT_EQ(u.words.size(), c.imported) << c.name;
  }
}

// What a terminal or a candidate window would act on instead of showing: screen clears, window
// titles, reversed text, words that look like other words.
TEST(LexiconImport, RefusesControlsInWordsAndReadings) {
  struct Case {
    const char* name;
    std::string line;
  };
  // Each bad line carries one reading per code point of its word, so the length rule cannot refuse
  // it first and the control check alone is what is tested.
  const Case cases[] = {
      {"CSI screen clear", "\x1B[2J\x1B[H,qing1,ping2,a,a,a,a,a"},
      {"OSC window title ended by BEL", "\x1B]0;pwned\x07,a,a,a,a,a,a,a,a,a,a"},
      {"backspace", "你好\b\b,ni3,ha3o,a,a"},
      {"DEL", "你\x7F好,ni3,a,ha3o"},
      {"C1 CSI", "你\u009B2J好,ni3,a,a,a,ha3o"},
      {"NUL", "你\0好,ni3,a,ha3o"s},
      {"right-to-left override", "你\u202E好,ni3,a,ha3o"},
      {"isolate", "你\u2067好\u2069,ni3,a,ha3o,a"},
      {"zero-width space", "你\u200B好,ni3,a,ha3o"},
      {"zero-width joiner", "你\u200D好,ni3,a,ha3o"},
      {"word joiner", "你\u2060好,ni3,a,ha3o"},
      {"zero-width no-break space inside", "你\uFEFF好,ni3,a,ha3o"},
      {"ESC in a reading", "你好,ni3\x1B[2J,ha3o"},
      {"BEL in a reading of the TAB form", "你好\tni3,ha3o\x07\t5"},
      {"bidi override in a reading", "你好,\u202Eni3,ha3o"},
      // Format characters (Unicode category Cf) and the line and paragraph separators.
      {"soft hyphen", "你\u00AD好,ni3,a,ha3o"},
      {"Arabic number sign", "\u0600你好,a,ni3,ha3o"},
      {"Syriac abbreviation mark", "你\u070F好,ni3,a,ha3o"},
      {"Mongolian vowel separator", "你\u180E好,ni3,a,ha3o"},
      {"line separator", "你\u2028好,ni3,a,ha3o"},
      {"paragraph separator", "你\u2029好,ni3,a,ha3o"},
      {"function application", "你\u2061好,ni3,a,ha3o"},
      {"invisible plus", "你\u2064好,ni3,a,ha3o"},
      {"inhibit symmetric swapping", "你\u206A好,ni3,a,ha3o"},
      {"interlinear annotation anchor", "你\uFFF9好,ni3,a,ha3o"},
      {"Kaithi number sign", "你\U000110BD好,ni3,a,ha3o"},
      {"Egyptian hieroglyph format control of Unicode 15", "你\U0001343F好,ni3,a,ha3o"},
      {"shorthand format letter overlap", "你\U0001BCA0好,ni3,a,ha3o"},
      {"musical symbol begin beam", "你\U0001D173好,ni3,a,ha3o"},
      {"language tag", "\U000E0001你好,a,ni3,ha3o"},
      {"tag letters", "你好\U000E0067\U000E0062,ni3,ha3o,a,a"},
      {"cancel tag", "你好\U000E007F,ni3,ha3o,a"},
      {"soft hyphen in a reading", "你好,ni\u00AD3,ha3o"},
      {"line separator in a reading of the TAB form", "你好\tni\u20283,ha3o\t5"},
  };
  for (const auto& c : cases) {
    UserData u;
    const auto report = lexicon::import_lexicon(u, "甲乙,jia3,yi3\n" + c.line + "\n");
    EXPECT_EQ(report.imported, 1u) << c.name;
    EXPECT_EQ(report.rejected, 1u) << c.name;
    EXPECT_EQ(report.first_error, line_error(2, kControlError)) << c.name;
    EXPECT_EQ(u.words.size(), 1u) << c.name;
  }
}

// A variation selector chooses how an emoji is drawn: it is text, not a control.
TEST(LexiconImport, TakesVariationSelectors) {
  UserData u;
  // Each selector counts as a character that needs its own reading. The thumbs-up word with U+FE0F
  // is four characters with four readings, and the word with U+E0100 is three with three.
  const auto report = lexicon::import_lexicon(
      u, "点赞👍\uFE0F,dian3,zan4,a,a\n好\uFE0E的,ha3o,a,de5\n葛\U000E0100根,ge3,a,ge1n\n");
  EXPECT_EQ(report.imported, 3u);
  EXPECT_EQ(report.rejected, 0u) << report.first_error;
  EXPECT_EQ(u.words.count("点赞👍\uFE0F"), 1u);
  EXPECT_EQ(u.words.count("葛\U000E0100根"), 1u);
}

TEST(LexiconImport, RefusesWordsOverSixtyFourCharacters) {
  UserData u;
  const std::string longest = repeated("字", 64);
  const auto report = lexicon::import_lexicon(
      u, longest + repeated(",zi4", 64) + "\n字" + longest + repeated(",zi4", 65) + "\n");
  EXPECT_EQ(report.imported, 1u);
  EXPECT_EQ(report.rejected, 1u);
  EXPECT_EQ(report.first_error, line_error(2, kTooLongError));
  EXPECT_EQ(u.words.count(longest), 1u);
  EXPECT_EQ(u.words.size(), 1u);

  UserData big;
  // The reading count also mismatches here (one reading against a million characters), yet
  // too-long is the reported error, so the length bound takes precedence.
  const auto million = lexicon::import_lexicon(big, repeated("字", 1000000) + ",zi4");
  EXPECT_EQ(million.first_error, line_error(1, kTooLongError));
  EXPECT_TRUE(big.words.empty());
}

TEST(LexiconDropOverlongWords, TakesOutOnlyWordsOverTheBound) {
  UserData u;
  const std::string longest = repeated("字", 64);
  u.words[longest] = LearnedWord{Words(64, "zi4"), 3, true};
  u.words["字" + longest] = LearnedWord{Words(65, "zi4"), 3, true};
  // Eighty ASCII letters count as 80 characters, so this word is over the bound even though it
  // holds a single reading.
  u.words[repeated("ab", 40)] = LearnedWord{{"x"}, 1, false};
  u.words["你好"] = LearnedWord{{"ni3", "ha3o"}, 2, false};
  u.freq["nihao"] = {"你好"};
  // Returns how many words it removed: the 65-character and the 80-letter ones. freq is left as
  // is, and a second call finds nothing more and returns 0.
  EXPECT_EQ(lexicon::drop_overlong_words(u), 2u);
  EXPECT_EQ(u.words.size(), 2u);
  EXPECT_EQ(u.words.count(longest), 1u);
  EXPECT_EQ(u.words.count("你好"), 1u);
  EXPECT_EQ(u.freq.at("nihao"), Words{"你好"});
  EXPECT_EQ(lexicon::drop_overlong_words(u), 0u);
}

TEST(LexiconImport, ReadsWordReadingsAndCount) {
  struct Case {
    const char* name;
    std::string line;
    std::string word;
    Words readings;
    std::uint32_t count;
  };
  // Full-width and enumeration commas separate like a comma. Pieces are trimmed of spaces, TABs
  // and ideographic spaces, and empty pieces are dropped. A full-width colon in the word is stored
  // as ASCII, and ü spellings are kept as written. In the TAB form, the third field sets the count
  // when it is a decimal number, optionally padded or with a leading plus, that fits 32 bits.
  // Anything else, such as 4294967296, -1, a lone sign or an empty field, falls back to 3, and
  // later fields are ignored.
  const Case cases[] = {
      {"comma form", "词语,ci2,yu3", "词语", {"ci2", "yu3"}, 3},
      {"byte-order mark starting a later line",
       "# 注\n\xEF\xBB\xBF词语,ci2,yu3",
       "词语",
       {"ci2", "yu3"},
       3},
      {"full-width and enumeration commas", "词语，ci2、yu3", "词语", {"ci2", "yu3"}, 3},
      {"pieces trimmed, empties dropped", " 词语 , ci2 ,, yu3 ,", "词语", {"ci2", "yu3"}, 3},
      {"full-width colon stays in the word", "词：,ci2,a", "词:", {"ci2", "a"}, 3},
      {"ü written as ü, as v and as u:",
       "女绿律,nü3,lv4,lu:4",
       "女绿律",
       {"nü3", "lv4", "lu:4"},
       3},
      {"ideographic spaces and TABs trimmed", "\t　词语,ci2,yu3\t　", "词语", {"ci2", "yu3"}, 3},
      {"TAB form without count", "词语\tci2,yu3", "词语", {"ci2", "yu3"}, 3},
      {"count +12", "词语\tci2,yu3\t+12", "词语", {"ci2", "yu3"}, 12},
      {"count 0", "词语\tci2,yu3\t0", "词语", {"ci2", "yu3"}, 0},
      {"count padded", "词语\tci2, yu3\t 7 \tignored", "词语", {"ci2", "yu3"}, 7},
      {"count 4294967295", "词语\tci2,yu3\t4294967295", "词语", {"ci2", "yu3"}, UINT32_MAX},
      {"count 4294967296", "词语\tci2,yu3\t4294967296", "词语", {"ci2", "yu3"}, 3},
      {"count -1", "词语\tci2,yu3\t-1", "词语", {"ci2", "yu3"}, 3},
      {"count letters", "词语\tci2,yu3\tmany", "词语", {"ci2", "yu3"}, 3},
      {"count sign alone", "词语\tci2,yu3\t+", "词语", {"ci2", "yu3"}, 3},
      {"count empty", "词语\tci2,yu3\t\tx", "词语", {"ci2", "yu3"}, 3},
  };
  for (const auto& c : cases) {
    UserData u;
    const auto report = lexicon::import_lexicon(u, c.line);
    ASSERT_EQ(report.imported, 1u) << c.name << ": " << report.first_error;
    ASSERT_EQ(u.words.count(c.word), 1u) << c.name;
    // Every imported word gets the true flag, whatever the form of its line.
    EXPECT_EQ(u.words.at(c.word), (LearnedWord{c.readings, c.count, true})) << c.name;
  }
}

TEST(LexiconImport, KnownWordsKeepTheirReadingsAndTakeTheLastCount) {
  UserData u;
  u.words["词语"] = LearnedWord{{"ci2", "yu2"}, 40, false};
  u.freq["ciyu"] = {"词语"};
  // A stored word keeps its stored readings (yu2, not the imported yu3), while its count takes the
  // value from the last line naming it. 汉字 is read twice, with counts 8 then 2, and ends at 2 with
  // its first readings. All three lines count as imported, and freq is not touched.
  const auto report =
      lexicon::import_lexicon(u, "汉字\tha4n,zi4\t8\n词语,ci2,yu3\n汉字\thx,zx\t2\n");
  EXPECT_EQ(report.imported, 3u);
  EXPECT_EQ(u.words.at("词语"), (LearnedWord{{"ci2", "yu2"}, 3, true}));
  EXPECT_EQ(u.words.at("汉字"), (LearnedWord{{"ha4n", "zi4"}, 2, true}));
  EXPECT_EQ(u.freq.at("ciyu"), Words{"词语"});
}

}  // namespace
