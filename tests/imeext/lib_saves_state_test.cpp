// The state-machine test of the saves, over fixed sequences: handles on one folder doing what
// sessions do, in every order, against the reference model of what the user did. Many more
// sequences run in `bench_saves_state` (bench/saves_state_run.cpp).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "imeext/saves_state_machine.h"

namespace {

// Seeds 1 to 40, and two whose handles each clear the lexicon before one of them types a cleared
// word again, which seeds 1 to 40 do not reach.
std::vector<std::uint64_t> fixed_seeds() {
  std::vector<std::uint64_t> seeds;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) seeds.push_back(seed);
  seeds.insert(seeds.end(), {100, 105});
  return seeds;
}

TEST(SavesStateMachine, FixedSequencesKeepWhatTheUserDid) {
  handle_fixture::DataSet set;
  std::map<std::string, std::size_t> counts;
  for (const std::uint64_t seed : fixed_seeds()) {
    saves_state::Options options;
    options.seed = seed;
    const saves_state::Outcome outcome = saves_state::run(set, options);
    for (const auto& [kind, count] : outcome.counts) counts[kind] += count;
    if (outcome.faults.empty()) continue;
    std::string report;
    for (const std::string& fault : outcome.faults) report += fault + "\n";
    report += "actions:\n";
    for (const std::string& line : outcome.trace) report += "  " + line + "\n";
    ADD_FAILURE() << report;
  }
  // The sequences reach what they are for.
  for (const char* kind :
       {"saves written", "saves refused under a held lock", "earlier version writes",
        "fresh starts over an unreadable file", "older copies put back", "sync conflicts",
        "learned again after removals in two handles"}) {
    EXPECT_GT(counts[kind], 0u) << kind;
  }
}

}  // namespace
