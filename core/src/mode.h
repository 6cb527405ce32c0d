// The Shift-tap cycle: a short tap of Shift alone switches Chinese (mode 0) and English (mode 1)
// and leads out of tone-marked pinyin (mode 2) to Chinese. One cycle serves the whole process.
//
// States of ShiftCycle and the calls that move between them:
//   fresh     no tap recorded (restore_to, last_tap_ms unset; armed false). Initial, and after
//             reset(). A tap toggles and leads to armed.
//   armed     a tap at last_tap_ms and no other key since. A tap within kTapWindowMs toggles
//             again ("tap, tap" goes 0 -> 1 -> 0); note_other_key() leads to disarmed.
//   disarmed  a tap, then other keys, or a pause beyond kTapWindowMs. A tap returns to
//             restore_to, the mode before the previous tap, when there is one, else toggles.
// Invariant: restore_to or armed set implies last_tap_ms set; restore_to is never 2.
#pragma once

#include <cstdint>
#include <optional>

namespace mode {

// The input modes, as stored in the user data.
inline constexpr std::uint32_t kChinese = 0;
inline constexpr std::uint32_t kEnglish = 1;
inline constexpr std::uint32_t kTonePinyin = 2;

inline constexpr std::uint64_t kTapWindowMs = 2000;

struct ShiftCycle {
  std::optional<std::uint32_t> restore_to;
  std::optional<std::uint64_t> last_tap_ms;
  bool armed = false;

  // The mode to switch to for a tap in `current` at wall-clock `now`; records the tap.
  std::uint32_t tap(std::uint32_t current, std::uint64_t now);
  void note_other_key() { armed = false; }
  void reset() { *this = ShiftCycle{}; }

  // Wall-clock milliseconds since the Unix epoch; 0 for a clock set before it.
  static std::uint64_t now_ms();
};

// The process-wide cycle shared by every session, each call under one mutex. `now` is given
// by tests; callers leave it to the clock.
std::uint32_t shift_tap(std::uint32_t current, std::uint64_t now = ShiftCycle::now_ms());
void shift_note_other_key();
void shift_reset();

}  // namespace mode
