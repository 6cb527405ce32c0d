// The terminal host's batch key notation, and the candidate and reading lines it reads back
// from the engine.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "term_keys.h"
#include "term_session.h"

namespace {

using term::KeyName;

// Each notation is split into one key per label: a plain space is the space key, "<lt>" stands for
// a literal "<", a lone ">" and each multi-byte character such as "，" or "好" are single text keys,
// and an empty notation yields no keys.
TEST(TermKeyNotation, SpellsEachKey) {
  struct Case {
    const char* notation;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"nihao<space>", {"n", "i", "h", "a", "o", "<space>"}},
      {"ni hao", {"n", "i", "<space>", "h", "a", "o"}},
      {"a1<ret><esc><bs>", {"a", "1", "<ret>", "<esc>", "<bs>"}},
      {"<left><right><up><down><home><end>",
       {"<left>", "<right>", "<up>", "<down>", "<home>", "<end>"}},
      {"<ctrl-p><ctrl-t>", {"<ctrl-p>", "<ctrl-t>"}},
      {"<lt>>，好", {"<lt>", ">", "，", "好"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const auto keys = term::parse_key_notation(c.notation);
    ASSERT_TRUE(keys.ok()) << c.notation << ": " << keys.error();
    std::vector<std::string> labels;
    for (const term::Key& key : *keys) labels.push_back(term::key_label(key));
    EXPECT_EQ(labels, c.labels) << c.notation;
  }
}

// The typed space and "<space>" both give KeyName::Space, while "<lt>" gives a Text key whose text
// is "<", so a label alone does not show the kind.
TEST(TermKeyNotation, NamedKeysAndCharactersKeepTheirKind) {
  const auto keys = term::parse_key_notation("x <space><lt>");
  ASSERT_TRUE(keys.ok());
  ASSERT_EQ(keys->size(), 4u);
  EXPECT_EQ((*keys)[0].name, KeyName::Text);
  EXPECT_EQ((*keys)[1].name, KeyName::Space);
  EXPECT_EQ((*keys)[2].name, KeyName::Space);
  EXPECT_EQ((*keys)[3].name, KeyName::Text);
  EXPECT_EQ((*keys)[3].text, "<");
}

// Key names are matched case-sensitively, and positions count characters from 1: in "ni<enter>"
// and "ab<spa" the "<" is the third character, so both report position 3.
TEST(TermKeyNotation, RefusesUnknownAndUnclosedNames) {
  struct Case {
    const char* notation;
    const char* message_part;
  };
  const Case cases[] = {
      {"ni<enter>", "unknown key <enter> at position 3"},
      {"<SPACE>", "unknown key <SPACE> at position 1"},
      {"ab<spa", "unclosed \"<\" at position 3"},
  };
  for (const Case& c : cases) {
    const auto keys = term::parse_key_notation(c.notation);
    ASSERT_FALSE(keys.ok()) << c.notation;
    EXPECT_NE(keys.error().find(c.message_part), std::string::npos)
        << c.notation << ": " << keys.error();
  }
}

// Five input lines give four rows: the line with an empty text before the tab is dropped, a badge
// is only what follows "@" in the second field ("py" alone gives ""), and a line with no tab keeps
// all of it as the text.
TEST(TermCandidateLines, TextAndBadge) {
  const auto rows =
      term::parse_candidate_lines("你好\tpy\n叻沙\tpy@饮食\n\tpy\n工(abc)\twb\n无标签");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].text, "你好");
  EXPECT_EQ(rows[0].badge, "");
  EXPECT_EQ(rows[1].text, "叻沙");
  EXPECT_EQ(rows[1].badge, "饮食");
  EXPECT_EQ(rows[2].text, "工(abc)");
  EXPECT_EQ(rows[3].text, "无标签");
  EXPECT_TRUE(term::parse_candidate_lines("").empty());
}

// Reading lines of a tiny fixture: 行 reads xíng by default and háng with glyph U+E101; 长 reads
// cháng by default and zhǎng with glyph U+E102.
std::string fixture_readings(std::uint32_t cp) {
  const std::map<std::uint32_t, std::string> lines = {
      {U'行', "xing2\txíng\t行\t1\t34892\nhang2\tháng\t\uE101\t0\t34892"},
      {U'长', "chang2\tcháng\t长\t1\t38271\nzhang3\tzhǎng\t\uE102\t0\t38271"},
  };
  // A code point the fixture lacks gets an empty string, that is, no reading lines at all.
  const auto it = lines.find(cp);
  return it == lines.end() ? std::string() : it->second;
}

TEST(TermShownCharacters, GlyphsBecomeTheirCharacterAndReading) {
  struct Case {
    const char* name;
    const char* committed;
    const char* plain;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"two glyphs", "银行\uE101\uE102", "银行行长", {"银", "行", "行(háng)", "长(zhǎng)"}},
      {"no glyph", "你好", "你好", {"你", "好"}},
      // The plain text has another length: the places cannot be matched.
      {"length differs", "\uE101", "行长", {"\uE101"}},
      // The base has no reading with this glyph.
      {"unknown glyph", "\uE1FF", "行", {"\uE1FF"}},
      {"empty", "", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(term::shown_characters(c.committed, c.plain, fixture_readings), c.shown) << c.name;
  }
}

}  // namespace
