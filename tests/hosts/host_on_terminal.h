// The terminal host run interactively on a pseudo-terminal whose controlling side the test
// holds: what the test writes there is typed, and what the host draws is read back.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace host_on_terminal {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The host over the dictionary in `data_dir` with its XDG data folder at `data_home`.
struct HostOnTerminal {
  pid_t pid = -1;
  int terminal = -1;  // the controlling side: what is written here is typed
  std::string output;

  HostOnTerminal(const fs::path& data_dir, const fs::path& data_home) {
    terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return;
    const std::string side = ::ptsname(terminal);
    pid = ::fork();
    if (pid != 0) return;
    // A session of its own with the pseudo-terminal as its terminal: closing the controlling side
    // hangs it up, and the kernel sends SIGHUP, as when a terminal window is closed.
    ::setsid();
    const int fd = ::open(side.c_str(), O_RDWR);
    if (fd < 0) ::_exit(126);
    for (const int to : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(fd, to);
    ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    ::execl(VORLEN_TERM_PATH, VORLEN_TERM_PATH, "--data", data_dir.c_str(), nullptr);
    ::_exit(127);
  }
  ~HostOnTerminal() {
    if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (terminal >= 0) ::close(terminal);
  }

  // Reads what the host writes until `text` shows (true), or until the host is gone or
  // `seconds` passed (false). An empty text reads until the host is gone.
  bool read_until(const std::string& text, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (text.empty() || output.find(text) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd fd{terminal, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(terminal, buffer, sizeof buffer);
      if (got <= 0) return text.empty();  // EIO: the host's side is closed
      output.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

  void type(const std::string& keys) const {
    ASSERT_EQ(::write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // The host's wait status once it ended within `seconds`; -1 when it did not.
  int wait_for_end(int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (int status = 0; Clock::now() < deadline;) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
};

}  // namespace host_on_terminal
