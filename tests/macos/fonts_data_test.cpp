// The annotation font of coredata/: registered for the process it is found by its PostScript
// name, and its glyphs draw a reading above each character.
#include "fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

TEST(AnnotationFont, RegistersAndDrawsByItsName) {
  const std::filesystem::path file =
      std::filesystem::path(VORLEN_COREDATA_DIR) / "Selmaru-Pinyin-Kai-Simplified.ttf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no annotation font in coredata/";
  ASSERT_TRUE(plat::register_font_file(file));
  auto font = plat::font_named("Selmaru-Pinyin-Kai-Simplified", 20);
  ASSERT_TRUE(font);
  EXPECT_GT(plat::text_size("银行", *font).width, 30);

  // The reading stands above the character with empty pixel lines between them, which
  // is what the candidate rows find the character body by.
  plat::Image image(100, 100);
  {
    plat::Graphics g(image, 2);
    plat::draw_text(g, "银", plat::TextStyle{.font = *font}, plat::Point{5, 5});
  }
  auto [first, last] = image.ink_rows(12);
  ASSERT_GE(first, 0);
  int longest_gap = 0, gap = 0;
  for (int y = first; y <= last; ++y) {
    bool ink = false;
    for (int x = 0; x < image.width && !ink; ++x) ink = image.alpha(x, y) > 12;
    gap = ink ? 0 : gap + 1;
    longest_gap = std::max(longest_gap, gap);
  }
  EXPECT_GE(longest_gap, 2);
}

}  // namespace
