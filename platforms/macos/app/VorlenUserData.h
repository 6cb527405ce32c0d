// The user data folder and the loading of its userdata.json into an engine handle: shared by
// the sessions, the update checker and the settings window, whose handles reload the file
// before they change and save it, so that no save writes back an older copy. Every read of the
// file first waits for the saves already queued on the save queue.
#pragma once

#include <optional>
#include <string>

#include "vorlen_ime.h"

// Posted on the default notification centre, with no object, after a window or the update
// checker saved the user data file; every session then reloads it.
inline constexpr const char* VorlenUserDataChangedNotification = "VorlenUserDataChanged";

// The folder "Selmaru输入法" in the user's Application Support folder, after moving a folder
// created one level too deep ("Application Support/Application Support/Selmaru输入法") into
// place; none without an Application Support folder. The folder itself may not exist yet.
std::optional<std::string> VorlenUserDataPath();

// The "packs" member of userdata.json as compact JSON array text; none when the file is
// missing or unreadable, is not a JSON object, or has no non-empty "packs" array.
std::optional<std::string> VorlenEnabledPacksJSON();

// Loads userdata.json into the handle through a cache keyed by the file's modification date.
// A first run (no file) seeds the built-in words and saves them at once; a file that exists but
// is not UTF-8 leaves the handle's user data as it was. Nothing for a NULL handle.
void VorlenLoadUserData(ImeHandle* handle);

// Applies the settings of userdata.json (through a cache of its own) to the handle's settings
// and live switches, leaving its learned data alone. Nothing for a NULL handle or a missing or
// non-UTF-8 file.
void VorlenLoadTogglesInto(ImeHandle* handle);
