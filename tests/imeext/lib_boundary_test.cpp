// The C boundary's shared pieces: lossy reading of text arguments, result slots, booleans.
#include "lib_boundary.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(LibBoundary, ReadTextReplacesInvalidBytes) {
  struct Case {
    const char* name;
    const char* input;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"null", nullptr, std::nullopt},
      {"empty", "", ""},
      {"valid", "ni\u4F60", "ni\u4F60"},
      {"stray byte",
       "a\xFF"
       "b",
       "a\uFFFD"
       "b"},
      {"cut sequence at the end", "\xE4\xBD", "\uFFFD"},
      {"surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(lib::read_text(c.input), c.want) << c.name;
  EXPECT_EQ(lib::read_text_or_empty(nullptr), "");
}

TEST(LibBoundary, SlotReplacesNulAndKeepsTheWholeText) {
  lib::TextSlot slot;
  const char* out = slot.put(std::string("a\0b", 3));
  EXPECT_STREQ(out,
               "a\uFFFD"
               "b");
  EXPECT_EQ(std::strlen(out), 5u);
}

TEST(LibBoundary, SlotTakesBackItsOwnText) {
  // A host passing the previous result back in: the argument is copied before the slot is
  // rewritten, so the sanitizer build sees no read of freed memory.
  lib::TextSlot slot;
  const char* first = slot.put(std::string(100, 'x'));
  const char* second = slot.put(lib::read_text_or_empty(first) + "y");
  EXPECT_EQ(std::string(second), std::string(100, 'x') + "y");
}

TEST(LibBoundary, BooleansAreOneByte) {
  EXPECT_FALSE(lib::from_c_bool(0));
  EXPECT_TRUE(lib::from_c_bool(1));
  EXPECT_TRUE(lib::from_c_bool(0x80));
  EXPECT_EQ(lib::to_c_bool(true), 1);
  EXPECT_EQ(lib::to_c_bool(false), 0);
}

}  // namespace
