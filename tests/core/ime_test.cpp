// The session record over a tiny inline dictionary: a new session's state, typing and the
// caret through the session, backspace in its three outcomes, reset, the scheme switch, the
// after-digits flag, and clones that share nothing observable.
#include "ime.h"

#include <gtest/gtest.h>

#include "core/pinyin_fixture.h"
#include "punct.h"

namespace {

using ime::Ime;

Ime new_session() {
  Fixture f;
  f.ch("你", {"ni3"}).ch("好", {"ha3o"}).phrase("你好", {"ni3", "ha3o"});
  return Ime::new_with_wubi(std::move(f.record), wubi86::WubiEngine{});
}

Ime typed(std::string_view letters) {
  Ime s = new_session();
  for (char c : letters) s.on_char(static_cast<char32_t>(c));
  return s;
}

std::vector<ime::Candidate> raw(const std::string& text) {
  return {ime::Candidate{text, "raw", "", 0, false}};
}

TEST(Ime, NewSession) {
  const Ime s = new_session();
  EXPECT_EQ(s.scheme, 0);
  EXPECT_TRUE(s.correct);
  EXPECT_EQ(s.features, 59u);
  EXPECT_EQ(s.composer.text, "");
  EXPECT_EQ(s.composer.caret, 0u);
  EXPECT_TRUE(s.candidates.empty());
  EXPECT_EQ(s.user_data, userdata::UserData{});
  EXPECT_TRUE(s.bigrams->empty());
  ASSERT_NE(s.corrector_data, nullptr);
  EXPECT_EQ(s.corrector_data->phrase_count(), 1u);
  // The engine was built from the record before the session took it over.
  EXPECT_TRUE(s.pinyin.list_of(pinyin::IndexName::main, "nihao").has_value());
}

TEST(Ime, TypingAndCaretRebuild) {
  Ime s = typed("bc");
  EXPECT_EQ(s.candidates, raw("bc"));
  s.caret_home();
  s.on_char(U'a');
  EXPECT_EQ(s.composer.text, "abc");
  EXPECT_EQ(s.composer.caret, 1u);
  EXPECT_EQ(s.candidates, raw("abc"));

  s.caret_end();
  EXPECT_EQ(s.composer.caret, 3u);
  EXPECT_FALSE(s.caret_right());
  EXPECT_TRUE(s.caret_left());
  EXPECT_EQ(s.composer.caret, 2u);
  EXPECT_TRUE(s.caret_right());
  EXPECT_EQ(s.composer.caret, 3u);
}

// Left at 0 does not rebuild; home at 0 does. A stale list shows which happened.
TEST(Ime, CaretMovesRebuildOnlyWhenTheyMove) {
  Ime s = typed("ab");
  s.caret_home();
  s.candidates.clear();
  EXPECT_FALSE(s.caret_left());
  EXPECT_TRUE(s.candidates.empty());
  s.caret_home();
  EXPECT_EQ(s.candidates, raw("ab"));

  s.caret_end();
  s.candidates.clear();
  EXPECT_FALSE(s.caret_right());
  EXPECT_TRUE(s.candidates.empty());
}

TEST(Ime, Backspace) {
  struct Case {
    const char* name;
    const char* letters;
    bool caret_home;
    const char* text;
    std::size_t caret;
    std::size_t candidates;
  };
  const Case cases[] = {
      {"removes the last letter", "nih", false, "ni", 2, 2},
      {"removes the only letter", "n", false, "", 0, 0},
      {"at the start discards all", "nihao", true, "", 0, 0},
      {"on an empty composition", "", false, "", 0, 0},
  };
  for (const Case& c : cases) {
    Ime s = typed(c.letters);
    if (c.caret_home) s.caret_home();
    s.backspace();
    EXPECT_EQ(s.composer.text, c.text) << c.name;
    EXPECT_EQ(s.composer.caret, c.caret) << c.name;
    EXPECT_EQ(s.candidates.size(), c.candidates) << c.name;
  }
  // The rebuild lists 你 for "ni", then 你好 as a completion.
  Ime s = typed("nih");
  s.backspace();
  ASSERT_FALSE(s.candidates.empty());
  EXPECT_EQ(s.candidates.front().text, "你");
}

TEST(Ime, ResetEmptiesWithoutRebuild) {
  Ime s = typed("nihao");
  s.caret_left();
  s.reset();
  EXPECT_EQ(s.composer.text, "");
  EXPECT_EQ(s.composer.caret, 0u);
  EXPECT_TRUE(s.candidates.empty());
}

TEST(Ime, SetScheme) {
  struct Case {
    const char* name;
    std::optional<bool> pinyin_on;
    std::optional<bool> wubi_on;
    std::uint8_t from;
    std::uint8_t to;
    bool accepted;
  };
  const Case cases[] = {
      {"wubi, nothing stored", {}, {}, 0, 1, true},
      {"wubi switched off", {}, false, 0, 1, false},
      {"wubi switched on", {}, true, 0, 1, true},
      {"pinyin switched off", false, {}, 1, 0, false},
      {"pinyin switched off, to wubi", false, {}, 2, 1, true},
      {"mixed with both off", false, false, 0, 2, true},
      {"any higher value is mixed", false, false, 0, 200, true},
  };
  for (const Case& c : cases) {
    Ime s = typed("wo");
    s.scheme = c.from;
    s.user_data.settings.scheme_pinyin = c.pinyin_on;
    s.user_data.settings.scheme_wubi = c.wubi_on;
    s.candidates.clear();
    s.set_scheme(c.to);
    EXPECT_EQ(s.scheme, c.accepted ? c.to : c.from) << c.name;
    EXPECT_EQ(s.user_data.settings.scheme, c.accepted ? std::optional(c.to) : std::nullopt)
        << c.name;
    EXPECT_EQ(s.candidates.size(), c.accepted ? 1u : 0u) << c.name;
  }
}

TEST(Ime, RefreshRebuilds) {
  Ime s = typed("wo");
  s.candidates.clear();
  s.refresh();
  EXPECT_EQ(s.candidates, raw("wo"));
}

TEST(Ime, TypingAndBackspaceClearAfterDigits) {
  Ime s = new_session();
  punct::note_commit("第3");
  EXPECT_TRUE(ime::AFTER_DIGITS);
  s.on_char(U'a');
  EXPECT_FALSE(ime::AFTER_DIGITS);
  punct::note_commit("2026");
  s.backspace();
  EXPECT_FALSE(ime::AFTER_DIGITS);
  punct::note_commit("2026");
  s.reset();  // no keystroke: the flag stays for the "." that may follow
  EXPECT_TRUE(ime::AFTER_DIGITS);
  ime::AFTER_DIGITS = false;
}

// What a handle does to its copy, typing or learning, never shows in the prototype or in
// another copy.
TEST(Ime, CloneIsIndependent) {
  Ime prototype = new_session();
  prototype.set_bigrams({{"你", {"好"}}});
  Ime a = prototype.clone();
  Ime b = prototype.clone();

  a.on_char(U'n');
  a.features |= ime::kSuggest;
  a.set_scheme(ime::kSchemeWubi);
  a.user_data.words["你好"] = {};
  a.pinyin.put_first(pinyin::IndexName::main, "nihao", "拟好");
  a.pinyin.user_promoted.insert("拟好");
  a.wubi.add_word("wqvb", "你好");
  a.set_bigrams({});

  for (const Ime* other : {&prototype, &b}) {
    EXPECT_EQ(other->composer.text, "");
    EXPECT_TRUE(other->candidates.empty());
    EXPECT_EQ(other->features, ime::kDefaultFeatures);
    EXPECT_EQ(other->scheme, 0);
    EXPECT_EQ(other->user_data, userdata::UserData{});
    EXPECT_EQ(other->pinyin.list_of(pinyin::IndexName::main, "nihao")->to_vector(),
              std::vector<std::string>{"你好"});
    EXPECT_TRUE(other->pinyin.user_promoted.empty());
    EXPECT_FALSE(other->wubi.words_of("wqvb").has_value());
    EXPECT_EQ(other->bigrams->follower_ends.size(), 1u);
  }
  // The record is never changed after the build, so the copies read one.
  EXPECT_EQ(a.corrector_data, b.corrector_data);
}

}  // namespace
