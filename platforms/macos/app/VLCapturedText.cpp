// The captured text's privacy timer, observers and wipe, and the glyph-tag map read from the
// character index so that a selected glyph tag counts as the character it draws.
#include "VLCapturedText.h"

#include <charconv>

#include "VLTrace.h"
#include "VorlenPanelWindow.h"
#include "front_state.h"
#include "json.h"

// Only single UTF-16 units are tested, so Han characters outside the Basic Multilingual Plane,
// which arrive as surrogate pairs, never match. Both ranges include their ends.
bool VLIsHanUnit(char16_t unit) {
  return (unit >= 0x3400 && unit <= 0x4DBF) || (unit >= 0x4E00 && unit <= 0x9FFF);
}

// Both ends count, so 0xE000 and 0xF8FF are both glyph tags.
bool VLIsPuaUnit(char16_t unit) {
  return unit >= 0xE000 && unit <= 0xF8FF;
}

namespace {

// One "o" pair: element 1 is the glyph tag when it is a plain integer (a tag written as a
// string, which the engine accepts, is not mapped here).
bool readGlyphPair(json::Reader& reader, std::optional<std::uint32_t>& tag) {
  // Elements other than index 1, and a non-number at index 1, are skipped. The number is read as
  // text and kept only when from_chars consumes all of it within 32 bits, so "12.5", "-3" or
  // "5000000000" leave `tag` unset while the pair still reads as valid.
  return reader.read_array([&](auto i) {
    if (i != 1 || reader.peek() != json::Kind::Number) return reader.skip();
    std::string digits;
    if (!reader.read_number_text(digits)) return false;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc() && end == digits.data() + digits.size()) tag = value;
    return true;
  });
}

bool readCharEntry(json::Reader& reader, std::unordered_map<std::uint32_t, std::uint32_t>& map) {
  std::optional<std::uint32_t> cp;
  std::vector<std::uint32_t> tags;
  // Tags are gathered and applied only after the whole object is read, because "o" may come before
  // "c" in the entry.
  const bool ok = reader.read_object([&](const auto& key) {
    if (key == "c") {
      std::uint32_t value = 0;
      if (!reader.read_u32(value)) return false;
      cp = value;
      return true;
    }
    if (key != "o") return reader.skip();
    return reader.read_array([&](auto) {
      std::optional<std::uint32_t> tag;
      if (!readGlyphPair(reader, tag)) return false;
      if (tag) tags.push_back(*tag);
      return true;
    });
  });
  // An entry without "c" maps nothing but still succeeds. A malformed entry returns false, which
  // ends the surrounding array read.
  if (!ok || !cp) return ok;
  // When two entries claim the same tag, the later entry's code point wins.
  for (std::uint32_t tag : tags) map[tag] = *cp;
  return true;
}

}  // namespace

std::unordered_map<std::uint32_t, std::uint32_t> VLReadPuaToCp(const std::filesystem::path& path) {
  auto opened = json::Reader::open(path.string());
  if (!opened) return {};
  json::Reader& reader = **opened;
  std::unordered_map<std::uint32_t, std::uint32_t> map;
  // Keys other than "chars" are skipped.
  const bool ok = reader.read_object([&](const auto& key) {
    if (key != "chars") return reader.skip();
    return reader.read_array([&](auto) { return readCharEntry(reader, map); });
  });
  // Any read failure, or a failing finish, discards the whole map rather than keeping the part
  // read so far.
  if (!ok || !reader.finish()) return {};
  return map;
}

void VLArmPrivacyTimer() {
  VLCapturedText& captured = front_state().captured;
  // Re-arming cancels the pending countdown, so only the most recent capture's 60 s count.
  if (captured.privacyTimer) captured.privacyTimer->invalidate();
  captured.privacyTimer = plat::platform().main.schedule_timer(
      kPrivacyWipeSecs, false, plat::LoopMode::Common, [](const plat::Timer&) {
        const VLCapturedText& now = front_state().captured;
        // The wipe runs only if a non-empty commit or a recent output is still held when the timer
        // fires.
        if ((now.lastCommitRaw && !now.lastCommitRaw->empty()) || !now.recentOutput.empty())
          VLClearCapturedText();
      });
}

void VLInstallPrivacyObservers() {
  plat::Platform& p = plat::platform();
  // All three notifications run the full wipe on the main queue. The observers are added on every
  // call, so running this only once is the caller's duty.
  const auto wipe = [](const plat::Notification&) { VLClearCapturedText(); };
  for (const char* name :
       {plat::kWorkspaceDidActivateApplication, plat::kWorkspaceActiveSpaceDidChange})
    p.workspace_center.add_observer(name, nullptr, wipe, plat::Delivery::MainQueue, &p.main);
  p.default_center.add_observer(plat::kApplicationDidChangeScreenParameters, nullptr, wipe,
                                plat::Delivery::MainQueue, &p.main);
}

void VLClearCapturedText() {
  VLCapturedText& captured = front_state().captured;
  // `had` is taken before anything is cleared. The fields and the timer are always reset, but the
  // trace, the emptied strip and `afterWipe` happen only when something was actually forgotten.
  const bool had = (captured.lastCommitRaw && !captured.lastCommitRaw->empty()) ||
                   !captured.recentOutput.empty();
  captured.lastCommitRaw.reset();
  captured.lastCommitLocation = plat::kNotFound;
  captured.recentOutput.clear();
  captured.recentOutputSession.clear();
  if (captured.privacyTimer) captured.privacyTimer->invalidate();
  captured.privacyTimer.reset();
  if (!had) return;
  VLTrace("privacy: captured text wiped (%@)", plat::is_main_thread() ? "main" : "bg");
  VorlenPanelWindow::sharedPanel()->setStripText("");
  if (captured.afterWipe) captured.afterWipe();
}
