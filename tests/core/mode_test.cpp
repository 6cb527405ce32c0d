#include "mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One thing the cycle hears: a tap in `current` at `at` ms (wanting `want`), another key, or a
// reset. A long press of Shift is no tap and the front end reports nothing for it: in these
// scenarios it shows only as time passing between two taps.
struct Step {
  char kind;  // 't' tap, 'k' other key, 'r' reset
  std::uint32_t current = 0;
  std::uint64_t at = 0;
  std::uint32_t want = 0;
};
Step tap(std::uint32_t current, std::uint64_t at, std::uint32_t want) {
  return {'t', current, at, want};
}
const Step key{'k'};
const Step reset{'r'};

TEST(ShiftCycle, Scenarios) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"first tap toggles, a quick second toggles back", {tap(0, 1000, 1), tap(1, 1500, 0)}},
      {"taps keep toggling", {tap(0, 0, 1), tap(1, 300, 0), tap(0, 600, 1), tap(1, 900, 0)}},
      {"tap, type, tap", {tap(0, 0, 1), key, tap(1, 800, 0)}},
      // The mode before the previous tap (1) wins over toggling (2 would toggle to 0).
      {"after typing a tap returns to the earlier mode", {tap(1, 0, 0), key, tap(2, 100, 1)}},
      {"pause beyond the window returns", {tap(1, 0, 0), tap(0, 3000, 1)}},
      {"window edge still toggles", {tap(1, 0, 0), tap(2, 2000, 0)}},
      {"one past the window returns", {tap(1, 0, 0), tap(2, 2001, 1)}},
      {"long press within the window keeps the pair", {tap(1, 0, 0), tap(2, 1500, 0)}},
      {"long press past the window returns", {tap(1, 0, 0), tap(2, 2700, 1)}},
      {"clock set back counts as within", {tap(1, 5000, 0), tap(2, 1000, 0)}},
      {"pinyin is left and not remembered", {tap(2, 0, 0), key, tap(0, 100, 1)}},
      {"pinyin then a quick tap", {tap(2, 0, 0), tap(0, 300, 1)}},
      {"reset forgets the earlier mode", {tap(1, 0, 0), key, reset, tap(2, 100, 0)}},
      {"key after reset changes nothing", {reset, key, tap(0, 0, 1)}},
      {"typing between every tap", {tap(0, 0, 1), key, tap(1, 100, 0), key, tap(0, 200, 1)}},
  };
  for (const auto& c : cases) {
    mode::ShiftCycle cycle;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      if (s.kind == 'k') {
        cycle.note_other_key();
      } else if (s.kind == 'r') {
        cycle.reset();
      } else {
        EXPECT_EQ(cycle.tap(s.current, s.at), s.want) << c.name << ", step " << i;
      }
    }
  }
}

TEST(ShiftCycle, TapRecordsTheModeToReturnTo) {
  mode::ShiftCycle cycle;
  cycle.tap(1, 42);
  EXPECT_EQ(cycle.restore_to, 1u);
  EXPECT_EQ(cycle.last_tap_ms, 42u);
  EXPECT_TRUE(cycle.armed);
  cycle.tap(2, 43);
  EXPECT_EQ(cycle.restore_to, std::nullopt);
  cycle.reset();
  EXPECT_EQ(cycle.last_tap_ms, std::nullopt);
  EXPECT_FALSE(cycle.armed);
}

// The shared cycle lives for the whole process: each test starts from a reset one.
class SharedShiftCycle : public ::testing::Test {
 protected:
  void SetUp() override { mode::shift_reset(); }
  void TearDown() override { mode::shift_reset(); }
};

TEST_F(SharedShiftCycle, OneCycleForEveryCaller) {
  EXPECT_EQ(mode::shift_tap(1, 1000), 0u);
  mode::shift_note_other_key();
  EXPECT_EQ(mode::shift_tap(2, 1100), 1u);
  mode::shift_reset();
  EXPECT_EQ(mode::shift_tap(2, 1200), 0u);
}

TEST_F(SharedShiftCycle, ClockDrivesTheDefaultTime) {
  EXPECT_GT(mode::ShiftCycle::now_ms(), 1'600'000'000'000u);  // after 2020
  EXPECT_EQ(mode::shift_tap(0), 1u);
  EXPECT_EQ(mode::shift_tap(1), 0u);
}

}  // namespace
