// Merging one copy's own changes into the user data another process saved meanwhile: learned
// words, their counts and pins, order lists, settings and the other fields, each changed on one
// side, on both, or on neither.
#include "userdata_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using userdata::LearnedWord;
using userdata::Lineage;
using userdata::merge_own_changes;
using userdata::UserData;
using Word = std::optional<LearnedWord>;
using Words = std::vector<std::string>;

const std::vector<std::string> kReadings = {"ha3o", "ni3"};

Word word(std::uint32_t count, bool pinned = false) {
  return LearnedWord{kReadings, count, pinned};
}

UserData with_word(const Word& w) {
  UserData u;
  if (w) u.words["好你"] = *w;
  return u;
}

// An empty list: no list under the key.
UserData with_list(const Words& list) {
  UserData u;
  if (!list.empty()) u.freq["key"] = list;
  return u;
}

TEST(MergeOwnChanges, OneLearnedWord) {
  struct Case {
    const char* name;
    Word base, mine, theirs, merged;
    Lineage lineage = Lineage::same;
  };
  const Case cases[] = {
      {"untouched here: theirs stands", word(2), word(2), word(5), word(5)},
      {"removed there, untouched here", word(2), word(2), std::nullopt, std::nullopt},
      {"learned here only", std::nullopt, word(1), std::nullopt, word(1)},
      {"removed here, counted there", word(2), std::nullopt, word(4), std::nullopt},
      {"counted here only", word(2), word(4), word(2), word(4)},
      {"counted on both sides", word(5), word(7), word(6), word(8)},
      {"learned new on both sides", std::nullopt, word(1), word(2), word(3)},
      {"pinned here by an import", word(5), word(3, true), word(6), word(4, true)},
      {"an import's lower count, no lower than either side", word(9), word(1, true), word(2),
       word(1, true)},
      {"removed there, typed twice again here", word(4), word(6), std::nullopt, word(2)},
      {"removed there, imported here", word(4), word(3, true), std::nullopt, word(3, true)},
      {"removed there, only decayed here", word(9), word(6), std::nullopt, std::nullopt},
      {"count saturates", word(5), word(4294967295u), word(4294967290u), word(4294967295u)},
      // A file of another lineage may have been written by a copy that never had the word (a
      // fresh start over an unreadable file, an older version saving its whole record): it
      // does not take the word away.
      {"never had there, untouched here", word(2), word(2), std::nullopt, word(2), Lineage::other},
      {"never had there, typed again here", word(4), word(6), std::nullopt, word(6),
       Lineage::other},
      {"never had there, removed here", word(4), std::nullopt, std::nullopt, std::nullopt,
       Lineage::other},
      {"another lineage, counted there", word(2), word(3), word(5), word(6), Lineage::other},
  };
  for (const Case& c : cases) {
    const UserData merged =
        merge_own_changes(with_word(c.base), with_word(c.mine), with_word(c.theirs), c.lineage);
    EXPECT_EQ(merged.words, with_word(c.merged).words) << c.name;
  }
}

userdata::Removals removed_words(bool every_word, std::vector<std::string> words = {}) {
  userdata::Removals removed;
  removed.every_word = every_word;
  removed.words.insert(words.begin(), words.end());
  return removed;
}

// A word this copy removed and then learned again holds only what it gained since, maybe fewer
// uses than base counted: where theirs lacks it (removed there too), it stands as mine holds it;
// where theirs holds it, the counts merge as for any word.
TEST(MergeOwnChanges, AWordRemovedHereAndLearnedAgain) {
  struct Case {
    const char* name;
    Word base, mine, theirs, merged;
    userdata::Removals removed;
    Lineage lineage = Lineage::same;
  };
  const Case cases[] = {
      {"cleared on both sides, typed once here", word(4), word(1), std::nullopt, word(1),
       removed_words(true)},
      {"cleared on both sides, typed as often as before here", word(2), word(2), std::nullopt,
       word(2), removed_words(true)},
      {"deleted on both sides, imported again here as it was", word(3, true), word(3, true),
       std::nullopt, word(3, true), removed_words(false, {"好你"})},
      {"cleared here only, typed once here", word(2), word(1), word(4), word(3),
       removed_words(true)},
      {"cleared here, not learned again", word(2), std::nullopt, std::nullopt, std::nullopt,
       removed_words(true)},
      {"another word deleted here", word(4), word(1), std::nullopt, std::nullopt,
       removed_words(false, {"你你"})},
      {"cleared here, a file of another lineage", word(4), word(1), std::nullopt, word(1),
       removed_words(true), Lineage::other},
  };
  for (const Case& c : cases) {
    const UserData merged = merge_own_changes(with_word(c.base), with_word(c.mine),
                                              with_word(c.theirs), c.lineage, c.removed);
    EXPECT_EQ(merged.words, with_word(c.merged).words) << c.name;
  }
}

