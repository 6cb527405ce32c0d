// Process-wide platform services: the local calendar day and the environment variables.
#include "platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

// A real platform reads the process's environment; a virtual one starts empty, so that a
// developer's own settings never change what a test sees.
TEST(Environment, RealPlatformsReadTheProcessEnvironment) {
  ::setenv("VORLEN_PLATFORM_TEST", "a=b", 1);
  auto& real = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Real));
  EXPECT_EQ(real.environment["VORLEN_PLATFORM_TEST"], "a=b");
  auto& virt = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  EXPECT_TRUE(virt.environment.empty());
  ::unsetenv("VORLEN_PLATFORM_TEST");
}

}  // namespace
