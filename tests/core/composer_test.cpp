// The composition's edits and caret moves over ASCII and multi-byte text: where each insert
// lands, how far each move goes, and what a move at either end does.
#include "composer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using composer::Composer;

TEST(Composer, PushInsertsAtTheCaret) {
  struct Case {
    const char* name;
    Composer before;
    char32_t c;
    Composer after;
  };
  // Carets are byte offsets into UTF-8 text: 中 takes three bytes, so inserting it at 1 in "ab"
  // leaves the caret at 1 + 3 = 4, and 😀 takes four, giving 5 after "a".
  const Case cases[] = {
      {"empty", {"", 0}, U'n', {"n", 1}},
      {"at the end", {"ni", 2}, U'h', {"nih", 3}},
      {"at the start", {"bc", 0}, U'a', {"abc", 1}},
      {"in the middle", {"nhao", 1}, U'i', {"nihao", 2}},
      {"three-byte character", {"ab", 1}, U'中', {"a中b", 4}},
      {"four-byte character", {"a", 1}, U'😀', {"a😀", 5}},
      {"after a multi-byte character", {"中", 3}, U'1', {"中1", 4}},
      {"caret beyond the text lands at the end", {"ab", 9}, U'c', {"abc", 3}},
  };
  for (const Case& c : cases) {
    // Each case works on a copy so the table stays const; push takes a caret past the end as the
    // end, so 'c' at 9 in "ab" lands at 3.
    Composer comp = c.before;
    comp.push(c.c);
    EXPECT_EQ(comp.text, c.after.text) << c.name;
    EXPECT_EQ(comp.caret, c.after.caret) << c.name;
  }
}

TEST(Composer, MovesAndBackspace) {
  enum Op { kLeft, kRight, kBackspace };
  struct Case {
    const char* name;
    Composer before;
    Op op;
    bool moved;
    Composer after;
  };
  // Left and right step over a whole character, three bytes for 中 (4 to 1 in "a中"), and at either
  // end return false with nothing changed; backspace drops the character before the caret and
  // moves it back by that character's byte length.
  const Case cases[] = {
      {"left at 0", {"abc", 0}, kLeft, false, {"abc", 0}},
      {"left on empty", {"", 0}, kLeft, false, {"", 0}},
      {"left over a letter", {"abc", 2}, kLeft, true, {"abc", 1}},
      {"left over 中", {"a中", 4}, kLeft, true, {"a中", 1}},
      {"right at the end", {"abc", 3}, kRight, false, {"abc", 3}},
      {"right on empty", {"", 0}, kRight, false, {"", 0}},
      {"right over 中", {"中a", 0}, kRight, true, {"中a", 3}},
      {"backspace at 0", {"abc", 0}, kBackspace, false, {"abc", 0}},
      {"backspace at the end", {"abc", 3}, kBackspace, true, {"ab", 2}},
      {"backspace in the middle", {"abc", 2}, kBackspace, true, {"ac", 1}},
      {"backspace of 中", {"a中b", 4}, kBackspace, true, {"ab", 1}},
      {"backspace of the only character", {"a", 1}, kBackspace, true, {"", 0}},
  };
  for (const Case& c : cases) {
    Composer comp = c.before;
    const bool moved = c.op == kLeft    ? comp.left()
                       : c.op == kRight ? comp.right()
                                        : comp.backspace();
    EXPECT_EQ(moved, c.moved) << c.name;
    EXPECT_EQ(comp.text, c.after.text) << c.name;
    EXPECT_EQ(comp.caret, c.after.caret) << c.name;
  }
}

// A caret inside "中" would split the character on commit: better to stop than to corrupt.
TEST(ComposerDeathTest, CaretInsideACharacterStops) {
  // Offset 1 falls inside the three bytes of 中, so left() must abort rather than step to a
  // non-boundary; a caret of 5 past "ab" must likewise abort on backspace, unlike push, which
  // clamps it.
  Composer comp{"中", 1};
  EXPECT_DEATH(comp.left(), "");
  Composer beyond{"ab", 5};
  EXPECT_DEATH(beyond.backspace(), "");
}

}  // namespace
