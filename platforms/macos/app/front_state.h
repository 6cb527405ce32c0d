// The front end's process-wide state in one record, so that tests start every case from a
// fresh one (`reset_front_state`) instead of inheriting what an earlier case left behind.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform.h"

struct FrontState {
  // Process entry: the input-method server, kept for the life of the process.
  std::unique_ptr<plat::Server> server;

  // Trace log: the path, settled once on the first line (none: tracing is off), and the lock
  // that makes each line's size check, cut and append one critical section.
  plat::Once trace_setup;
  std::optional<std::filesystem::path> trace_path;
  std::mutex trace_mutex;
};

FrontState& front_state();
void reset_front_state();
