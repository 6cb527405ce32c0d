// Ink measurement in the annotation font of coredata/: the character body is found under the
// reading that each glyph draws above it, and a repeated measurement comes from the cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "VLInk.h"
#include "front_state.h"
#include "platform.h"

namespace {

// The annotation font at 20 pt, registered once for the program; none without coredata/.
const std::optional<plat::Font>& annotation_font() {
  static const std::optional<plat::Font> font = [] {
    const auto file =
        std::filesystem::path(VORLEN_COREDATA_DIR) / "Selmaru-Pinyin-Kai-Simplified.ttf";
    if (!std::filesystem::exists(file) || !plat::register_font_file(file))
      return std::optional<plat::Font>();
    return plat::font_named("Selmaru-Pinyin-Kai-Simplified", 20);
  }();
  return font;
}

TEST(AnnotationInk, FindsTheBodyUnderTheReading) {
  reset_front_state();
  auto& p = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  const auto& font = annotation_font();
  if (!font) GTEST_SKIP() << "no annotation font in coredata/";
  p.environment["VLINK_DEBUG"] = "1";
  // 银 yín and 行 háng at its private-use code: the reading stands above the character with
  // empty pixel lines between them, so the body begins well below the top of the ink.
  for (const char* text : {"银", "\uE660", "银行"}) {
    double m[4] = {};
    ASSERT_TRUE(VLCandInk(text, &*font, &m[0], &m[1], &m[2], &m[3])) << text;
    EXPECT_GT(m[0], 0) << text;
    EXPECT_LE(m[2], m[0] - 4) << text;  // a reading of at least 4 points above the body
    EXPECT_GT(m[2], m[0] / 2) << text;
    EXPECT_GE(m[1], 0) << text;
    EXPECT_EQ(m[3], m[1]) << text;
    double again[4] = {};
    ASSERT_TRUE(VLCandInk(text, &*font, &again[0], &again[1], &again[2], &again[3])) << text;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(again[i], m[i]) << text << " " << i;
  }
  EXPECT_EQ(p.log.captured().size(), 3u);  // the repeats were cache hits

  // 中 zhōng: its reading nearly touches the top stroke, with a single empty line between:
  // the body then takes 0.822 of the point size.
  double above = 0, below = 0, body_top = 0;
  ASSERT_TRUE(VLCandInk("中", &*font, &above, &below, &body_top, nullptr));
  EXPECT_GT(above, 0.8219921875 * 20);
  EXPECT_EQ(body_top, 0.8219921875 * 20);
  reset_front_state();
}

}  // namespace
