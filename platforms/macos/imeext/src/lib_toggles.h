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

}  // namespace lib
