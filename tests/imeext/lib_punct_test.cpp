// Punctuation through the C interface: the per-thread converter and result slot, the process-wide
// after-digits note, full-width forms. Each case runs on a thread of its own so that it starts
// with a fresh converter, and this executable holds no other test that could set after-digits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "vorlen_ime.h"

namespace {

struct Typed {
  std::string text;  // "(null)" when nothing converts
  int32_t count;     // -7 when left as the caller set it
};

// Types the keys on a new thread, after noting a commit that ended in `last_committed`.
std::vector<Typed> type_on_new_thread(uint32_t last_committed, const std::u32string& keys) {
  std::vector<Typed> typed;
  std::thread([&] {
    vorlen_punct_note_commit(last_committed);
    for (char32_t key : keys) {
      int32_t count = -7;
      const char* out = vorlen_punct_apply(static_cast<uint32_t>(key), &count);
      typed.push_back({out ? out : "(null)", count});
    }
  }).join();
  return typed;
}

TEST(PunctApply, ConvertsKeysWithTheirReplaceCounts) {
  struct Case {
    const char* name;
    uint32_t last_committed;
    std::u32string keys;
    std::vector<Typed> want;
  };
  const Case cases[] = {
      {"comma and letter", U'a', U",a", {{"\uFF0C", 0}, {"(null)", -7}}},
      {"three full stops", U'a', U"...", {{"\u3002", 0}, {"\u3002", 0}, {"\u2026\u2026", 2}}},
      {"quotes pair up", U'a', U"\"\"'", {{"\u201C", 0}, {"\u201D", 0}, {"\u2018", 0}}},
      {"after a digit", U'3', U"..", {{".", 0}, {"\u3002", 0}}},
      {"after a Chinese character", U'\u4E2D', U".", {{"\u3002", 0}}},
      {"not a scalar value", U'a', std::u32string(1, char32_t(0xD800)), {{"(null)", -7}}},
  };
  for (const auto& c : cases) {
    const auto typed = type_on_new_thread(c.last_committed, c.keys);
    ASSERT_EQ(typed.size(), c.want.size()) << c.name;
    for (std::size_t i = 0; i < typed.size(); ++i) {
      EXPECT_EQ(typed[i].text, c.want[i].text) << c.name << " key " << i;
      EXPECT_EQ(typed[i].count, c.want[i].count) << c.name << " key " << i;
    }
  }
}

TEST(PunctApply, NullCountAndNonScalarNotesAreHarmless) {
  std::thread([] {
    vorlen_punct_note_commit(U'3');
    vorlen_punct_note_commit(0x110000);  // ignored: the digit note stays
    EXPECT_STREQ(vorlen_punct_apply(U'.', nullptr), ".");
  }).join();
}

TEST(PunctApply, ResetForgetsHistoryButNotOpenQuotes) {
  std::thread([] {
    vorlen_punct_note_commit(U'a');
    vorlen_punct_apply(U'"', nullptr);
    vorlen_punct_apply(U'.', nullptr);
    vorlen_punct_apply(U'.', nullptr);
    vorlen_punct_reset();
    int32_t count = -7;
    EXPECT_STREQ(vorlen_punct_apply(U'.', &count), "\u3002");
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(vorlen_punct_apply(U'"', nullptr), "\u201D");
  }).join();
}

TEST(PunctApply, ResultStaysWhileAnotherThreadConverts) {
  std::thread([] {
    vorlen_punct_note_commit(U'a');
    const char* mine = vorlen_punct_apply(U',', nullptr);
    std::thread([] { vorlen_punct_apply(U'!', nullptr); }).join();
    EXPECT_STREQ(mine, "\uFF0C");
  }).join();
}

TEST(FullwidthOf, MapsPrintableAsciiOnly) {
  struct Case {
    uint32_t in;
    uint32_t want;
  };
  const Case cases[] = {{U' ', 0x3000}, {U'A', 0xFF21}, {U'~', 0xFF5E}, {U'\u4E2D', 0},
                        {U'\n', 0},     {0xDC00, 0},    {0x110000, 0}};
  for (const auto& c : cases) EXPECT_EQ(vorlen_fullwidth_of(c.in), c.want) << c.in;
}

}  // namespace
