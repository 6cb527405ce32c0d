// The settings a session takes from userdata.json at each activation: what another process saved
// (full width turned on in another window) reaches this one. The merging save needs the same rule
// to know which values were taken rather than changed here.
#pragma once

#include "userdata.h"

namespace lib {

// Copies into `to` every setting that `from` holds a value this version can use of: an unset
// setting, and a mode or scheme of a newer version (3 and up), leave `to` as it was. The two
// scheme switches go together: either being set takes both.
void take_toggles(const userdata::Settings& from, userdata::Settings& to);

// The settings of `from` that a handle whose settings are `mine` may take: those where `mine`
// still holds the value of `saved`, its settings as it last loaded or saved them. One it changed
// since, whose save failed (a lock held past the bound) or has not run yet, stays its own, for
// its next save to write. The two scheme switches go together.
userdata::Settings untouched_toggles(const userdata::Settings& from, const userdata::Settings& mine,
                                     const userdata::Settings& saved);

}  // namespace lib
