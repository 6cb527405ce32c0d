// The captured text's process-wide record: what the status panel's strip shows and acts on,
// the recent commits with the composition each came from, and the privacy timer. Data only, so
// that the front-end state can hold it; VLCapturedText.h has its operations.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform.h"

inline constexpr std::size_t kRecentOutputMax = 8;
inline constexpr double kPrivacyWipeSecs = 60;

// Process-wide; lives in FrontState.
struct VLCapturedText {
  std::optional<std::string> lastCommitRaw;
  // Where the captured text starts in the document; not found when the client gave none.
  std::uint64_t lastCommitLocation = plat::kNotFound;
  // Recent recorded commits, oldest first, with the composition session of each.
  std::vector<std::string> recentOutput;
  std::vector<std::int64_t> recentOutputSession;
  // Counts compositions started in Chinese mode and accepted suggestions.
  std::int64_t preeditSession = 0;
  std::optional<plat::Timer> privacyTimer;
  // Private-use glyph tag -> code point of its character, read once from index.json.
  plat::Once puaToCpOnce;
  std::unordered_map<std::uint32_t, std::uint32_t> puaToCp;
  // The annotation-font decision last traced: "<reason>|<client class>".
  std::optional<std::string> lastAttrSignature;
  // Run after a wipe that forgot something: the active session refreshes its strip actions.
  std::function<void()> afterWipe;
};
