// The annotation font's version through the C interface, read once from the real font file.
// Its own executable, so that no other test makes the first call.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "vorlen_ime.h"

namespace {

TEST(FontVersion, ReadsTheRealFontOnce) {
  const std::string path = VORLEN_COREDATA_DIR "/Selmaru-Pinyin-Kai-Simplified.ttf";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent";
  const char* version = vorlen_ime_font_version(path.c_str());
  ASSERT_NE(version, nullptr);
  EXPECT_STRNE(version, "");
  // Later calls answer the first call's text, whatever they pass.
  EXPECT_EQ(vorlen_ime_font_version(nullptr), version);
  EXPECT_EQ(vorlen_ime_font_version("/nonexistent.ttf"), version);
}

}  // namespace
