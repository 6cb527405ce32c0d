// The annotation font shipped in coredata/: its naming table must give all three names, with
// the PostScript name that the front end registers the font under.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "fontinfo.h"

namespace {

TEST(FontInfoData, AnnotationFontHasItsNames) {
  const std::string path = VORLEN_COREDATA_DIR "/Selmaru-Pinyin-Kai-Simplified.ttf";
  std::ifstream in(path, std::ios::binary);
  if (!in) GTEST_SKIP() << path << " is absent";
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto info = fontinfo::read_font_info(bytes);
  ASSERT_TRUE(info) << path;
  EXPECT_FALSE(info->family_name.empty());
  EXPECT_FALSE(info->version_string.empty());
  EXPECT_EQ(info->version_string.find('\0'), std::string::npos);
  EXPECT_EQ(info->postscript_name, "Selmaru-Pinyin-Kai-Simplified");
}

}  // namespace
