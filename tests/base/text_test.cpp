/*
 * Tests the text helpers: replace_all, an ASCII check, and code point classes whose in and out
 * lists pin each range at its first and last member and the neighbour just outside;
 * holds_hidden_character is checked on whole UTF-8 strings.
 */
#include "text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, ReplaceAllTakesNonOverlappingHitsLeftToRight) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* want;
  };
  // Each case is text, from, to, want; in "aaa" the hit at 0 takes the first two bytes, leaving
  // one "a" that cannot match, hence "ba".
  const Case cases[] = {
      {"lve", "v", "u", "lue"},
      {"aaa", "aa", "b", "ba"},                // the second hit would overlap the first
      {"a", "a", "aa", "aa"},                  // the replacement is not searched again
      {"abc", "", "x", "abc"},                 // an empty `from` replaces nothing
      {"甲，乙、丙", "，", ",", "甲,乙、丙"},  // whole UTF-8 sequences
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::replace_all(c.text, c.from, c.to), c.want) << c.text << " " << c.from;
  }
}

TEST(Text, IsAsciiMeansEveryByteBelow0x80) {
  EXPECT_TRUE(text::is_ascii(""));
  EXPECT_TRUE(text::is_ascii("nihao 1~\x7F"));
  EXPECT_FALSE(text::is_ascii("ni\x80"));
  EXPECT_FALSE(text::is_ascii("你"));
}

TEST(Text, IsCjkCoversTheIdeographBlocksToTheirEdges) {
  // Pairs give the first and last code point of each range expected inside.
  for (unsigned in : {0x3400u, 0x4DBFu, 0x4E00u, 0x9FFFu, 0xF900u, 0xFAFFu, 0x20000u, 0x2FA1Fu,
                      0x30000u, 0x323AFu}) {
    EXPECT_TRUE(text::is_cjk(static_cast<char32_t>(in))) << std::hex << in;
  }
  // The first eight values each sit one step outside an edge of the ranges above, such as 0x33FF
  // before 0x3400; 0x3000 and 'a' lie outside all of them.
  for (unsigned out : {0x33FFu, 0x4DC0u, 0xA000u, 0xF8FFu, 0xFB00u, 0x1FFFFu, 0x2FA20u, 0x323B0u,
                       0x3000u, static_cast<unsigned>('a')}) {
    EXPECT_FALSE(text::is_cjk(static_cast<char32_t>(out))) << std::hex << out;
  }
}

TEST(Text, InvisibleControlsAreControlsBidiControlsAndZeroWidthCharactersToTheirEdges) {
  for (unsigned in :
       {0x00u, 0x09u, 0x1Bu, 0x1Fu, 0x7Fu, 0x80u, 0x9Bu, 0x9Fu, 0x061Cu, 0x200Bu, 0x200Du, 0x200Eu,
        0x200Fu, 0x202Au, 0x202Eu, 0x2060u, 0x2066u, 0x2069u, 0xFEFFu}) {
    EXPECT_TRUE(text::is_invisible_control(static_cast<char32_t>(in))) << std::hex << in;
  }
  // Spaces, the middle dot of transliterated names, ü, the ideographic space, a private-use glyph.
  for (unsigned out : {0x20u, 0x7Eu, 0xA0u, 0xB7u, 0xFCu, 0x061Bu, 0x200Au, 0x2010u, 0x2029u,
                       0x202Fu, 0x2065u, 0x206Au, 0x3000u, 0x4F60u, 0xE000u, 0xFEFEu, 0xFFFDu}) {
    EXPECT_FALSE(text::is_invisible_control(static_cast<char32_t>(out))) << std::hex << out;
  }
  EXPECT_TRUE(text::holds_hidden_character("你\u200B好"));
  // The leading byte 0x1B is in the invisible list above, so a terminal escape sequence counts as
  // hidden.
  EXPECT_TRUE(text::holds_hidden_character("\x1B[2J"));
  // Plain pinyin, with v or ü for the umlaut, must not trip it; 0xFC is an out value above.
  EXPECT_FALSE(text::holds_hidden_character("lu:4 lü4 nv3 你好"));
  EXPECT_FALSE(text::holds_hidden_character(""));
}

// Each run of general category Cf to its edges, the two separators, and the neighbours that are
// not: the variation selectors of emoji, ordinary punctuation, unassigned code points.
TEST(Text, FormatCharactersAreCategoryCfAndTheLineAndParagraphSeparators) {
  for (unsigned in :
       {0x00ADu,  0x0600u,  0x0605u,  0x061Cu,  0x06DDu,  0x070Fu,  0x0890u,  0x0891u,  0x08E2u,
        0x180Eu,  0x200Bu,  0x200Fu,  0x2028u,  0x2029u,  0x202Au,  0x202Eu,  0x2060u,  0x2064u,
        0x2066u,  0x206Fu,  0xFEFFu,  0xFFF9u,  0xFFFBu,  0x110BDu, 0x110CDu, 0x13430u, 0x1343Fu,
        0x1BCA0u, 0x1BCA3u, 0x1D173u, 0x1D17Au, 0xE0001u, 0xE0020u, 0xE007Fu}) {
    EXPECT_TRUE(text::is_format_character(static_cast<char32_t>(in))) << std::hex << in;
  }
  for (unsigned out :
       {0x00ACu,  0x00AEu,  0x0606u,  0x180Du,  0x180Fu,  0x200Au,  0x2027u, 0x202Fu,  0x2065u,
        0x2070u,  0x3000u,  0x4F60u,  0xFE00u,  0xFE0Fu,  0xFEFEu,  0xFFFCu, 0x13440u, 0x1D172u,
        0x1D17Bu, 0xE0000u, 0xE0002u, 0xE0080u, 0xE0100u, 0xE01EFu, 0x1F44Du}) {
    EXPECT_FALSE(text::is_format_character(static_cast<char32_t>(out))) << std::hex << out;
  }
  // The line separator is a format character by the loop above, so the string counts as hidden.
  EXPECT_TRUE(text::holds_hidden_character("你\u2028好"));
  EXPECT_TRUE(text::holds_hidden_character("\U000E0067\U000E0062"));
  // The variation selector 0xFE0F is an out value of the format check, so an emoji with it stays
  // visible.
  EXPECT_FALSE(text::holds_hidden_character("👍\uFE0F 你好"));
}

}  // namespace
