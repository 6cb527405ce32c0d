// Process-wide platform services: the local calendar day.
#include "platform.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalDay, FollowsTheConfiguredTimeZone) {
  auto& p = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  const double t = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
  struct Case {
    long offset;
    const char* want;
  } cases[] = {{0, "2023-11-14"}, {8 * 3600, "2023-11-15"}, {-23 * 3600, "2023-11-13"}};
  for (const auto& c : cases) {
    p.utc_offset = c.offset;
    EXPECT_EQ(plat::local_day_text(t), c.want) << c.offset;
  }
}

}  // namespace
