/*
 * Checks backspace_decision on short texts; the expected values are the character count capped at
 * 2, so a cut-off sequence counts once.
 */
#include "backspace.h"

#include <gtest/gtest.h>

namespace {

TEST(Backspace, DecisionCountsCharactersNotBytes) {
  const struct {
    const char* text;
    unsigned want;
  } cases[] = {
      {"", 0},   {"a", 1},   {"好", 1},    {"😀", 1},
      {"ab", 2}, {"好a", 2}, {"nihao", 2}, {"\xE4\xBD", 1},  // a cut-off sequence is one character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backspace::backspace_decision(c.text), c.want) << '"' << c.text << '"';
  }
}

}  // namespace
