// The reading-menu functions through the C interface over a tiny data set: the reading lines,
// fixing and auto-correcting a text, NULL arguments, and a text passed back from the menu slot.
#include <gtest/gtest.h>

#include <string>

#include "imeext/handle_fixture.h"
#include "vorlen_ime.h"

namespace {

using handle_fixture::DataSet;
using handle_fixture::Handle;
using handle_fixture::write_file;

constexpr uint32_t kXing = 0x884C;  // 行

// 行 reads xíng, háng with glyph U+E004 (57348) and xìng with a glyph code that names no glyph.
struct MenuDataSet : DataSet {
  MenuDataSet() {
    write_file(index, R"({"chars":[)"
                      R"({"c":34892,"d":"xi2ng","o":[["ha2ng",57348],["xi4ng","x"]]},)"
                      R"({"c":38134,"d":"yi2n","o":[]}]})");
    write_file(phrases, R"({"银行":["yi2n","ha2ng"]})");
  }
};

class Menu : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(h.h, nullptr); }

  MenuDataSet set;
  Handle h{set.create()};
};

TEST_F(Menu, ReadingLines) {
  EXPECT_STREQ(vorlen_ime_menu_readings(h, kXing),
               "xi2ng\txíng\t行\t1\t34892\n"
               "ha2ng\tháng\t\uE004\t0\t34892\n"
               "xi4ng\txìng\t行\t0\t34892");
  EXPECT_STREQ(vorlen_ime_menu_readings(h, 38134), "yi2n\tyín\t银\t1\t38134");
  for (const uint32_t unknown : {0u, 0x4F60u, 0xE004u, 0xFFFFFFFFu}) {
    const char* lines = vorlen_ime_menu_readings(h, unknown);
    ASSERT_NE(lines, nullptr) << unknown;
    EXPECT_STREQ(lines, "") << unknown;
  }
}

TEST_F(Menu, FixAndAutoCorrectWhateverTheAnnotationSwitch) {
  for (const uint8_t annotation : {1, 0}) {
    vorlen_ime_set_correct_for_session(h, annotation);
    const std::string on = annotation ? "on" : "off";
    EXPECT_STREQ(vorlen_ime_menu_fix(h, "行行", kXing, 1, "ha2ng"), "行\uE004") << on;
    EXPECT_STREQ(vorlen_ime_menu_fix(h, "\uE004行", kXing, 1, "ha2ng"), "行\uE004") << on;
    EXPECT_STREQ(vorlen_ime_menu_fix(h, "银行\xFF", kXing, 0, "xi2ng"), "银行\uFFFD") << on;
    EXPECT_STREQ(vorlen_ime_menu_auto_correct(h, "银行 \uE004"), "银\uE004 行") << on;
  }
}

TEST_F(Menu, NullArgumentsLeaveTheSlotAlone) {
  const char* fixed = vorlen_ime_menu_fix(h, "行", kXing, 0, "ha2ng");
  EXPECT_STREQ(fixed, "\uE004");
  EXPECT_STREQ(vorlen_ime_menu_fix(h, nullptr, kXing, 0, "ha2ng"), "");
  EXPECT_STREQ(vorlen_ime_menu_fix(h, "行", kXing, 0, nullptr), "");
  EXPECT_STREQ(vorlen_ime_menu_auto_correct(h, nullptr), "");
  EXPECT_STREQ(fixed, "\uE004") << "the earlier answer stays valid";

  EXPECT_STREQ(vorlen_ime_menu_readings(nullptr, kXing), "");
  EXPECT_STREQ(vorlen_ime_menu_fix(nullptr, "行", kXing, 0, "ha2ng"), "");
  EXPECT_STREQ(vorlen_ime_menu_auto_correct(nullptr, "行"), "");
}

TEST_F(Menu, TakesTheMenuSlotsOwnText) {
  // The strip works on the text it got back: fixing it again, then auto-correcting it.
  const char* fixed = vorlen_ime_menu_fix(h, "银行行", kXing, 1, "xi2ng");
  EXPECT_STREQ(fixed, "银\uE004行");
  const char* again = vorlen_ime_menu_fix(h, fixed, kXing, 0, "xi2ng");
  EXPECT_STREQ(again, "银行行");
  EXPECT_STREQ(vorlen_ime_menu_auto_correct(h, again), "银\uE004行");
}

}  // namespace
