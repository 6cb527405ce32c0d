// The annotation font's version when its path names a folder: a file that cannot be read, so
// the documented NULL, not an error that ends the process. Its own executable, so that this is
// the first call.
#include <gtest/gtest.h>

#include "vorlen_ime.h"

namespace {

TEST(FontVersion, AFolderIsAFileThatCannotBeRead) {
  EXPECT_EQ(vorlen_ime_font_version(testing::TempDir().c_str()), nullptr);
  EXPECT_EQ(vorlen_ime_font_version(nullptr), nullptr);
}

}  // namespace
