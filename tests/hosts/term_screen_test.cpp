// What the terminal host makes of a text before printing it: controls spelled out, the rest as
// it is.
#include "term_screen.h"

#include <gtest/gtest.h>

namespace {

TEST(TermScreen, VisibleSpellsOutControlsAndKeepsEverythingElse) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"Chinese, ü and tone digits", "你好 lü4 nv3 lu:4", "你好 lü4 nv3 lu:4"},
      {"screen clear", "\x1B[2J\x1B[H", "\\u001b[2J\\u001b[H"},
      {"window title", "\x1B]2;x\x07", "\\u001b]2;x\\u0007"},
      {"TAB, line feed, DEL", "a\tb\nc\x7F", "a\\u0009b\\u000ac\\u007f"},
      {"C1 CSI as a character", "\u009B2J", "\\u009b2J"},
      {"C1 CSI as a stray byte",
       "a\x9B"
       "2J",
       "a\uFFFD2J"},
      {"right-to-left override", "\u202E你好", "\\u202e你好"},
      {"zero-width joiner", "你\u200D好", "你\\u200d好"},
  };
  for (const Case& c : cases) EXPECT_EQ(term::visible(c.text), c.shown) << c.name;
}

}  // namespace
