// Definitions of time() and clock_gettime() that take the place of the C library's in the
// program that links this file; the real clock is read through the next definition.
#include "imeext/shifted_clock.h"

#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<std::int64_t> shift{0};

using ClockGettime = int (*)(clockid_t, timespec*);

ClockGettime real_clock_gettime() {
  static const auto real = reinterpret_cast<ClockGettime>(::dlsym(RTLD_NEXT, "clock_gettime"));
  if (real == nullptr) std::abort();
  return real;
}

bool is_wall_clock(clockid_t clock) {
  return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
}

}  // namespace

namespace shifted_clock {

void set(std::int64_t seconds) {
  shift.store(seconds);
}

}  // namespace shifted_clock

extern "C" {

int clock_gettime(clockid_t clock, timespec* now) noexcept {
  const int result = real_clock_gettime()(clock, now);
  if (result == 0 && is_wall_clock(clock)) now->tv_sec += shift.load();
  return result;
}

time_t time(time_t* out) noexcept {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (out != nullptr) *out = now.tv_sec;
  return now.tv_sec;
}

}  // extern "C"
