// The candidate lines handed to the host: notes, pack badges, and the characters that would
// break the line structure.
#include "lib_candidates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ime::Candidate;

TEST(CandidateLines, OneLinePerCandidate) {
  ime::Ime session;
  auto tables = std::make_shared<pinyin::PinyinTables>();
  // Each word is keyed by its mark with 0 and mapped to the id that pack_ids.add returns; the
  // third pack id holds CR and LF so that the badge's handling of them is checked.
  tables->word_packs = flat::SortedMap<std::uint32_t>::build({
      {tables->mark("你好", 0), tables->pack_ids.add("food")},
      {tables->mark("火锅", 0), tables->pack_ids.add("hotpot")},
      {tables->mark("a\tb", 0), tables->pack_ids.add("x\r\ny")},
  });
  session.pinyin.tables = tables;
  struct Case {
    const char* name;
    Candidate candidate;
    const char* want;
  };
  // Tags "py" and "ab" get the pack badge, and "wb" gets none; a note shows in parentheses after
  // the text; tab, CR and LF in the text, note or badge each become one space, so "x\r\ny" reads
  // "x  y".
  const Case cases[] = {
      {"plain", {"你", "py", "", 0, true}, "你\tpy"},
      {"pack word", {"你好", "py", "", 0, true}, "你好\tpy@饮食"},
      {"pack word by initials", {"你好", "ab", "", 0, true}, "你好\tpy@饮食"},
      {"pack word from wubi86", {"你好", "wb", "", 0, true}, "你好\twb"},
      {"pack without a badge shows its id", {"火锅", "py", "", 0, true}, "火锅\tpy@hotpot"},
      {"wildcard note", {"工", "wb", "abc", 0, false}, "工(abc)\twb"},
      {"empty tag", {"x", "", "", 0, false}, "x\t"},
      {"breaking characters", {"a\tb", "ab", "c\nd\re", 0, false}, "a b(c d e)\tpy@x  y"},
  };
  // Each case is the only candidate, so its text is a single line with no newline.
  for (const Case& c : cases) {
    session.candidates = {c.candidate};
    EXPECT_EQ(lib::candidate_lines(session), c.want) << c.name;
  }
  // Lines are joined by "\n" with none after the last; an empty list gives the empty text.
  session.candidates = {cases[0].candidate, cases[5].candidate};
  EXPECT_EQ(lib::candidate_lines(session), "你\tpy\n工(abc)\twb");
  session.candidates.clear();
  EXPECT_EQ(lib::candidate_lines(session), "");
}

}  // namespace
