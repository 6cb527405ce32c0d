// UTF-16 conversion and the "%@" formatter.
#include "foundation.h"

#include <gtest/gtest.h>

namespace {

// Only cases marked round_trips are converted back, because bad or truncated UTF-8 becomes the
// replacement character and cannot give back the bytes it came from.
TEST(Utf16, ConvertsAndReplacesInvalidInput) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    bool round_trips;
  } cases[] = {
      {"ascii", "ab", u"ab", true},
      {"han", "中文", u"中文", true},
      {"astral", "\xF0\xA0\x80\x80", u"\xD840\xDC00", true},
      {"bad byte",
       "a\xFF"
       "b",
       u"a\uFFFDb", false},
      {"truncated", "\xE4\xB8", u"\uFFFD", false},
  };
  // A failing expectation is tagged with the case name, so one bad case does not hide which input
  // failed.
  for (const auto& c : cases) {
    EXPECT_EQ(plat::to_utf16(c.utf8), c.utf16) << c.name;
    if (c.round_trips) {
      EXPECT_EQ(plat::to_utf8(c.utf16), c.utf8) << c.name;
    }
  }
  // In the other direction, an unpaired high surrogate and a lone low surrogate each become one
  // replacement character in UTF-8, and the text around them is kept.
  EXPECT_EQ(plat::to_utf8(u"a\xD800"
                          "b"),
            "a\xEF\xBF\xBD"
            "b")
      << "unpaired high";
  EXPECT_EQ(plat::to_utf8(u"\xDC00"), "\xEF\xBF\xBD") << "lone low";
}

// Every format call runs while the cases array is built, before any expectation is checked. A
// missing argument renders as nothing, and an argument of the wrong kind empties the whole result.
TEST(Format, UnderstandsObjectAndPrintfPlaceholders) {
  std::string none;
  // An empty std::string and a null const char* are named values, so that "%@" is tried with both
  // kinds of text.
  const char* null_text = nullptr;
  struct Case {
    const char* name;
    std::string got;
    std::string want;
  } cases[] = {
      {"line", plat::format("%ld %@\n", 1700000000L, std::string("a\nb")), "1700000000 a\nb\n"},
      {"trim note",
       plat::format("--- trace log trimmed: %lu -> %lu bytes, tail kept", std::size_t{4194305},
                    std::size_t{2097150}),
       "--- trace log trimmed: 4194305 -> 2097150 bytes, tail kept"},
      {"two texts", plat::format("(connection=%@ id=%@)", "c", std::string("x.y")),
       "(connection=c id=x.y)"},
      {"null text", plat::format("[%@]", null_text), "[(null)]"},
      {"empty text", plat::format("[%@]", none), "[]"},
      {"int and bool", plat::format("%d/%d", 1, false), "1/0"},
      {"unsigned long long", plat::format("took %llu us", std::uint64_t{3001}), "took 3001 us"},
      {"float", plat::format("%.1f", 0.25), "0.2"},
      {"percent", plat::format("100%%"), "100%"},
      {"missing argument", plat::format("a=%@ b=%d", "x"), "a=x b="},
      {"wrong kind", plat::format("%d", "text"), ""},
      {"width", plat::format("[%5d]", 42), "[   42]"},
      {"utf16 text", plat::format("%@", std::u16string(u"中")), "中"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

}  // namespace
