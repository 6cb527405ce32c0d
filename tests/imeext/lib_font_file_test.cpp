// The annotation font's version through the C interface, read once from a font file. Its own
// executable, so that no other test makes the first call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/font_fixture.h"
#include "vorlen_ime.h"

namespace {

using namespace font_fixture;

TEST(FontVersion, ReadsTheFirstPathOnly) {
  const auto path = std::filesystem::path(testing::TempDir()) /
                    ("vorlen_font_" + std::to_string(::getpid()) + ".ttf");
  std::ofstream(path, std::ios::binary) << font(name_table({
      {3, 1, utf16be(u"Selmaru Kai")},
      {3, 5, utf16be(u" Version 1.002 ")},
      {3, 6, utf16be(u"Selmaru-Kai")},
  }));
  const char* version = vorlen_ime_font_version(path.c_str());
  std::filesystem::remove(path);
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version, "Version 1.002");
  // Later calls answer the first call's text, whatever they pass.
  EXPECT_EQ(vorlen_ime_font_version(nullptr), version);
  EXPECT_EQ(vorlen_ime_font_version("/nonexistent.ttf"), version);
}

}  // namespace
