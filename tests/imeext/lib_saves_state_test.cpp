// The state-machine test of the saves, over fixed sequences: handles on one folder doing what
// sessions do, in every order, against the reference model of what the user did. Many more
// sequences run in `bench_saves_state` (bench/saves_state_run.cpp).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "imeext/saves_state_machine.h"

namespace {

constexpr std::uint64_t kSequences = 40;

TEST(SavesStateMachine, FixedSequencesKeepWhatTheUserDid) {
  handle_fixture::DataSet set;
  std::map<std::string, std::size_t> counts;
  for (std::uint64_t seed = 1; seed <= kSequences; ++seed) {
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
        "fresh starts over an unreadable file", "older copies put back", "sync conflicts"}) {
    EXPECT_GT(counts[kind], 0u) << kind;
  }
}

}  // namespace