// An order-list word this copy took out and picked again is promoted here, whatever base held.
TEST(MergeOwnChanges, AListWordTakenOutHereAndPickedAgain) {
  struct Case {
    const char* name;
    Words base, mine, theirs, merged;  // empty: no list under the key
    userdata::Removals removed;
  };
  userdata::Removals every_list;
  every_list.every_list = true;
  const auto taken_out = [](const char* key, const char* word) {
    userdata::Removals removed;
    removed.listed[key].insert(word);
    return removed;
  };
  const Case cases[] = {
      {"cleared on both sides, one picked here", {"a", "b"}, {"a"}, {}, {"a"}, every_list},
      {"cleared on both sides, all picked again here",
       {"a", "b"},
       {"a", "b"},
       {},
       {"a", "b"},
       every_list},
      {"taken out on both sides, picked again here",
       {"a", "b", "c"},
       {"a", "b", "c"},
       {"b", "c"},
       {"a", "b", "c"},
       taken_out("key", "a")},
      {"picked again here, another taken out there",
       {"a", "b", "c"},
       {"b", "a", "c"},
       {"a", "c"},
       {"b", "a", "c"},
       taken_out("key", "b")},
      {"picked again here, another promoted there",
       {"a", "b"},
       {"a", "b"},
       {"c", "a", "b"},
       {"a", "c", "b"},
       taken_out("key", "a")},
      {"taken out of another key's list", {"a", "b"}, {"a", "b"}, {}, {}, taken_out("other", "a")},
  };
  for (const Case& c : cases) {
    const UserData merged = merge_own_changes(with_list(c.base), with_list(c.mine),
                                              with_list(c.theirs), Lineage::same, c.removed);
    EXPECT_EQ(merged.freq, with_list(c.merged).freq) << c.name;
  }
}

// The lexicon cleared in the other copy, then a file of another lineage written over it: with
// the same lineage what theirs lacks was removed; with another, nothing of base is taken away
// but what this copy removed itself, and theirs' own words and lineage stay.
TEST(MergeOwnChanges, OnlyAFileOfTheSameLineageTakesWhatItLacksAsRemoved) {
  UserData base;
  base.words["好你"] = *word(2);
  base.words["你你"] = *word(2);
  base.words["好好"] = *word(1);
  base.freq["haoni"] = {"好你", "号码"};
  base.freq["nini"] = {"你你", "泥泥", "拟你"};
  UserData mine = base;
  mine.words.erase("好好");
  mine.demote("nini", "拟你");
  mine.promote("nini", "泥泥");
  UserData theirs;
  theirs.words["你好好"] = LearnedWord{{"ni3", "ha3o", "ha3o"}, 1, false};
  theirs.freq["nini"] = {"腻腻", "你你"};
  theirs.lineage = {7, 5};

  const UserData same = merge_own_changes(base, mine, theirs, Lineage::same);
  EXPECT_EQ(same.words, theirs.words);
  EXPECT_EQ(same.freq,
            (std::unordered_map<std::string, Words>{{"nini", {"泥泥", "腻腻", "你你"}}}));
  EXPECT_EQ(same.lineage, theirs.lineage);

  const UserData other = merge_own_changes(base, mine, theirs, Lineage::other);
  std::unordered_map<std::string, LearnedWord> words = theirs.words;
  words["好你"] = *word(2);
  words["你你"] = *word(2);
  EXPECT_EQ(other.words, words) << "好好 was removed here";
  EXPECT_EQ(other.freq, (std::unordered_map<std::string, Words>{
                            {"haoni", {"好你", "号码"}}, {"nini", {"泥泥", "腻腻", "你你"}}}))
      << "拟你 was taken out here";
  EXPECT_EQ(other.lineage, theirs.lineage);
}

