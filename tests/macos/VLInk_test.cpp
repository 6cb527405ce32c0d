// Ink measurement of Latin text in DejaVu Sans at 20 pt: heights from the font's outlines,
// where the body begins, the texts it refuses, the cache and the VLINK_DEBUG log line.
#include "VLInk.h"

#include <gtest/gtest.h>

#include <string>

#include "front_state.h"
#include "platform.h"

namespace {

class Ink : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_front_state();
    platform = &plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
    font = *plat::font_named("DejaVuSans", 20);
  }
  void TearDown() override { reset_front_state(); }

  plat::Platform* platform = nullptr;
  plat::Font font;
};

TEST_F(Ink, MeasuresLatinTextFromItsOutlines) {
  // Expected heights are the outlines' (font units of 2048 per em, at 20 pt), which the
  // half-point pixel lines of the scan may overshoot by up to 0.5 points.
  constexpr double kUnit = 20.0 / 2048;
  struct Case {
    const char* text;
    double above, below, body_top;
  } cases[] = {
      {"Hg", 1493 * kUnit, 426 * kUnit, 1493 * kUnit},  // no gap: the body is all the ink
      {"x", 1120 * kUnit, 0, 1120 * kUnit},
      {"i", 1556 * kUnit, 0, 1120 * kUnit},  // the stem under the dot is the body
      {":", 1059 * kUnit, 0, 1059 * kUnit},  // the lower dot is too small to be it
  };
  for (const auto& c : cases) {
    double above = 0, below = 0, body_top = 0, body_below = -1;
    ASSERT_TRUE(VLCandInk(c.text, &font, &above, &below, &body_top, &body_below)) << c.text;
    EXPECT_NEAR(above, c.above, 0.55) << c.text;
    EXPECT_NEAR(below, c.below, 0.55) << c.text;
    EXPECT_NEAR(body_top, c.body_top, 0.55) << c.text;
    EXPECT_EQ(body_below, below) << c.text;
    EXPECT_GE(below, 0) << c.text;
  }
}

TEST_F(Ink, RefusesWhatItCannotMeasureAndLeavesThePlacesAlone) {
  struct Case {
    const char* name;
    std::string text;
    bool with_font;
  } cases[] = {
      {"empty text", "", true},
      {"missing font", "H", false},
      {"no ink", " ", true},
      {"zero width", "\u200b", true},
      {"ink 4.8 points above the baseline", "-", true},
      {"too wide to draw", std::string(3000, 'W'), true},
  };
  for (const auto& c : cases) {
    double above = -7, below = -7, body_top = -7, body_below = -7;
    EXPECT_FALSE(
        VLCandInk(c.text, c.with_font ? &font : nullptr, &above, &below, &body_top, &body_below))
        << c.name;
    EXPECT_EQ(above, -7) << c.name;
    EXPECT_EQ(below, -7) << c.name;
    EXPECT_EQ(body_top, -7) << c.name;
    EXPECT_EQ(body_below, -7) << c.name;
  }
}

TEST_F(Ink, CachesByFontTextAndSizeAndLogsOnlyMeasurementsThatFindInk) {
  platform->environment["VLINK_DEBUG"] = "";
  double above = 0, below = 0;
  ASSERT_TRUE(VLCandInk("H", &font, &above, &below, nullptr, nullptr));
  double hit[4] = {};
  ASSERT_TRUE(VLCandInk("H", &font, &hit[0], &hit[1], &hit[2], &hit[3]));
  EXPECT_EQ(hit[0], above);
  EXPECT_EQ(hit[1], below);
  EXPECT_EQ(hit[2], above);  // no gap, and the ink is lower than 0.822 × the size
  EXPECT_EQ(hit[3], below);

  // A refused text is logged and measured again at every call; another size is another key.
  EXPECT_FALSE(VLCandInk("-", &font, &above, &below, nullptr, nullptr));
  EXPECT_FALSE(VLCandInk("-", &font, &above, &below, nullptr, nullptr));
  const auto bigger = *plat::font_named("DejaVuSans", 24);
  ASSERT_TRUE(VLCandInk("H", &bigger, &above, &below, nullptr, nullptr));
  ASSERT_TRUE(VLCandInk("H", &bigger, &above, &below, nullptr, nullptr));

  // The baseline lies 60 + 4.72 (the descender) above the canvas bottom; the cap height of
  // 14.58 points ends in the pixel line whose top is 79.5.
  const std::vector<std::string> expected = {
      "VLCandInk: 1 units base 64.72 ink 65.00..79.50 -> above 14.78 below -0.28",
      "VLCandInk: 1 units base 64.72 ink 69.50..71.00 -> above 6.28 below -4.78",
      "VLCandInk: 1 units base 64.72 ink 69.50..71.00 -> above 6.28 below -4.78",
  };
  auto lines = platform->log.captured();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.back().rfind("VLCandInk: 1 units base 65.66 ", 0), 0u) << lines.back();
  lines.pop_back();
  EXPECT_EQ(lines, expected);

  platform->environment.erase("VLINK_DEBUG");
  platform->log.clear();
  ASSERT_TRUE(VLCandInk("Hg", &font, &above, &below, nullptr, nullptr));
  EXPECT_TRUE(platform->log.captured().empty());
}

}  // namespace
