#include "lexicon.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using userdata::LearnedWord;
using userdata::UserData;
using Words = std::vector<std::string>;

constexpr const char* kFormError = "格式：词,读音,读音 —— 半角逗号分隔，每个字一个读音";
constexpr const char* kLengthError = "至少两个字，且读音个数要与字数一致";

std::string line_error(int line, const char* message) {
  return "第 " + std::to_string(line) + " 行：" + message;
}

// ---- export ----

TEST(LexiconExport, OrdersByCountThenBytes) {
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
  EXPECT_EQ(lexicon::export_lexicon(UserData{}), "");
}

TEST(LexiconExport, LeavesOutEntriesThatWouldBreakTheirLine) {
  UserData u;
  u.words["甲乙"] = LearnedWord{{"jia3", "yi3"}, 2, false};
  u.words["丁戊"] = LearnedWord{{"di1ng", "wu4"}, 1, false};
  const char* unsafe_words[] = {"甲,乙", "甲\t乙", "甲\n乙", "甲\r乙"};
  for (const char* w : unsafe_words) u.words[w] = LearnedWord{{"a", "b"}, 3, false};
  const char* unsafe_readings[] = {"a,b", "a\tb", "a\nb", "a\rb"};
  for (const char* r : unsafe_readings) {
    u.words["读" + std::to_string(u.words.size())] = LearnedWord{{"x", r}, 3, false};
  }
  EXPECT_EQ(lexicon::export_lexicon(u), "甲乙,jia3,yi3\n丁戊,di1ng,wu4\n");
}

TEST(LexiconExport, ImportOfTheExportGivesBackEveryWholeWord) {
  UserData u;
  u.words["词语"] = LearnedWord{{"ci2", "yu3"}, 12, false};
  u.words["输入法"] = LearnedWord{{"shu1", "ru4", "fa3"}, 0, true};
  u.words["缺读音"] = LearnedWord{{"que1"}, 4, false};  // not one reading per character
  UserData back;
  const auto report = lexicon::import_lexicon(back, lexicon::export_lexicon(u));
  EXPECT_EQ(report.imported, 2u);
  EXPECT_EQ(report.rejected, 1u);
  EXPECT_EQ(back.words.size(), 2u);
  EXPECT_EQ(back.words.at("词语"), (LearnedWord{{"ci2", "yu3"}, 3, true}));
  EXPECT_EQ(back.words.at("输入法"), (LearnedWord{{"shu1", "ru4", "fa3"}, 3, true}));
}

// ---- import ----

TEST(LexiconImport, CountsLinesAndKeepsTheFirstError) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t imported;
    std::size_t rejected;
    std::string first_error;
  };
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
       line_error(1, kLengthError)},
      {"byte-order mark", "\xEF\xBB\xBF词语,ci2,yu3", 1, 0, ""},
      {"byte-order mark before a comment", "\xEF\xBB\xBF# 词库\n词语,ci2,yu3\n", 1, 0, ""},
      {"second byte-order mark stays", "\xEF\xBB\xBF\xEF\xBB\xBF词语,ci2,yu3", 0, 1,
       line_error(1, kLengthError)},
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

TEST(LexiconImport, ReadsWordReadingsAndCount) {
  struct Case {
    const char* name;
    std::string line;
    std::string word;
    Words readings;
    std::uint32_t count;
  };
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
    EXPECT_EQ(u.words.at(c.word), (LearnedWord{c.readings, c.count, true})) << c.name;
  }
}

TEST(LexiconImport, KnownWordsKeepTheirReadingsAndTakeTheLastCount) {
  UserData u;
  u.words["词语"] = LearnedWord{{"ci2", "yu2"}, 40, false};
  u.freq["ciyu"] = {"词语"};
  const auto report =
      lexicon::import_lexicon(u, "汉字\tha4n,zi4\t8\n词语,ci2,yu3\n汉字\thx,zx\t2\n");
  EXPECT_EQ(report.imported, 3u);
  EXPECT_EQ(u.words.at("词语"), (LearnedWord{{"ci2", "yu2"}, 3, true}));
  EXPECT_EQ(u.words.at("汉字"), (LearnedWord{{"ha4n", "zi4"}, 2, true}));
  EXPECT_EQ(u.freq.at("ciyu"), Words{"词语"});
}

}  // namespace
