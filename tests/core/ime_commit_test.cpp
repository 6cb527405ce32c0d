// Commits through a session over a tiny dictionary: what a pick writes with annotation on and
// off (typed readings, phrase readings, sandhi), whole and partial commits, index -1 and past the
// end, the after-digits flag, previews that change nothing, learning what was picked, and the
// whole-sentence commit.
#include <gtest/gtest.h>

#include "core/pinyin_fixture.h"
#include "ime.h"
#include "utf8.h"

namespace {

using ime::Ime;

// Glyphs of the annotation font for the non-default readings below.
constexpr char32_t kHang = 0xE001;   // 行 háng
constexpr char32_t kBu2 = 0xE002;    // 不 bú
constexpr char32_t kZhang = 0xE003;  // 长 zhǎng

void glyph(Fixture& f, char32_t ch, const std::string& reading, char32_t code) {
  f.record.char_info[ch].glyph_codes[reading] = code;
  f.record.pua_tags[code] = {reading, code, static_cast<std::uint32_t>(ch)};
}

Ime new_session() {
  Fixture f;
  f.ch("行", {"xi2ng", "ha2ng"}).ch("杭", {"ha2ng"}).ch("银", {"yi2n"}).ch("西", {"xi1"});
  f.ch("不", {"bu4", "bu2"}).ch("去", {"qu4"}).ch("玩", {"wa2n"}).ch("下", {"xia4"});
  f.ch("长", {"cha2ng", "zha3ng"}).ch("北", {"be3i"}).ch("京", {"ji1ng"});
  f.phrase("银行", {"yi2n", "ha2ng"}).phrase("行长", {"ha2ng", "zha3ng"});
  f.phrase("北京", {"be3i", "ji1ng"});
  // 杭 ranks before 行 under "hang", so a pick of 行 has something to be lifted over. 西 is
  // counted too: among counted words, a character without a count would stand behind the
  // other candidates of "xi".
  f.freq("杭", 900).freq("行", 10).freq("西", 500);
  glyph(f, U'行', "ha2ng", kHang);
  glyph(f, U'不', "bu2", kBu2);
  glyph(f, U'长', "zha3ng", kZhang);
  return Ime::new_with_wubi(std::move(f.record), wubi86::WubiEngine{});
}

Ime typed(std::string_view letters, bool correct = true,
          std::uint32_t features = ime::kDefaultFeatures) {
  Ime s = new_session();
  s.correct = correct;
  s.features = features;
  for (char c : letters) s.on_char(static_cast<char32_t>(c));
  return s;
}

std::string tag(char32_t code) {
  return utf8::encode(code);
}

// The index of the first candidate with this text and source; aborts the test when none.
std::int32_t index_of(const Ime& s, std::string_view text, std::string_view source) {
  for (std::size_t i = 0; i < s.candidates.size(); ++i) {
    if (s.candidates[i].text == text && s.candidates[i].source == source) {
      return static_cast<std::int32_t>(i);
    }
  }
  ADD_FAILURE() << "no candidate " << text << " (" << source << ")";
  return 0;
}

TEST(Commit, AnnotationOnAndOff) {
  struct Case {
    const char* name;
    const char* letters;
    const char* text;
    const char* source;
    std::string on;  // committed with annotation on; off always gives the text itself
    std::uint32_t features = ime::kDefaultFeatures;
  };
  // Without typo words "hangx" lists 杭 and 行 as words for its prefix "hang".
  const std::uint32_t no_typo = ime::kDefaultFeatures & ~ime::kTypo;
  const Case cases[] = {
      {"lone character read as typed", "hang", "行", "py", tag(kHang)},
      {"lone character at its default reading", "xing", "行", "py", "行"},
      {"phrase reading", "yinhang", "银行", "py", "银" + tag(kHang)},
      {"phrase of two non-default readings", "hangzhang", "行长", "py", tag(kHang) + tag(kZhang)},
      {"abbreviation: no typed reading", "yh", "银行", "ab", "银" + tag(kHang)},
      {"prefix word: no typed reading", "hangx", "行", "pre", "行", no_typo},
  };
  for (const Case& c : cases) {
    for (bool correct : {true, false}) {
      Ime s = typed(c.letters, correct, c.features);
      const std::int32_t i = index_of(s, c.text, c.source);
      const std::string want = correct ? c.on : c.text;
      EXPECT_EQ(s.commit_preview(i), want) << c.name << " correct=" << correct;
      EXPECT_EQ(s.row_preview(static_cast<std::size_t>(i)), want) << c.name;
      EXPECT_EQ(s.commit_picked(i), want) << c.name << " correct=" << correct;
    }
  }
}

TEST(Commit, WholeAndPartial) {
  Ime s = typed("yinhang");
  EXPECT_EQ(s.commit_picked(0), "银" + tag(kHang));
  EXPECT_EQ(s.composer.text, "");
  EXPECT_EQ(s.composer.caret, 0u);
  EXPECT_TRUE(s.candidates.empty());

  // Caret after "hang" of "hangxi": 行 stands for "hang" only, and "hang" spells háng although
  // the whole text does not.
  s = typed("hangxi");
  s.caret_left();
  s.caret_left();
  const std::int32_t hang = index_of(s, "行", "py");
  EXPECT_EQ(s.candidates[static_cast<std::size_t>(hang)].consumed, 4u);
  EXPECT_EQ(s.row_preview(static_cast<std::size_t>(hang)), tag(kHang));
  EXPECT_EQ(s.commit_picked(hang), tag(kHang));
  EXPECT_EQ(s.composer.text, "xi");
  EXPECT_EQ(s.composer.caret, 0u);
  ASSERT_FALSE(s.candidates.empty());
  EXPECT_EQ(s.candidates.front().text, "西");

  // A prefix word picked with the caret at the end leaves the caret at the end of the rest.
  s = typed("hangx", true, ime::kDefaultFeatures & ~ime::kTypo);
  EXPECT_EQ(s.commit_picked(index_of(s, "行", "pre")), "行");
  EXPECT_EQ(s.composer.text, "x");
  EXPECT_EQ(s.composer.caret, 1u);
  EXPECT_FALSE(s.candidates.empty());
}

TEST(Commit, NegativeAndPastTheEndIndexes) {
  Ime s = typed("hang");
  const std::string first = s.commit_preview(0);
  EXPECT_EQ(s.commit_preview(99), first);
  EXPECT_EQ(s.commit_picked(99), first);

  // The typed letters, through the steps, learning nothing.
  s = typed("hang");
  EXPECT_EQ(s.commit_preview(-1), "hang");
  EXPECT_EQ(s.commit_picked(-1), "hang");
  EXPECT_EQ(s.composer.text, "");
  EXPECT_TRUE(s.candidates.empty());
  EXPECT_TRUE(s.user_data.freq.empty());
  EXPECT_TRUE(s.user_data.words.empty());

  // Nothing typed: nothing to commit.
  EXPECT_EQ(s.commit_picked(0), "");
  EXPECT_EQ(s.commit_picked(-1), "");
}

TEST(Commit, PreviewChangesNothing) {
  Ime s = typed("hangxi");
  s.caret_left();
  const Ime before = s.clone();
  for (std::int32_t i : {-1, 0, 1, 99}) s.commit_preview(i);
  s.annotate_preview("行");
  EXPECT_EQ(s.composer.text, before.composer.text);
  EXPECT_EQ(s.composer.caret, before.composer.caret);
  EXPECT_EQ(s.candidates, before.candidates);
  EXPECT_EQ(s.user_data, before.user_data);
}

TEST(Commit, AfterDigits) {
  Ime s = typed("abc1");
  EXPECT_EQ(s.commit_picked(-1), "abc1");
  EXPECT_TRUE(ime::AFTER_DIGITS);
  s = typed("hang");
  s.commit_picked(0);
  EXPECT_FALSE(ime::AFTER_DIGITS);
  EXPECT_EQ(s.commit_text("第2"), "第2");
  EXPECT_TRUE(ime::AFTER_DIGITS);
  EXPECT_EQ(s.commit_text(""), "");
  EXPECT_FALSE(ime::AFTER_DIGITS);
}

TEST(AnnotatePreview, TypedReadingForALoneCharacter) {
  struct Case {
    const char* name;
    const char* letters;
    bool correct;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"spelled by the composition", "hang", true, "行", tag(kHang)},
      {"no composition", "", true, "行", "行"},
      {"several characters keep their phrase readings", "hang", true, "行长",
       tag(kHang) + tag(kZhang)},
      {"sandhi before a fourth tone", "", true, "不去", tag(kBu2) + "去"},
      {"annotation off", "hang", false, "不去行", "不去行"},
      {"a tag stays a tag with annotation off", "", false, tag(kHang) + "长", tag(kHang) + "长"},
      {"unknown text", "", true, "abc 你", "abc 你"},
      {"ill-formed byte", "", true, "a\xFF", "a\uFFFD"},
      {"private-use character that is no tag", "", true, "\uE0FF去", "\uE0FF去"},
  };
  for (const Case& c : cases) {
    const Ime s = typed(c.letters, c.correct);
    EXPECT_EQ(s.annotate_preview(c.text), c.want) << c.name;
  }
}

