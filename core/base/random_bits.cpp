/*
 * Draws 64 bits from std::random_device and, if the device throws, mixes the process id, the
 * steady clock and a shared counter instead.
 */
#include "random_bits.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <random>

namespace random_bits {

std::uint64_t draw() {
  try {
    std::random_device random;
    return std::uint64_t{random()} << 32 | random();
  } catch (const std::exception&) {
    // Each fallback call advances this counter atomically, so two calls in one process at the same
    // clock tick still give different inputs.
    static std::atomic<std::uint64_t> drawn{0};
    std::uint64_t x =
        static_cast<std::uint64_t>(::getpid()) << 32 ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        drawn.fetch_add(0x9e3779b97f4a7c15ULL);
    // splitmix64's finaliser, so that near inputs give unrelated numbers.
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  }
}

}  // namespace random_bits
