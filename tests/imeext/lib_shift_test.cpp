// The process-wide Shift-tap cycle through the C interface. Its own executable: the cycle lives
// as long as the process, so no other test may tap before these.
#include <gtest/gtest.h>

#include <cstdint>

#include "vorlen_ime.h"

namespace {

enum Step { kTap, kOtherKey, kReset };

TEST(ShiftTap, CycleAcrossCalls) {
  struct Case {
    const char* name;
    Step step;
    uint32_t mode;  // the current mode for a tap
    uint32_t want;  // the mode to switch to
  };
  // Successive taps come well within the tap window.
  const Case cases[] = {
      {"fresh: toggles to English", kTap, 0, 1},
      {"tap again: back to Chinese", kTap, 1, 0},
      {"other key disarms", kOtherKey, 0, 0},
      {"disarmed tap returns to the mode before the last tap", kTap, 0, 1},
      {"reset", kReset, 0, 0},
      {"fresh from tone-marked pinyin: to Chinese", kTap, 2, 0},
      {"other key", kOtherKey, 0, 0},
      {"tone-marked pinyin is never returned to", kTap, 0, 1},
  };
  for (const auto& c : cases) {
    switch (c.step) {
      case kTap:
        EXPECT_EQ(vorlen_ime_shift_tap(c.mode), c.want) << c.name;
        break;
      case kOtherKey:
        vorlen_ime_shift_note_other_key();
        break;
      case kReset:
        vorlen_ime_shift_reset();
        break;
    }
  }
}

}  // namespace
