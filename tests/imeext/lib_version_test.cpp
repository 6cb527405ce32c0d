// The handle-less text functions through the C interface: the version service reply, version
// comparison, phrase ends, and the scheme rules that need no session.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "vorlen_ime.h"

namespace {

// Each case runs the reply body through vorlen_published_version: the last "version" marker wins,
// a space after the colon finds no marker and gives NULL, and a byte that is not valid UTF-8 comes
// back as U+FFFD.
TEST(PublishedVersion, ReadsTheReplyBody) {
  struct Case {
    const char* name;
    const char* body;
    const char* want;  // nullptr for NULL
  };
  const Case cases[] = {
      {"null body", nullptr, nullptr},
      {"last marker counts", R"({"version":"1.0","x":{"version":"1.2.3"}})", "1.2.3"},
      {"empty version", R"({"version":""})", ""},
      {"space after the colon", R"({"version": "1.0"})", nullptr},
      {"invalid bytes read as U+FFFD", "{\"version\":\"1.\xFF\"}", "1.\uFFFD"},
  };
  for (const auto& c : cases) {
    const char* got = vorlen_published_version(c.body);
    if (c.want == nullptr) {
      EXPECT_EQ(got, nullptr) << c.name;
    } else {
      ASSERT_NE(got, nullptr) << c.name;
      EXPECT_STREQ(got, c.want) << c.name;
    }
  }
}

TEST(PublishedVersion, ResultIsKeptPerThread) {
  const char* mine = vorlen_published_version(R"({"version":"2.0"})");
  // The join makes the other thread's call finish before the check, so an overwritten shared
  // buffer would show as "3.0".
  std::thread([] { vorlen_published_version(R"({"version":"3.0"})"); }).join();
  EXPECT_STREQ(mine, "2.0");
  // A NULL answer leaves the slot alone.
  EXPECT_EQ(vorlen_published_version("no marker"), nullptr);
  EXPECT_STREQ(mine, "2.0");
}

TEST(VersionIsNewer, ComparesAndTreatsNullAsNotNewer) {
  struct Case {
    const char* a;
    const char* b;
    uint8_t want;
  };
  // "0.10.0" over "0.9.78" is newer, which a plain text comparison would not find; "1.2" against
  // "1.2.0" and a malformed "2b" both count as not newer.
  const Case cases[] = {
      {"0.10.0", "0.9.78", 1}, {"1.2", "1.2.0", 0}, {"2b", "1", 0},
      {nullptr, "1", 0},       {"1", nullptr, 0},   {"1.\xFF", "1.0", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vorlen_version_is_newer(c.a, c.b), c.want)
        << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
  }
}

TEST(EndsPhrase, NullIsFalse) {
  EXPECT_EQ(vorlen_ime_ends_phrase(nullptr), 0);
  EXPECT_EQ(vorlen_ime_ends_phrase(""), 0);
  // U+FF0C is the full-width comma, so text ending in it ends a phrase and text ending in a
  // character does not.
  EXPECT_EQ(vorlen_ime_ends_phrase("\u4F60\u597D\uFF0C"), 1);
  EXPECT_EQ(vorlen_ime_ends_phrase("\u4F60\u597D"), 0);
}

// Only mode 0 allows a scheme switch among the values checked.
TEST(Schemes, SwitchOnlyInChineseModeAmongTwo) {
  EXPECT_EQ(vorlen_ime_scheme_allowed(0), 1);
  EXPECT_EQ(vorlen_ime_scheme_allowed(1), 0);
  EXPECT_EQ(vorlen_ime_scheme_allowed(2), 0);
  EXPECT_EQ(vorlen_ime_scheme_count(), 2u);
}

}  // namespace