TEST(MatchTypedReading, ComparesWithTheConsumedLetters) {
  Ime s = typed("hangxi");
  EXPECT_EQ(s.match_typed_reading(U'行'), std::nullopt);
  EXPECT_EQ(s.match_typed_reading(U'行', 4), "ha2ng");
  EXPECT_EQ(s.match_typed_reading(U'行', 99), std::nullopt);
  EXPECT_EQ(s.match_typed_reading(U'Q', 4), std::nullopt);
  s = typed("xing");
  EXPECT_EQ(s.match_typed_reading(U'行'), "xi2ng");
  s.reset();
  EXPECT_EQ(s.match_typed_reading(U'行'), std::nullopt);
}

TEST(Commit, LearnsThePickedWordNotItsGlyphs) {
  // 行 read háng commits as its glyph; the order list must still name 行, which the next
  // "hang" lists first.
  Ime s = typed("hang");
  ASSERT_EQ(s.candidates.front().text, "杭");
  EXPECT_EQ(s.commit_picked(index_of(s, "行", "py")), tag(kHang));
  for (char c : std::string("hang")) s.on_char(static_cast<char32_t>(c));
  EXPECT_EQ(s.candidates.front().text, "行");

  // A sentence whose 不 turns bú before 去 is learned as 不去玩 and at its third commit is a
  // word of its own.
  s = new_session();
  for (int use = 1; use <= 3; ++use) {
    for (char c : std::string("buquwan")) s.on_char(static_cast<char32_t>(c));
    ASSERT_FALSE(s.candidates.empty());
    ASSERT_EQ(s.candidates.front().text, "不去玩") << "use " << use;
    EXPECT_EQ(s.commit_picked(0), tag(kBu2) + "去玩");
  }
  EXPECT_EQ(s.user_data.words.at("不去玩").count, 3u);
  const auto listed = s.pinyin.list_of(pinyin::IndexName::main, "buquwan");
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->front(), "不去玩");
  for (char c : std::string("buquwan")) s.on_char(static_cast<char32_t>(c));
  EXPECT_EQ(s.candidates.front().text, "不去玩");
  EXPECT_TRUE(s.candidates.front().learnable);
}

