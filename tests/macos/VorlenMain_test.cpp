// The process entry: its three system-log texts and exit statuses.
#include "VorlenMain.h"

#include <gtest/gtest.h>

#include "front_state.h"
#include "platform.h"

namespace {

// Each case installs a fresh virtual platform with its own Info.plist entries. A missing or empty
// connection name or bundle identifier gives status 1 with one shared message, and a refusing
// server gives status 1 with its own. Only status 0 leaves a server in the front state.
TEST(VorlenMain, StartsTheServerOnlyWithACompleteBundle) {
  const std::string missing =
      "Vorlen: Info.plist missing InputMethodConnectionName/bundle id (running outside the "
      ".inputmethod bundle?)";
  struct Case {
    const char* name;
    std::map<std::string, std::string> info;
    bool refuse;
    int want_status;
    std::string want_log;
  } cases[] = {
      {"up",
       {{"InputMethodConnectionName", "Vorlen_1_Connection"}, {"CFBundleIdentifier", "a.b"}},
       false,
       0,
       "Vorlen: IMKServer up, connection=Vorlen_1_Connection"},
      {"server refused",
       {{"InputMethodConnectionName", "C"}, {"CFBundleIdentifier", "a.b"}},
       true,
       1,
       "Vorlen: IMKServer init failed (connection=C id=a.b)"},
      {"empty connection name",
       {{"InputMethodConnectionName", ""}, {"CFBundleIdentifier", "a.b"}},
       false,
       1,
       missing},
      {"no connection name", {{"CFBundleIdentifier", "a.b"}}, false, 1, missing},
      {"empty bundle id",
       {{"InputMethodConnectionName", "C"}, {"CFBundleIdentifier", ""}},
       false,
       1,
       missing},
      {"no bundle id", {{"InputMethodConnectionName", "C"}}, false, 1, missing},
  };
  for (const auto& c : cases) {
    reset_front_state();
    auto& p = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
    p.bundle.info = c.info;
    p.refuse_servers = c.refuse;
    // The argument vector is built from a writable array and ends with a null entry, like the one
    // main receives.
    char arg0[] = "Vorlen";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(VorlenMain(1, argv), c.want_status) << c.name;
    EXPECT_EQ(p.log.captured(), std::vector<std::string>{c.want_log}) << c.name;
    EXPECT_EQ(front_state().server != nullptr, c.want_status == 0) << c.name;
  }
  // Resetting after the loop keeps the last case's server out of later tests.
  reset_front_state();
}

// The front end's real Info.plist must start the server, and the server takes its bundle
// identifier from that plist.
TEST(VorlenMain, RunsWithTheFrontEndsOwnInfoPlist) {
  reset_front_state();
  auto& p = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  auto info = plat::read_info_plist(VORLEN_APP_INFO_PLIST);
  ASSERT_TRUE(info) << info.error();
  p.bundle.info = *info;
  char arg0[] = "Vorlen";
  char* argv[] = {arg0, nullptr};
  EXPECT_EQ(VorlenMain(1, argv), 0);
  ASSERT_TRUE(front_state().server);
  EXPECT_EQ(front_state().server->bundle_id, *p.bundle.identifier());
  reset_front_state();
}

TEST(VorlenMain, TheVersionServiceLivesUnderItsOwnPathOnBothHosts) {
  auto info = plat::read_info_plist(VORLEN_APP_INFO_PLIST);
  ASSERT_TRUE(info) << info.error();
  // Both the main and the fallback service base must use HTTPS and end with the same API path.
  for (const char* key : {"VorlenVersionServiceBase", "VorlenVersionServiceFallbackBase"}) {
    const std::string base = info->at(key);
    EXPECT_TRUE(base.starts_with("https://")) << base;
    EXPECT_TRUE(base.ends_with("/api/vorlen/v1")) << base;
  }
}

}  // namespace
