// The font version is read once per process: a first call without a path answers NULL for good.
// Its own executable, so that no other test makes the first call.
#include <gtest/gtest.h>

#include "vorlen_ime.h"

namespace {

TEST(FontVersion, FirstCallWithoutPathKeepsNull) {
  EXPECT_EQ(vorlen_ime_font_version(nullptr), nullptr);
  EXPECT_EQ(vorlen_ime_font_version(VORLEN_COREDATA_DIR "/Selmaru-Pinyin-Kai-Simplified.ttf"),
            nullptr);
}

}  // namespace
