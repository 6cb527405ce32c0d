// The reading menus over a small inline dictionary: the entries of a character's menu, fixing
// one occurrence, auto-correcting tags the context does not support, and the session's menu
// operations, which answer alike with annotation on and off.
#include "menu.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <utility>

#include "ime.h"
#include "utf8.h"

namespace {

struct Other {
  const char* reading;
  std::optional<std::uint32_t> glyph;
};

// Registers ch with its default reading first in the menu and the others after it in the given
// order. Each glyph code maps the reading to that code and also adds a pua_tags entry from the
// code back to the reading and character, so a glyph found in text can be traced back to ch.
// index_readings repeats the menu order.
void add_char(data::CorrectorData& r, char32_t ch, const char* default_reading,
              std::initializer_list<Other> others = {}) {
  data::CharInfo info;
  info.default_reading = default_reading;
  info.choice_readings = {default_reading};
  for (const Other& o : others) {
    info.choice_readings.push_back(o.reading);
    if (!o.glyph) continue;
    info.glyph_codes[o.reading] = *o.glyph;
    r.pua_tags[*o.glyph] = {o.reading, *o.glyph, static_cast<std::uint32_t>(ch)};
  }
  info.index_readings = info.choice_readings;
  info.ch = ch;
  info.code_point = ch;
  r.char_info[ch] = std::move(info);
}

// Glyphs: 行 háng E004, héng E006; 一 yí E001, yì E002; 不 bú E003. 行 xìng has no glyph code
// and 行 hàng one that is no character.
data::CorrectorData dictionary() {
  data::CorrectorData r;
  add_char(r, U'行', "xi2ng",
           {{"ha2ng", 0xE004}, {"he2ng", 0xE006}, {"xi4ng", std::nullopt}, {"ha4ng", 0x110000}});
  add_char(r, U'一', "yi1", {{"yi2", 0xE001}, {"yi4", 0xE002}});
  add_char(r, U'不', "bu4", {{"bu2", 0xE003}});
  const std::pair<char32_t, const char*> plain[] = {
      {U'人', "re2n"}, {U'银', "yi2n"}, {U'个', "ge4"}, {U'是', "shi4"}, {U'天', "tia1n"}};
  for (const auto& [ch, reading] : plain) add_char(r, ch, reading);
  r.phrase_readings = {{"银行", {"yi2n", "ha2ng"}}};
  return r;
}

// Built once on first use and shared, read only, by the direct menu calls.
const data::CorrectorData& record() {
  static const data::CorrectorData r = dictionary();
  return r;
}

// Sessions over the same dictionary with annotation on and off: the menus must not care.
ime::Ime& session(bool annotation) {
  // Each session gets its own copy of the dictionary. The off session differs only in correct, so
  // any difference in menu answers could come only from annotation. As function statics, both
  // persist across tests.
  static ime::Ime on = ime::Ime::new_with_wubi(dictionary(), wubi86::WubiEngine{});
  static ime::Ime off = [] {
    ime::Ime s = ime::Ime::new_with_wubi(dictionary(), wubi86::WubiEngine{});
    s.correct = false;
    return s;
  }();
  return annotation ? on : off;
}

TEST(Menu, CharReadings) {
  using menu::ReadingChoice;
  struct Case {
    const char* name;
    char32_t ch;
    std::vector<ReadingChoice> want;
  };
  // The default reading comes first with is_default set and the plain character as glyph. pretty
  // moves the tone digit onto a vowel, turning ha2ng into háng. Readings without a usable glyph
  // code fall back to the character. A code point missing from char_info, a glyph code included,
  // gets an empty menu.
  const Case cases[] = {
      {"one reading", U'人', {{"re2n", "rén", "人", true}}},
      {"several readings",
       U'行',
       {{"xi2ng", "xíng", "行", true},
        {"ha2ng", "háng", "\uE004", false},
        {"he2ng", "héng", "\uE006", false},
        {"xi4ng", "xìng", "行", false},    // no glyph code
        {"ha4ng", "hàng", "行", false}}},  // a glyph code that is no character
      {"unknown code point", U'你', {}},
      {"glyph code as code point", 0xE004, {}},
  };
  for (const Case& c : cases) {
    const std::vector<ReadingChoice> got = menu::char_readings(c.ch, record());
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].reading, c.want[i].reading) << c.name << " " << i;
      EXPECT_EQ(got[i].pretty, c.want[i].pretty) << c.name << " " << i;
      EXPECT_EQ(got[i].glyph, c.want[i].glyph) << c.name << " " << i;
      EXPECT_EQ(got[i].is_default, c.want[i].is_default) << c.name << " " << i;
    }
  }
}

struct Fix {
  const char* name;
  std::string text;
  char32_t ch;
  std::size_t nth;
  const char* reading;
  std::string want;
};

