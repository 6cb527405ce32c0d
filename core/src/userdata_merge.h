// Merging one copy's changes into user data that another process saved meanwhile: two hosts on
// one user folder each learn words, and the second save must not drop what the first wrote.
// Pure operations on records: no file, no clock.
#pragma once

#include <cstdint>

#include "userdata.h"

namespace userdata {

// How long a removal stays recorded: a copy of the user data that still holds the word and saves
// within this time leaves it removed; one that saves later brings it back.
inline constexpr std::uint64_t kRemovalKeptSeconds = 28 * 24 * 60 * 60;

// `theirs` with this copy's own changes applied: the changes that turned `base` (the record as
// this copy last loaded or saved it) into `mine`. What this copy did not change since `base`
// comes from `theirs`. Per field:
// - a setting, the pack list, the version-check values and the format version: mine where it
//   differs from base, else theirs;
// - a learned word: taken out when this copy removed it; else its count moves by what this copy
//   added or took away (two copies that learned the same new word add their counts), never below
//   the smaller of the two counts; pinned and readings are mine where they differ from base. A
//   word that theirs removed comes back only when this copy learned it again since (with that
//   many uses) or pinned it;
// - an order list: mine where theirs did not change it, theirs where this copy did not; else the
//   words this copy moved to the front, then theirs without the words this copy took out, at
//   most 16 when this copy promoted any.
// A word or order list of base that theirs lacks counts as removed there only when theirs
// records the removal (`removed`); otherwise theirs was written by a copy that never had it, and
// it stands as in base. The removals of both are kept, but of what the result holds.
UserData merge_own_changes(const UserData& base, const UserData& mine, UserData theirs);

// Stamps the removals not yet stamped with `now` (seconds since 1970) and forgets those stamped
// more than kRemovalKeptSeconds before it, and those of words and keys the record holds again.
void settle_removals(UserData& record, std::uint64_t now);

}  // namespace userdata
