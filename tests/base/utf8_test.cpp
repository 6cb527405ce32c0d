/*
 * Tests UTF-8 decoding, validation, encoding, boundary stepping and trimming, with each malformed
 * sequence expected to decode to U+FFFD per maximal subpart.
 */
#include "utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, DecodesAndReplacesMaximalSubparts) {
  struct Case {
    const char* name;
    std::string in;
    std::u32string want;
  };
  const Case cases[] = {
      {"ascii", "ab", U"ab"},
      {"cjk and astral", "\xE4\xBD\xA0\xF0\x9F\x98\x80", U"\u4F60\U0001F600"},
      {"truncated 3-byte",
       "\xE4\xBD"
       "a",
       U"\uFFFD"
       "a"},
      {"lone continuation",
       "\x80"
       "a",
       U"\uFFFD"
       "a"},
      {"overlong", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"edges of the 3- and 4-byte ranges",
       "\xE0\xA0\x80\xED\x9F\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       U"\u0800\uD7FF\U00010000\U0010FFFF"},
      {"overlong 3-byte", "\xE0\x9F\xBF", U"\uFFFD\uFFFD\uFFFD"},
      {"overlong 4-byte", "\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated 4-byte at the end", "\xF0\x9F\x98", U"\uFFFD"},
  };
  for (const auto& c : cases) {
    std::u32string got;
    // Decode is called until pos reaches the end, so every call, bad bytes included, must move pos
    // forward or the loop never stops.
    for (std::size_t pos = 0; pos < c.in.size();) got += utf8::decode(c.in, pos);
    EXPECT_EQ(got, c.want) << c.name;
    // Count must agree with decoding: each replacement counts as one character.
    EXPECT_EQ(utf8::count(c.in), c.want.size()) << c.name;
    // No case spells U+FFFD itself: the text is valid exactly when nothing was replaced.
    EXPECT_EQ(utf8::is_valid(c.in), got.find(U'\uFFFD') == std::u32string::npos) << c.name;
  }
}

TEST(Utf8, EncodeNeverEmitsNonScalars) {
  // A surrogate and a value past U+10FFFF both come out as the three bytes of U+FFFD.
  EXPECT_EQ(utf8::encode(0xD800), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8::encode(0x110000), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8::encode(0x10FFFF), "\xF4\x8F\xBF\xBF");
  EXPECT_EQ(utf8::sanitize("a\xFF"
                           "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_TRUE(utf8::is_valid("\xEF\xBF\xBD"));
  EXPECT_FALSE(utf8::is_valid("\xED\xA0\x80"));
}

TEST(Utf8, BoundariesStepWholeCharacters) {
  const std::string s = "a\xE4\xBD\xA0\xF0\x9F\x98\x80";  // a 你 😀
  EXPECT_EQ(utf8::next_boundary(s, 0), 1u);
  // 你 takes bytes 1 to 3, so the step from 1 lands on 4, where the emoji starts.
  EXPECT_EQ(utf8::next_boundary(s, 1), 4u);
  EXPECT_EQ(utf8::prev_boundary(s, 8), 4u);
  EXPECT_EQ(utf8::prev_boundary(s, 4), 1u);
  EXPECT_EQ(utf8::prev_boundary(s, 0), 0u);
  EXPECT_TRUE(utf8::is_boundary(s, 4));
  // Offset 2 falls inside 你, so it is no boundary.
  EXPECT_FALSE(utf8::is_boundary(s, 2));
}

TEST(Utf8, TrimsUnicodeWhiteSpace) {
  // The ideographic space and no-break space are trimmed along with ASCII space, tab and newline.
  EXPECT_EQ(utf8::trim("\u3000 \t你好\u00A0\n"), "你好");
  EXPECT_EQ(utf8::trim(" \u2003 "), "");
  EXPECT_EQ(utf8::trim("a\u200Bb"), "a\u200Bb");  // zero width space is not White_Space
}

}  // namespace
