// The state-machine run of the saves over many sequences (tests/imeext/saves_state_machine.h):
// the test suite runs a few fixed seeds, this program as many as asked, from a given seed on.
//   bench_saves_state [--minutes M | --sequences N] [--first-seed S] [--steps K]
// Prints every fault with its seed and the actions that led to it, then the totals: sequences,
// saves by result, cases the model left open. Exits 1 when a fault was found.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "imeext/saves_state_machine.h"

int main(int argc, char** argv) {
  saves_state::Options options;
  double minutes = 0;
  std::uint64_t sequences = 1000;
  std::uint64_t first_seed = 1000;
  for (int i = 1; i < argc; ++i) {
    const auto value = [&] { return i + 1 < argc ? argv[++i] : "0"; };
    if (std::strcmp(argv[i], "--minutes") == 0) {
      minutes = std::atof(value());
    } else if (std::strcmp(argv[i], "--sequences") == 0) {
      sequences = std::strtoull(value(), nullptr, 10);
    } else if (std::strcmp(argv[i], "--first-seed") == 0) {
      first_seed = std::strtoull(value(), nullptr, 10);
    } else if (std::strcmp(argv[i], "--steps") == 0) {
      options.steps = std::strtoull(value(), nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: %s [--minutes M | --sequences N] [--first-seed S] [--steps K]\n",
                   argv[0]);
      return 2;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  const auto out_of_time = [&] {
    return minutes > 0 && std::chrono::steady_clock::now() - start >
                              std::chrono::duration<double, std::ratio<60>>(minutes);
  };
  handle_fixture::DataSet set;
  std::map<std::string, std::size_t> counts;
  std::uint64_t run = 0, failed = 0;
  for (std::uint64_t seed = first_seed; minutes > 0 ? !out_of_time() : run < sequences; ++seed) {
    options.seed = seed;
    const saves_state::Outcome outcome = saves_state::run(set, options);
    ++run;
    for (const auto& [kind, count] : outcome.counts) counts[kind] += count;
    if (outcome.faults.empty()) continue;
    ++failed;
    for (const std::string& fault : outcome.faults) std::printf("%s\n", fault.c_str());
    for (const std::string& line : outcome.trace) std::printf("  %s\n", line.c_str());
  }
  std::printf("sequences %llu (seeds %llu to %llu), %llu steps each, with faults %llu, %.1f s\n",
              static_cast<unsigned long long>(run), static_cast<unsigned long long>(first_seed),
              static_cast<unsigned long long>(first_seed + run - 1),
              static_cast<unsigned long long>(options.steps),
              static_cast<unsigned long long>(failed),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  for (const auto& [kind, count] : counts) std::printf("  %s: %zu\n", kind.c_str(), count);
  return failed == 0 ? 0 : 1;
}
