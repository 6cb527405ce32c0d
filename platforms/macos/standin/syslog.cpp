// System log writing and capture.
#include "syslog.h"

#include <cstdio>

namespace plat {

void SystemLog::write(std::string_view message) {
  std::lock_guard lock(mutex_);
  // Capturing and printing under one lock keeps lines from several threads in the same order in
  // both places.
  if (capture) lines_.emplace_back(message);
  // `%.*s` takes an explicit length, because a `string_view` need not end in a null character.
  if (to_stderr) std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}

std::vector<std::string> SystemLog::captured() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

void SystemLog::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace plat
