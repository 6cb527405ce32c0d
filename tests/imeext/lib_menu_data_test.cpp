// The reading menus through the C interface over the shipped coredata/: the glyphs the shipped
// character index gives the menu of 行, and phrase readings and sandhi from the shipped phrases.
// Skips when coredata/ is absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "vorlen_ime.h"

namespace {

// One handle for the whole program: creating the real engine takes about a second.
ImeHandle* shipped_handle() {
  using Owned = std::unique_ptr<ImeHandle, decltype(&vorlen_ime_free)>;
  static const Owned handle = []() -> Owned {
    const std::string dir = VORLEN_COREDATA_DIR;
    if (!std::filesystem::exists(dir + "/index.json")) return {nullptr, vorlen_ime_free};
    return {vorlen_ime_create((dir + "/index.json").c_str(), (dir + "/phrases.json").c_str(),
                              (dir + "/words.json").c_str(), (dir + "/wubi86_min.json").c_str(),
                              nullptr),
            vorlen_ime_free};
  }();
  return handle.get();
}

TEST(MenuData, ReadingsOfXing) {
  ImeHandle* h = shipped_handle();
  if (h == nullptr) GTEST_SKIP() << "no coredata/";
  EXPECT_STREQ(vorlen_ime_menu_readings(h, 0x884C),
               "xi2ng\txíng\t行\t1\t34892\n"
               "ha2ng\tháng\t\uE660\t0\t34892\n"
               "he2ng\théng\t\uE661\t0\t34892\n"
               "ha4ng\thàng\t\uE662\t0\t34892");
}

TEST(MenuData, PhrasesAndSandhi) {
  ImeHandle* h = shipped_handle();
  if (h == nullptr) GTEST_SKIP() << "no coredata/";
  vorlen_ime_set_correct_for_session(h, 0);  // the menus do not depend on it
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"银行行长", "银\uE660\uE660\uE72A"},
      {"一天不是", "\uE001天\uE00B是"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(vorlen_ime_menu_auto_correct(h, c.text), c.want) << c.text;
  }
  EXPECT_STREQ(vorlen_ime_menu_fix(h, "行长", 0x884C, 0, "xi2ng"), "行\uE72A");
}

}  // namespace