// nth counts occurrences of ch from 0, and a tagged glyph of ch counts as ch, as the third case
// shows. Choosing the default reading, or a reading without a glyph, writes the plain character,
// and an nth past the end leaves the text unchanged. The rest of the text is auto-corrected around
// the fixed character, so 银行 still takes its phrase glyph and 一 before 个 its sandhi glyph.
const Fix kFixes[] = {
    {"second occurrence only", "行行", U'行', 1, "ha2ng", "行\uE004"},
    {"first occurrence only", "行行", U'行', 0, "he2ng", "\uE006行"},
    {"earlier tag gives way", "\uE006行", U'行', 1, "ha2ng", "行\uE004"},
    {"earlier tag gives way to a phrase", "银\uE006 行", U'行', 1, "ha2ng", "银\uE004 \uE004"},
    {"choice beats the phrase", "银行", U'行', 0, "xi2ng", "银行"},
    {"choice beats sandhi", "一个", U'一', 0, "yi1", "一个"},
    {"others keep sandhi", "一个行", U'行', 0, "ha2ng", "\uE001个\uE004"},
    {"reading without glyph", "\uE004", U'行', 0, "xi4ng", "行"},
    {"choice of the default reading", "\uE004", U'行', 0, "xi2ng", "行"},
    {"occurrence past the end", "行", U'行', 3, "ha2ng", "行"},
    {"unknown character", "x银行", U'x', 0, "ha2ng", "x银\uE004"},
};

struct Auto {
  const char* name;
  std::string text;
  std::string want;
};

// A tag the context does not call for becomes what the context gives: the plain character, the
// phrase's glyph, or the sandhi glyph. Before 个, the yì tag becomes yí; before 好, the bú tag
// becomes plain 不. Tags the context supports stay.
const Auto kAutos[] = {
    {"plain text", "abc, 你!", "abc, 你!"},
    {"phrase", "银行", "银\uE004"},
    {"sandhi", "一个不是一天", "\uE001个\uE003是\uE002天"},
    {"unsupported tag back to the character", "人\uE004", "人行"},
    {"unsupported tag to the phrase glyph", "银\uE006", "银\uE004"},
    {"unsupported sandhi tag", "\uE002个\uE003好", "\uE001个不好"},
    {"supported tags stay", "银\uE004\uE001个", "银\uE004\uE001个"},
};

TEST(Menu, FixOneOccurrence) {
  for (const Fix& f : kFixes) {
    EXPECT_EQ(menu::correct_with_choice(f.text, f.ch, f.nth, f.reading, record()), f.want)
        << f.name;
  }
}

TEST(Menu, AutoCorrectDropsWhatTheContextDoesNotSupport) {
  for (const Auto& a : kAutos) {
    EXPECT_EQ(menu::multi_auto_correct(a.text, record()), a.want) << a.name;
  }
}

TEST(Menu, SessionAnswersAlikeWithAnnotationOnAndOff) {
  for (const bool annotation : {true, false}) {
    // Both sessions must match the direct calls' expectations, so the correct flag has no effect
    // on the menu operations.
    const ime::Ime& s = session(annotation);
    for (const Fix& f : kFixes) {
      EXPECT_EQ(s.menu_fix(f.text, f.ch, f.nth, f.reading), f.want) << f.name << " " << annotation;
    }
    for (const Auto& a : kAutos) {
      EXPECT_EQ(s.menu_auto_correct(a.text), a.want) << a.name << " " << annotation;
    }
  }
}

TEST(Menu, ResetToDefaultsUnlocksKnownCharactersOnly) {
  std::vector<correct::Token> tokens = correct::parse("\uE004x一", record(), true);
  // The glyph parses as a locked 行 read ha2ng, and the choice keyed to the first 一 locks it to
  // yi4. Reset returns both Han tokens to their default reading, unlocked, with source Default,
  // and leaves the text token x alone.
  correct::resolve(tokens, record(), false, {{correct::choice_key(U'一', 0), "yi4"}});
  menu::reset_to_defaults(tokens, record());
  ASSERT_EQ(tokens.size(), 3u);
  for (const std::size_t i : {0u, 2u}) {
    const correct::Token::Han* h = tokens[i].han();
    ASSERT_NE(h, nullptr) << i;
    EXPECT_EQ(h->reading, i == 0 ? "xi2ng" : "yi1") << i;
    EXPECT_FALSE(h->locked) << i;
    EXPECT_EQ(h->source, correct::ReadingSource::Default) << i;
  }
  EXPECT_EQ(std::get<correct::Token::Text>(tokens[1].value).text, "x");

  // Without a character index there is nothing to reset to: the tokens stay as they are.
  std::vector<correct::Token> kept = correct::parse("\uE004", record(), true);
  menu::reset_to_defaults(kept, data::CorrectorData{});
  EXPECT_EQ(kept[0].han()->reading, "ha2ng");
  EXPECT_TRUE(kept[0].han()->locked);
}

}  // namespace
