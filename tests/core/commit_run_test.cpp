/*
 * Checks whether a committed text ends a phrase, judged by how it ends: CJK and ASCII sentence or
 * clause marks, line breaks, a space and closing brackets do, while plain text and an empty string
 * do not.
 */
#include "commit_run.h"

#include <gtest/gtest.h>

namespace {

TEST(CommitRun, EndsPhraseOnItsMarksOnly) {
  const struct {
    const char* text;
    bool want;
  } cases[] = {
      {"你好。", true}, {"你好．", true}, {"你好，", true}, {"你、", true},  {"好！", true},
      {"好？", true},   {"好；", true},   {"好：", true},   {"好…", true},   {"好｡", true},
      {"好､", true},    {"a\n", true},    {"a\r", true},    {"a ", true},    {"a!", true},
      {"a?", true},     {"a,", true},     {"a;", true},     {"a:", true},    {"(a)", true},
      {"[a]", true},    {"{a}", true},    {"，", true},     {"", false},     {"你好", false},
      {"abc", false},   {"3.", false},    {"(", false},     {"好」", false}, {"\xE3\x80", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commit_run::ends_phrase(c.text), c.want) << '"' << c.text << '"';
  }
}

}  // namespace