// A file descends from the base where it holds the newest id of the base's lineage: an older
// copy put back, or the other side of a sync conflict, does not hold the ids written after it.
// A lineage keeps its newest ids only: a base that many saves behind counts as another lineage.
TEST(MergeOwnChanges, AFileIsOfTheSameLineageWhereItHoldsTheBasesNewestId) {
  using Ids = std::vector<std::uint64_t>;
  struct Case {
    const char* name;
    Ids base, file;
    Lineage lineage;
  };
  const Case cases[] = {
      {"the file as the base left it", {3, 2, 1}, {3, 2, 1}, Lineage::same},
      {"merging saves since", {3, 2, 1}, {5, 4, 3, 2, 1}, Lineage::same},
      {"an older copy put back", {3, 2, 1}, {2, 1}, Lineage::other},
      {"the other side of a conflict", {3, 2, 1}, {4, 2, 1}, Lineage::other},
      {"a file started afresh", {3, 2, 1}, {9}, Lineage::other},
      {"an earlier version's file", {3, 2, 1}, {}, Lineage::other},
      {"a base of an earlier version's file", {}, {3, 2, 1}, Lineage::other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(userdata::lineage_between(c.base, c.file), c.lineage) << c.name;
  }

  const std::uint64_t last = userdata::kLineageLength + 8;
  Ids lineage = {1};
  for (std::uint64_t id = 2; id <= last; ++id) lineage = userdata::continued_lineage(id, lineage);
  ASSERT_EQ(lineage.size(), userdata::kLineageLength);
  EXPECT_EQ(lineage.front(), last);
  EXPECT_EQ(lineage.back(), last - userdata::kLineageLength + 1);
  EXPECT_EQ(userdata::lineage_between({9}, lineage), Lineage::same);
  EXPECT_EQ(userdata::lineage_between({8}, lineage), Lineage::other);
}

// A list a file of another lineage holds is its writer's whole order for the key: it stands,
// with what this copy promoted in front.
TEST(MergeOwnChanges, AListOfAnotherLineageStandsAsItsWriterOrderedIt) {
  UserData base;
  base.freq["key"] = {"a", "b", "c"};
  UserData theirs;
  theirs.freq["key"] = {"x", "b"};
  EXPECT_EQ(merge_own_changes(base, base, theirs, Lineage::other).freq.at("key"),
            (Words{"x", "b"}));
  UserData mine = base;
  mine.promote("key", "c");
  EXPECT_EQ(merge_own_changes(base, mine, theirs, Lineage::other).freq.at("key"),
            (Words{"c", "x", "b"}));
}

TEST(MergeOwnChanges, WordsLearnedOnEachSideAreAllKept) {
  UserData base;
  base.words["好你"] = *word(3);
  base.words["你你"] = *word(1);
  UserData mine = base, theirs = base;
  mine.words["好好"] = *word(1);
  mine.words.erase("你你");
  theirs.words["你好好"] = LearnedWord{{"ni3", "ha3o", "ha3o"}, 1, false};
  const UserData merged = merge_own_changes(base, mine, theirs, Lineage::same);
  std::vector<std::string> kept;
  for (const auto& [text, learned] : merged.words) kept.push_back(text);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"你好好", "好你", "好好"}));
}

