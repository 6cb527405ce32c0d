/*
 * Tests the version helpers: comparing dotted version numbers, taking the published version from a
 * response body, and the built-in engine version.
 */
#include "version.h"

#include <gtest/gtest.h>

namespace {

TEST(Version, IsNewerComparesNumbersByPosition) {
  struct Case {
    const char* a;
    const char* b;
    bool newer;
  };
  // Parts compare as numbers by position, and a missing part counts as zero. A part that is not a
  // number or exceeds 32 bits makes the result false, while blanks and a plus sign are accepted.
  const Case cases[] = {
      {"0.10.0", "0.9.78", true},     {"1.2", "1.2.0", false}, {"1.2.1", "1.2", true},
      {"1.x", "1.0", false},          {"2b", "1", false},      {" 2 . +1", "2.0", true},
      {"1.4294967296", "1.0", false}, {"", "0", false},        {"0.9.78", "0.10.0", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(version::is_newer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(Version, PublishedVersionTakesTheLastMarker) {
  struct Case {
    const char* body;
    std::optional<std::string> want;
  };
  // The last "version":" marker written without a space wins, and its text is returned raw,
  // escapes included.
  const Case cases[] = {
      {R"({"version":"1.0","x":{"version":"1.2.3"}})", "1.2.3"},
      {R"({"version":""})", ""},
      {R"({"version": "1.0"})", std::nullopt},
      {R"({"version":"1.0)", std::nullopt},
      {R"({"ver":"1"})", std::nullopt},
      {R"({"version":" 1\u0030"})", " 1\\u0030"},
  };
  for (const auto& c : cases) EXPECT_EQ(version::published_version(c.body), c.want) << c.body;
}

TEST(Version, EngineVersionIsTheBuildConstant) {
  EXPECT_EQ(version::ime_version(), VORLEN_VERSION);
  EXPECT_FALSE(version::ime_version().empty());
}

}  // namespace
