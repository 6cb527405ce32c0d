// Candidate rows in the annotation font of coredata/: the character body under each reading
// sits in the middle of its row with the reading inside the row, and the calibration probe
// finds the glyphs where the rows put them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "VLCalibration.h"
#include "VorlenCandWindow.h"
#include "front_state.h"
#include "platform.h"

namespace {

// Lines of a row in the window's image (scale 2, from the top) that hold a pixel of the text,
// from the text's column to the right end of the row.
std::vector<bool> text_lines(const plat::Image& image, int top, int height) {
  std::vector<bool> ink(std::size_t(height), false);
  for (int y = 0; y < height; ++y)
    for (int x = 68; x < image.width - 16 && !ink[std::size_t(y)]; ++x)
      for (int c = 0; c < 3; ++c)
        ink[std::size_t(y)] = ink[std::size_t(y)] ||
                              image.bytes[(std::size_t(top + y) * image.width + x) * 4 + c] < 200;
  return ink;
}

TEST(AnnotatedRows, CentreTheBodyUnderTheReading) {
  reset_front_state();
  auto& p = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  p.screens = {{plat::Rect{{0, 0}, {1440, 900}}, plat::Rect{{0, 0}, {1440, 875}}, 1, 1}};
  const auto file =
      std::filesystem::path(VORLEN_COREDATA_DIR) / "Selmaru-Pinyin-Kai-Simplified.ttf";
  if (!std::filesystem::exists(file) || !plat::register_font_file(file))
    GTEST_SKIP() << "no annotation font in coredata/";
  const plat::Font face = VLCandFace();
  ASSERT_EQ(face.postscript_name, kAnnotationFontName);

  // 银行 yín háng, 行 háng at its private-use code, 书 shū.
  const std::vector<std::string> page = {"银行", "\uE660", "书"};
  auto& cand = *VorlenCandWindow::sharedPanel();
  cand.showRows(page, {}, 0, plat::Rect{{100, 500}, {1, 20}});
  const double row_height = cand.rows().front()->frame.size.height;
  const plat::Image image = cand.window()->render(2);
  for (std::size_t i = 0; i < page.size(); ++i) {
    const int top = int(2 * (5 + i * row_height));
    const auto ink = text_lines(image, top, int(2 * row_height));
    int first = -1, last = -1, body = -1, widest_gap = 0;
    for (int y = 0; y < int(ink.size()); ++y) {
      if (!ink[std::size_t(y)]) continue;
      if (first >= 0 && y - last - 1 > widest_gap) widest_gap = y - last - 1, body = y;
      if (first < 0) first = y;
      last = y;
    }
    ASSERT_GE(first, 2) << page[i];  // the reading keeps a point from the row's top
    ASSERT_GE(widest_gap, 2) << page[i] << ": no gap under the reading";
    EXPECT_NEAR((body + last + 1) / 4.0, row_height / 2, 1) << page[i];
  }

  p.main.advance(0.08);
  // Kept only by a probe that succeeded.
  EXPECT_TRUE(front_state().probed_keys.contains(
      plat::format("%@|%.1f", face.postscript_name, row_height)));
  EXPECT_LE(std::fabs(VLCalibrationBias(kAnnotationFontName, row_height)), 1);
  reset_front_state();
}

}  // namespace