TEST(MergeOwnChanges, OrderLists) {
  struct Case {
    const char* name;
    Words base, mine, theirs, merged;  // empty: no list under the key
    Lineage lineage = Lineage::same;
  };
  const Words sixteen = {"a", "b", "c", "d", "e", "f", "g", "h",
                         "i", "j", "k", "l", "m", "n", "o", "p"};
  Words promoted_into_full = {"x"};
  promoted_into_full.insert(promoted_into_full.end(), sixteen.begin(), sixteen.end() - 1);
  Words theirs_promoted_q = {"q"};
  theirs_promoted_q.insert(theirs_promoted_q.end(), sixteen.begin(), sixteen.end() - 1);
  const Case cases[] = {
      {"untouched here", {"a", "b"}, {"a", "b"}, {"b", "a"}, {"b", "a"}},
      {"removed there, untouched here", {"a", "b"}, {"a", "b"}, {}, {}},
      {"removed there, promoted here", {"a", "b"}, {"b", "a"}, {}, {"b"}},
      // A file of another lineage may never have had the key: not taken away.
      {"never there, untouched here", {"a", "b"}, {"a", "b"}, {}, {"a", "b"}, Lineage::other},
      {"never there, promoted here", {"a", "b"}, {"b", "a"}, {}, {"b", "a"}, Lineage::other},
      {"promoted here only", {"a", "b"}, {"b", "a"}, {"a", "b"}, {"b", "a"}},
      {"promoted on both sides",
       {"a", "b", "c"},
       {"c", "a", "b"},
       {"d", "a", "b", "c"},
       {"c", "d", "a", "b"}},
      {"two promoted here, latest first",
       {"a", "b", "c"},
       {"a", "c", "b"},
       {"b", "a", "c"},
       {"a", "c", "b"}},
      {"taken out here, promoted there", {"a", "b"}, {"a"}, {"c", "a", "b"}, {"c", "a"}},
      {"the key emptied here", {"a"}, {}, {"c", "a"}, {"c"}},
      {"a new key here", {}, {"a"}, {}, {"a"}},
      {"a new key on both sides", {}, {"a"}, {"b"}, {"a", "b"}},
      // The promotion cut "p" from the full list here; there it still stands, and the merged
      // list is cut to 16 again.
      {"a full list", sixteen, promoted_into_full, theirs_promoted_q,
       [&] {
         Words w = {"x", "q"};
         w.insert(w.end(), sixteen.begin(), sixteen.begin() + 14);
         return w;
       }()},
  };
  for (const Case& c : cases) {
    const UserData merged =
        merge_own_changes(with_list(c.base), with_list(c.mine), with_list(c.theirs), c.lineage);
    EXPECT_EQ(merged.freq, with_list(c.merged).freq) << c.name;
  }
}

TEST(MergeOwnChanges, SettingsAndTheOtherFieldsChangedOnOneSide) {
  UserData base;
  base.settings.mode = 0;
  base.settings.fuzzy = true;
  base.packs = {"chengyu"};
  base.version_checked_on = "2026-01-01";
  UserData mine = base, theirs = base;
  // Here: annotation off, fuzzy unset again, a newer check found a version.
  mine.settings.correct = false;
  mine.settings.fuzzy.reset();
  mine.version_checked_on = "2026-01-02";
  mine.update_available = "1.2.3";
  // There: English mode, another pack list, the panel's fade.
  theirs.settings.mode = 1;
  theirs.settings.auto_hide_secs = 0;
  theirs.packs = {"diming"};

  const UserData merged = merge_own_changes(base, mine, theirs, Lineage::same);
  EXPECT_EQ(merged.settings.mode, 1);
  EXPECT_EQ(merged.settings.correct, false);
  EXPECT_FALSE(merged.settings.fuzzy.has_value());
  EXPECT_EQ(merged.settings.auto_hide_secs, 0u);
  EXPECT_EQ(merged.packs, Words{"diming"});
  EXPECT_EQ(merged.version_checked_on, "2026-01-02");
  EXPECT_EQ(merged.update_available, "1.2.3");

  // The same setting changed on both sides: this copy's value, the one saved last.
  mine.settings.mode = 2;
  EXPECT_EQ(merge_own_changes(base, mine, theirs, Lineage::same).settings.mode, 2);
  // Nothing changed here: theirs exactly.
  EXPECT_EQ(merge_own_changes(base, base, theirs, Lineage::same), theirs);
}

}  // namespace
