// The system log: one line per message to standard error, and a capture that tests read.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct SystemLog {
  bool to_stderr = true;
  bool capture = false;

  void write(std::string_view message);
  std::vector<std::string> captured() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace plat