// 囧 has no frequency: the characters of "ji" fill the first page of "jiong" ahead of it. One
// pick brings it to the front at once, as it does every other character, not only after the
// user data is loaded again.
TEST(Commit, OnePickBringsACharacterWithoutAFrequencyToTheFront) {
  Fixture f;
  f.ch("炯", {"jio3ng"}).ch("窘", {"jio3ng"}).ch("囧", {"jio3ng"}).freq("炯", 90).freq("窘", 80);
  for (const char* ji : {"机", "鸡", "基", "积", "击", "肌", "激", "几", "及", "即"}) {
    f.ch(ji, {"ji1"}).freq(ji, 50);
  }
  Ime s = Ime::new_with_wubi(std::move(f.record), wubi86::WubiEngine{});
  for (char c : std::string("jiong")) s.on_char(static_cast<char32_t>(c));
  const std::int32_t picked = index_of(s, "囧", "py");
  ASSERT_GE(picked, 9) << "off the first page before the pick";
  EXPECT_EQ(s.commit_picked(picked), "囧");
  for (char c : std::string("jiong")) s.on_char(static_cast<char32_t>(c));
  ASSERT_FALSE(s.candidates.empty());
  EXPECT_EQ(s.candidates.front().text, "囧");
}

TEST(WholeSentence, PlansAndRenders) {
  struct Case {
    const char* name;
    const char* text;
    std::uint32_t features;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"lattice: words through the annotation steps", "yinhangbeijing", ime::kDefaultFeatures,
       "银" + tag(kHang) + "北京"},
      {"3 bytes: the greedy planner", "xia", ime::kDefaultFeatures, "下"},
      {"feature off", "yinhangbeijing", ime::kDefaultFeatures & ~ime::kSentence, std::nullopt},
      {"not ASCII", "yinhang行", ime::kDefaultFeatures, std::nullopt},
      {"empty", "", ime::kDefaultFeatures, std::nullopt},
      {"cannot be cut", "qqqq", ime::kDefaultFeatures, std::nullopt},
  };
  for (const Case& c : cases) {
    Ime s = typed("bei");
    s.features = c.features;
    EXPECT_EQ(s.whole_sentence(c.text), c.want) << c.name;
    // Rendering a word commits it, which ends the composition; no plan keeps it.
    EXPECT_EQ(s.composer.text, c.want ? "" : "bei") << c.name;
  }
  // The composition itself may be passed: it is copied before a word piece clears it.
  Ime s = typed("yinhangbeijing");
  EXPECT_EQ(s.whole_sentence(s.composer.text), "银" + tag(kHang) + "北京");
}

}  // namespace
