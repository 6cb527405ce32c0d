// The single front-end state record.
#include "front_state.h"

namespace {
// Held through a pointer so that reset_front_state can swap in a fresh record.
std::unique_ptr<FrontState>& state() {
  static std::unique_ptr<FrontState> s = std::make_unique<FrontState>();
  return s;
}
}  // namespace

FrontState& front_state() {
  return *state();
}

// References taken from earlier front_state calls dangle once this runs.
void reset_front_state() {
  state() = std::make_unique<FrontState>();
}
