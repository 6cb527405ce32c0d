// The state-machine run of the saves: two or three handles on one user folder, each driven
// through the C interface by a random sequence of what sessions do (learn and commit words,
// unlearn one, clear, replace or import the lexicon, change a setting, activate, save merged, as
// a snapshot or whole, save while another holds the folder's lock, start over a file that does
// not read, write a whole record as an earlier version does, save on another machine whose copy
// of the file a sync then lets win), each with a wall clock of its own, while older copies of
// the file are put back as a restored backup puts them. Beside it runs the reference model of what
// the user did (saves_model.h); after every save and at the end the file must read and hold what
// the model asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "imeext/handle_fixture.h"

namespace saves_state {

struct Options {
  std::uint64_t seed = 1;
  std::size_t steps = 80;
};

struct Outcome {
  // What went wrong, one line each, with the step and the action.
  std::vector<std::string> faults;
  // Saves by result, and what the model asked of the file at the end.
  std::map<std::string, std::size_t> counts;
  // One line per action, for reading a fault.
  std::vector<std::string> trace;
};

// One sequence over the dictionary of `set`, in a user folder of its own under it.
Outcome run(const handle_fixture::DataSet& set, const Options& options);

}  // namespace saves_state
