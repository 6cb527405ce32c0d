// A wall clock that a test moves for its whole program: time() and clock_gettime() of the real
// time clocks, as the program and the libraries linked into it call them, give the real time
// plus a shift. It stands in for a host whose clock is wrong, days behind or years ahead; the
// monotonic clocks, which time bounded waits, are left alone.
#pragma once

#include <cstdint>

namespace shifted_clock {

inline constexpr std::int64_t kDay = 24 * 60 * 60;

// From now on the wall clock reads `seconds` later than it is (earlier when negative).
void set(std::int64_t seconds);

}  // namespace shifted_clock
