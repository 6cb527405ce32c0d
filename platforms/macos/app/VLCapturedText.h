// The captured text: what the status panel's strip shows and acts on (the last recorded
// commit or a Chinese selection in the document), the recent commits with the composition
// each came from, and the privacy wipe that forgets all of it 60 s after the last capture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <unordered_map>

#include "VLCaptureState.h"
#include "platform.h"

// Han units are U+3400-U+4DBF and U+4E00-U+9FFF; glyph tags U+E000-U+F8FF.
bool VLIsHanUnit(char16_t unit);
bool VLIsPuaUnit(char16_t unit);

// The glyph tags of an index.json ("chars" entries, "o" pairs with a number at index 1);
// empty when the file is missing or cannot be read.
std::unordered_map<std::uint32_t, std::uint32_t> VLReadPuaToCp(const std::filesystem::path& path);

// Where a commit about to be inserted into `client` will start: its marked text, else its
// selection; not found without a client or an answer.
std::uint64_t VLCommitLocation(plat::Client* client);
// Inserts into the client; a client that raises keeps what it had.
void VLInsertText(plat::Client& client, const plat::AttributedText& text, plat::Range replacement);

// (Re)starts the 60 s countdown to the wipe of the captured text.
void VLArmPrivacyTimer();
// Wipes the captured text when another application becomes active, the space changes or the
// screens change. Once per process.
void VLInstallPrivacyObservers();
// Forgets the captured text and the recent commits, stops the countdown, and empties the strip.
void VLClearCapturedText();
