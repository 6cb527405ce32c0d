/*
 * Tests the punctuation converter, which turns one ASCII key at a time into Chinese punctuation
 * and keeps a history of what it gave. That history is how double and single quotes alternate and
 * how a third full stop replaces the two before it with an ellipsis. A process-wide after-digits
 * flag, set by note_commit from the last committed character, keeps the first full stop after a
 * number ASCII. Each thread has its own converter, and fullwidth_of maps printable ASCII and space
 * to their full-width forms.
 */
#include "punct.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ime.h"

namespace {

// Runs keys through one converter and shows each result: the text, "<n>" before it when it
// replaces n characters, "none" when the key is not converted.
std::string run(punct::PunctConverter& converter, std::u32string_view keys) {
  std::string shown;
  for (char32_t key : keys) {
    if (!shown.empty()) shown += ' ';
    const auto out = converter.convert(key);
    if (!out) {
      shown += "none";
      continue;
    }
    // replace counts characters already given that this text takes the place of: the third "." of
    // "..." shows "<2>……", overwriting the two "。" before it.
    if (out->replace > 0) shown += "<" + std::to_string(out->replace) + ">";
    shown += out->text;
  }
  return shown;
}

// The after-digits flag is process-wide and the thread's converter lives as long as the thread:
// every test starts with both fresh.
class Punct : public ::testing::Test {
 protected:
  void SetUp() override {
    ime::AFTER_DIGITS = false;
    punct::thread_converter() = {};
  }
  // Resetting the flag here too means later tests in the same process, the Fullwidth one included,
  // never see a true left behind.
  void TearDown() override { ime::AFTER_DIGITS = false; }
};

TEST_F(Punct, EachKeyConvertsAlone) {
  struct Case {
    char32_t key;
    const char* want;  // nullptr: not converted
  };
  const Case cases[] = {
      {U'!', "！"},    {U'"', "“"},     {U'#', "＃"},     {U'$', "￥"},     {U'%', "％"},
      {U'&', "＆"},    {U'\'', "‘"},    {U'(', "（"},     {U')', "）"},     {U'*', "*"},
      {U'+', "+"},     {U',', "，"},    {U'-', "-"},      {U'.', "。"},     {U':', "："},
      {U';', "；"},    {U'<', "《"},    {U'=', "="},      {U'>', "》"},     {U'?', "？"},
      {U'@', "＠"},    {U'[', "【"},    {U'\\', "、"},    {U']', "】"},     {U'^', "……"},
      {U'_', "——"},    {U'`', "｀"},    {U'|', "｜"},     {U'~', "～"},     {U'a', nullptr},
      {U'Z', nullptr}, {U'7', nullptr}, {U' ', nullptr},  {U'\t', nullptr}, {U'/', nullptr},
      {U'{', nullptr}, {U'}', nullptr}, {U'，', nullptr}, {U'。', nullptr},
  };
  for (const auto& c : cases) {
    // A fresh converter per key, so no case inherits quote or full-stop state from the one before;
    // a second '"' on the same converter would give "”" instead of "“".
    punct::PunctConverter converter;
    const auto out = converter.convert(c.key);
    const std::string name = "key code " + std::to_string(static_cast<unsigned>(c.key));
    if (c.want == nullptr) {
      EXPECT_FALSE(out) << name;
      // A key that is not converted must leave the history as it was.
      EXPECT_EQ(converter.history, "") << name;
      continue;
    }
    ASSERT_TRUE(out) << name;
    EXPECT_EQ(out->text, c.want) << name;
    EXPECT_EQ(out->replace, 0u) << name;
    EXPECT_EQ(converter.history, c.want) << name;
  }
}

TEST_F(Punct, SequencesPairQuotesAndJoinFullStops) {
  struct Case {
    const char* name;
    bool after_digits;
    std::u32string_view keys;
    const char* want;
  };
  const Case cases[] = {
      {"double quotes alternate", false, U"\"\"\"\"", "“ ” “ ”"},
      {"single quotes keep their own state", false, U"'\"'\"'", "‘ “ ’ ” ‘"},
      {"third full stop makes an ellipsis", false, U"...", "。 。 <2>……"},
      {"fourth full stop follows the ellipsis", false, U"....", "。 。 <2>…… 。"},
      {"ellipsis again after an ellipsis", false, U"......", "。 。 <2>…… 。 。 <2>……"},
      {"other punctuation breaks the pair", false, U"..,.", "。 。 ， 。"},
      {"caret ellipsis is no full stop", false, U"^..", "…… 。 。"},
      {"after digits one full stop stays ASCII", true, U"..", ". 。"},
      {"ASCII full stop is no half of a pair", true, U"...", ". 。 。"},
      // "1，." : the comma ends the number, so the full stop is a sentence's.
      {"comma after digits ends the number", true, U",.", "， 。"},
      {"quote after digits ends the number", true, U"\".", "“ 。"},
      {"unconverted key keeps the number", true, U"a.", "none ."},
  };
  for (const auto& c : cases) {
    // Set for every case, since the case before may have left the flag true.
    ime::AFTER_DIGITS = c.after_digits;
    punct::PunctConverter converter;
    EXPECT_EQ(run(converter, c.keys), c.want) << c.name;
  }
}

TEST_F(Punct, HistoryKeepsTheEllipsisAndClearsWithoutTouchingQuotes) {
  ime::AFTER_DIGITS = true;
  punct::PunctConverter converter;
  // The first "." follows digits and stays ASCII; the quote then ends the number, so the later
  // full stops are "。" and the third makes the ellipsis.
  EXPECT_EQ(run(converter, U".\"..."), ". “ 。 。 <2>……");
  // The ASCII "." is not in the history, and the ellipsis stands where the two "。" it replaced
  // stood.
  EXPECT_EQ(converter.history, "“……");

  EXPECT_EQ(run(converter, U".."), "。 。");
  converter.history.clear();
  // The quote opened before the clear still closes; the two full stops no longer count.
  EXPECT_EQ(run(converter, U"\"."), "” 。");
}

TEST_F(Punct, EachThreadHasItsOwnConverter) {
  // This thread's converter opens the quote; the new thread's fresh converter opens one too; back
  // here the second quote closes because this thread's converter kept its state.
  EXPECT_EQ(run(punct::thread_converter(), U"\""), "“");
  std::string other;
  std::thread([&] { other = run(punct::thread_converter(), U"\""); }).join();
  EXPECT_EQ(other, "“");
  EXPECT_EQ(run(punct::thread_converter(), U"\""), "”");
}

TEST_F(Punct, NoteCommitSetsAfterDigitsFromTheLastCharacter) {
  // Only the last byte counts and only an ASCII digit sets the flag: "a0" does, while "3 ", the
  // full-width "３", an empty commit and a trailing non-ASCII byte do not.
  const struct {
    const char* committed;
    bool want;
  } cases[] = {
      {"2024", true}, {"第3", true}, {"3个", false}, {"", false},
      {"３", false},  {"3 ", false}, {"a0", true},   {"9\xE4", false},
  };
  for (const auto& c : cases) {
    // Starting from the opposite value proves note_commit writes the flag both ways.
    ime::AFTER_DIGITS = !c.want;
    punct::note_commit(c.committed);
    EXPECT_EQ(ime::AFTER_DIGITS, c.want) << '"' << c.committed << '"';
  }
}

// Space maps to the ideographic space and '!' through '~' to the full-width block; tab, DEL, CJK
// characters and already full-width text give nullopt.
TEST(Fullwidth, PrintableAsciiAndSpaceOnly) {
  const struct {
    char32_t in;
    std::optional<char32_t> want;
  } cases[] = {
      {U' ', U'\u3000'},    {U'!', U'\uFF01'},     {U'~', U'\uFF5E'},         {U'a', U'\uFF41'},
      {U'A', U'\uFF21'},    {U'0', U'\uFF10'},     {U'.', U'\uFF0E'},         {U'\t', std::nullopt},
      {0x7F, std::nullopt}, {U'好', std::nullopt}, {U'\u3000', std::nullopt},
  };
  for (const auto& c : cases) {
    // Code points print in hex so a failure names the character.
    EXPECT_EQ(punct::fullwidth_of(c.in), c.want) << "U+" << std::hex << static_cast<unsigned>(c.in);
  }
}

}  // namespace
