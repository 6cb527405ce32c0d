// Merging one copy's changes into user data that another process saved meanwhile: two hosts on
// one user folder each learn words, and the second save must not drop what the first wrote.
// Pure operations on records: no file, no clock.
#pragma once

#include "userdata.h"

namespace userdata {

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
UserData merge_own_changes(const UserData& base, const UserData& mine, UserData theirs);

}  // namespace userdata
