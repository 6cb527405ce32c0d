// The reading corrector over a small inline dictionary: phrase matches, tone sandhi of 一 and
// 不, user choices, private-use tags read back, and what is written for each token.
#include "correct.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "utf8.h"

namespace {

struct Glyph {
  const char* reading;
  std::uint32_t code;
};

void add_char(data::CorrectorData& r, char32_t ch, const char* default_reading,
              std::initializer_list<Glyph> glyphs = {}) {
  data::CharInfo info;
  info.default_reading = default_reading;
  info.index_readings = {default_reading};
  for (const Glyph& g : glyphs) {
    info.index_readings.push_back(g.reading);
    info.glyph_codes[g.reading] = g.code;
    r.pua_tags[g.code] = {g.reading, g.code, static_cast<std::uint32_t>(ch)};
  }
  info.choice_readings = info.index_readings;
  info.ch = utf8::is_scalar(ch) ? ch : U'\0';
  info.code_point = ch;
  r.char_info[ch] = std::move(info);
}

// Glyphs: 一 yí E001, yì E002; 不 bú E003; 行 háng E004; 长 zhǎng E005.
const data::CorrectorData& dictionary() {
  static const data::CorrectorData record = [] {
    data::CorrectorData r;
    add_char(r, U'一', "yi1", {{"yi2", 0xE001}, {"yi4", 0xE002}});
    add_char(r, U'不', "bu4", {{"bu2", 0xE003}});
    add_char(r, U'行', "xi2ng", {{"ha2ng", 0xE004}});
    add_char(r, U'长', "cha2ng", {{"zha3ng", 0xE005}});
    const std::pair<char32_t, const char*> plain[] = {
        {U'发', "fa1"},   {U'业', "ye4"},  {U'银', "yi2n"},  {U'个', "ge4"},  {U'是', "shi4"},
        {U'天', "tia1n"}, {U'起', "qi3"},  {U'样', "ya4ng"}, {U'十', "shi2"}, {U'百', "ba3i"},
        {U'二', "e4r"},   {U'三', "sa1n"}, {U'零', "li2ng"}, {U'好', "ha3o"}, {U'看', "ka4n"},
        {U'人', "re2n"},  {U'大', "da4"},  {U'的', "de"},    {U'下', "xia4"}, {U'些', "xie1"},
        {U'得', "de2"},   {U'赔', "pe2i"},
    };
    for (const auto& [ch, reading] : plain) add_char(r, ch, reading);
    // A tag that names the default reading, one whose character the index lacks, and one whose
    // base code point (a surrogate) is no character.
    r.pua_tags[0xE0F1] = {"xi2ng", 0xE0F1, U'行'};
    r.pua_tags[0xE0F2] = {"ni3", 0xE0F2, U'你'};
    add_char(r, 0xD800, "a1");
    r.pua_tags[0xE0F3] = {"a2", 0xE0F3, 0xD800};

    r.phrase_readings = {
        {"银行", {"yi2n", "ha2ng"}},
        {"发行", {"fa1", "xi2ng"}},
        {"行业", {"ha2ng", "ye4"}},
        {"行长", {"ha2ng", "zha3ng"}},
        {"一行", {"yi1", "ha2ng"}},
        {"一行人", {"yi1", "xi2ng", "re2n"}},
        {"十一", {"shi2", "yi2"}},    // a wrong phrase reading: the numeral rule overrides it
        {"长长", {"zha3ng"}},         // lists only the first character
        {"大长", {"da4", "zha4ng"}},  // a reading without a glyph
        // Neutral syllables, as phrases read them: 一下 yi1 xia, 赔不是 pe2i bu4 shi.
        {"一下", {"yi1", "xia"}},
        {"一些", {"yi1", "xie"}},
        {"不得", {"bu4", "de"}},
        {"赔不是", {"pe2i", "bu4", "shi"}},
        {"长长长长长长长长", std::vector<std::string>(8, "zha3ng")},
        {"行行行行行行行行行", std::vector<std::string>(9, "ha2ng")},
    };
    return r;
  }();
  return record;
}

struct Choice {
  char32_t ch;
  std::size_t occurrence;
  const char* reading;
};

// The commit pipeline: tags are always read, sandhi runs with automatic readings.
std::string annotate(std::string_view text, bool automatic,
                     std::initializer_list<Choice> choices = {},
                     const data::CorrectorData& record = dictionary()) {
  correct::ChoiceMap map;
  for (const Choice& c : choices) map[correct::choice_key(c.ch, c.occurrence)] = c.reading;
  std::vector<correct::Token> tokens = correct::parse(text, record, true);
  correct::resolve(tokens, record, automatic, map);
  if (automatic) correct::apply_sandhi(tokens, record);
  return correct::emit(tokens, record);
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Case {
  const char* name;
  std::string in;
  std::string want;
};

void expect_annotations(const std::vector<Case>& cases, bool automatic,
                        const data::CorrectorData& record = dictionary()) {
  for (const Case& c : cases) EXPECT_EQ(annotate(c.in, automatic, {}, record), c.want) << c.name;
}

// The dictionary with its phrase readings moved into the flat table, as a built engine keeps it.
const data::CorrectorData& sealed_dictionary() {
  static const data::CorrectorData record = [] {
    data::CorrectorData r = dictionary();
    r.seal();
    return r;
  }();
  return record;
}

const std::vector<Case>& phrase_cases() {
  static const std::vector<Case> cases = {
      {"unknown text", "abc, 你!", "abc, 你!"},
      {"default reading", "行", "行"},
      {"phrase reading", "银行", "银\uE004"},
      {"space breaks a phrase", "银 行", "银 行"},
      {"longest phrase wins", "一行人", "\uE002行人"},
      {"shorter phrase", "一行", "\uE002\uE004"},
      {"match moves past an unchanged window", "发行长", "发行长"},
      {"phrases in a row", "银行行长", "银\uE004\uE004\uE005"},
      {"repeated character", "发行行业", "发行\uE004业"},
      {"eight characters", "长长长长长长长长", repeat("\uE005", 8)},
      {"nine characters never match", "行行行行行行行行行", "行行行行行行行行行"},
      {"short reading list", "长长", "\uE005长"},
      {"reading without glyph", "大长", "大长"},
  };
  return cases;
}

TEST(Correct, PhraseMatchesTakeTheLongestWindowFromTheLeft) {
  expect_annotations(phrase_cases(), true);
}

TEST(Correct, SealedRecordMatchesPhrasesAlike) {
  ASSERT_TRUE(sealed_dictionary().phrase_readings.empty());
  EXPECT_EQ(sealed_dictionary().phrase_count(), dictionary().phrase_count());
  expect_annotations(phrase_cases(), true, sealed_dictionary());
  EXPECT_FALSE(sealed_dictionary().phrase_readings_of("银").has_value());
}

TEST(Correct, SandhiOfYiAndBu) {
  expect_annotations(
      {
          {"yi before tone 4", "一个", "\uE001个"},
          {"yi before tone 1", "一天", "\uE002天"},
          {"yi before tone 3", "一起", "\uE002起"},
          {"yi alone", "一", "一"},
          {"yi before a character neutral by default", "一的", "一的"},
          {"yi before a neutral syllable of tone 4", "一下", "\uE001下"},
          {"yi before a neutral syllable of tone 1", "一些", "\uE002些"},
          {"yi before text", "一!", "一!"},
          {"yi between equals", "看一看", "看一看"},
          {"numeral against a phrase", "十一", "十一"},
          {"numeral before a digit", "一二三", "一二三"},
          {"hundred follows", "一百", "\uE002百"},
          {"after hundred", "百一", "百一"},
          {"numeral beats tone", "零一个", "零一个"},
          {"bu before tone 4", "不是", "\uE003是"},
          {"bu before tone 3", "不好", "不好"},
          {"bu between equals", "好不好", "好不好"},
          {"bu alone", "不", "不"},
          {"bu before a neutral syllable of tone 4", "赔不是", "赔\uE003是"},
          {"bu before a neutral syllable of tone 2", "不得", "不得"},
          {"bu reads yi as it stands", "不一起", "不\uE002起"},
          {"bu then yi", "不一样", "不\uE001样"},
      },
      true);
}

// Tone sandhi gives a reading only where the font draws it, or where it is the default: with a
// glyph for yì alone, 一个 and 不是 keep their citation tones, which emit would write as the
// plain characters anyway; the tokens must not claim readings that no glyph shows.
TEST(Correct, SandhiTakesOnlyReadingsTheFontDraws) {
  data::CorrectorData r;
  add_char(r, U'一', "yi1", {{"yi4", 0xE002}});
  add_char(r, U'不', "bu4");
  for (const auto& [ch, reading] :
       {std::pair{U'个', "ge4"}, {U'是', "shi4"}, {U'天', "tia1n"}, {U'十', "shi2"}}) {
    add_char(r, ch, reading);
  }
  r.phrase_readings = {{"十一", {"shi2", "yi4"}}};
  struct SandhiCase {
    const char* text;
    std::size_t position;
    const char* reading;
  };
  const SandhiCase cases[] = {
      {"一个", 0, "yi1"}, {"不是", 0, "bu4"}, {"一天", 0, "yi4"}, {"十一", 1, "yi1"}};
  for (const SandhiCase& c : cases) {
    auto tokens = correct::parse(c.text, r, true);
    correct::resolve(tokens, r, true, {});
    correct::apply_sandhi(tokens, r);
    const correct::Token::Han& h = *tokens[c.position].han();
    EXPECT_EQ(h.reading, c.reading) << c.text;
    EXPECT_EQ(h.differs, h.reading != r.char_entry(h.code_point)->default_reading()) << c.text;
  }
}

TEST(Correct, AnnotationOffKeepsTextButReadsTags) {
  expect_annotations(
      {
          {"no phrase, no sandhi", "银行一个不是", "银行一个不是"},
          {"tag kept", "银\uE004", "银\uE004"},
          {"tag with default reading", "\uE0F1", "行"},
      },
      false);
}

TEST(Correct, UserChoicesAreKept) {
  struct ChoiceCase {
    const char* name;
    std::string in;
    bool automatic;
    std::initializer_list<Choice> choices;
    std::string want;
  };
  const ChoiceCase cases[] = {
      {"single char", "行", false, {{U'行', 0, "ha2ng"}}, "\uE004"},
      {"second occurrence only", "行行", true, {{U'行', 1, "ha2ng"}}, "行\uE004"},
      {"choice beats phrase", "银行", true, {{U'行', 0, "xi2ng"}}, "银行"},
      {"choice beats sandhi", "一个", true, {{U'一', 0, "yi1"}}, "一个"},
      {"choice beats numeral", "十一", true, {{U'一', 0, "yi4"}}, "十\uE002"},
      {"choice without glyph", "行", true, {{U'行', 0, "ha4ng"}}, "行"},
      {"choice replaces a tag", "银\uE004", true, {{U'行', 0, "xi2ng"}}, "银行"},
      {"other character untouched", "行", true, {{U'长', 0, "zha3ng"}}, "行"},
  };
  for (const ChoiceCase& c : cases) {
    EXPECT_EQ(annotate(c.in, c.automatic, c.choices), c.want) << c.name;
  }
  EXPECT_EQ(correct::choice_key(34892, 1), "34892:1");
}

TEST(Correct, AnnotatedTextReadsBackUnchanged) {
  // Annotating again what was committed must give the same text: 发行行业 keeps four
  // characters although its second 行 is written as a tag.
  for (const char* text : {"发行行业", "银行行长", "一个不是", "看一看", "十一", "一行人"}) {
    const std::string once = annotate(text, true);
    EXPECT_EQ(annotate(once, true), once) << text;
    EXPECT_EQ(annotate(once, false), once) << text;
  }
}

TEST(Correct, PrivateUseCharactersThatAreNoTagsSurvive) {
  expect_annotations(
      {
          {"icon font", "a\uF8FFb", "a\uF8FFb"},
          {"unknown glyph", "\uE0FF行", "\uE0FF行"},
          {"tag of an unknown character", "\uE0F2", "\uE0F2"},
          {"tag of no character is written as nothing", "x\uE0F3y", "xy"},
          {"ill-formed bytes", "a\xFF", "a\uFFFD"},
      },
      true);
}

TEST(Correct, TokensCountOccurrencesAndMarkTags) {
  using correct::ReadingSource;
  const auto tokens = correct::parse("行银行\uE004x\uF8FF", dictionary(), true);
  ASSERT_EQ(tokens.size(), 6u);
  struct Want {
    std::size_t occurrence;
    const char* reading;
    bool locked;
    ReadingSource source;
  };
  const Want want[] = {{0, "xi2ng", false, ReadingSource::Default},
                       {0, "yi2n", false, ReadingSource::Default},
                       {1, "xi2ng", false, ReadingSource::Default},
                       {2, "ha2ng", true, ReadingSource::Tag}};
  for (std::size_t i = 0; i < 4; ++i) {
    const correct::Token::Han* h = tokens[i].han();
    ASSERT_NE(h, nullptr) << i;
    EXPECT_EQ(h->occurrence, want[i].occurrence) << i;
    EXPECT_EQ(h->reading, want[i].reading) << i;
    EXPECT_EQ(h->locked, want[i].locked) << i;
    EXPECT_EQ(h->source, want[i].source) << i;
  }
  EXPECT_EQ(tokens[3].han()->ch, U'行');
  EXPECT_EQ(tokens[4].han(), nullptr);
  EXPECT_EQ(std::get<correct::Token::Text>(tokens[5].value).text, "\uF8FF");

  // Without tags read, a glyph is plain text.
  EXPECT_EQ(correct::parse("\uE004", dictionary(), false)[0].han(), nullptr);
}

TEST(Correct, ResolveAndSandhiSetSourceAndDiffers) {
  using correct::ReadingSource;
  auto tokens = correct::parse("银行一个", dictionary(), true);
  correct::resolve(tokens, dictionary(), true, {});
  correct::apply_sandhi(tokens, dictionary());
  EXPECT_EQ(tokens[0].han()->source, ReadingSource::Default);
  EXPECT_FALSE(tokens[0].han()->differs);
  EXPECT_EQ(tokens[1].han()->source, ReadingSource::Automatic);
  EXPECT_TRUE(tokens[1].han()->differs);
  EXPECT_EQ(tokens[2].han()->reading, "yi2");
  EXPECT_EQ(tokens[2].han()->source, ReadingSource::Automatic);
  EXPECT_TRUE(tokens[2].han()->differs);

  // Resolving again without automatic readings puts every unlocked token back.
  correct::resolve(tokens, dictionary(), false, {});
  EXPECT_EQ(tokens[1].han()->reading, "xi2ng");
  EXPECT_EQ(tokens[2].han()->source, ReadingSource::Default);
  EXPECT_FALSE(tokens[2].han()->differs);
}

}  // namespace
