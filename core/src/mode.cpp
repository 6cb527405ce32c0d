// The Shift-tap cycle and its process-wide instance.
#include "mode.h"

#include <chrono>
#include <mutex>

namespace mode {
namespace {

std::mutex shared_mutex;
ShiftCycle shared_cycle;

}  // namespace

std::uint32_t ShiftCycle::tap(std::uint32_t current, std::uint64_t now) {
  const std::uint32_t toggle = current == kChinese ? kEnglish : kChinese;
  // A clock set back counts as no time passed, so the tap is within the window.
  const bool expired = last_tap_ms && now > *last_tap_ms && now - *last_tap_ms > kTapWindowMs;
  const std::uint32_t result = (expired || !armed) && restore_to ? *restore_to : toggle;
  // Tone-marked pinyin is left by a tap but never returned to by one.
  restore_to = current == kTonePinyin ? std::nullopt : std::optional<std::uint32_t>(current);
  last_tap_ms = now;
  armed = true;
  return result;
}

std::uint64_t ShiftCycle::now_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

std::uint32_t shift_tap(std::uint32_t current, std::uint64_t now) {
  std::lock_guard lock(shared_mutex);
  return shared_cycle.tap(current, now);
}

void shift_note_other_key() {
  std::lock_guard lock(shared_mutex);
  shared_cycle.note_other_key();
}

void shift_reset() {
  std::lock_guard lock(shared_mutex);
  shared_cycle.reset();
}

}  // namespace mode
