// The interactive terminal host quit by a signal, on a pseudo-terminal over the tiny data set: a
// save that failed while it ran (another process held the lock) is tried once more, as at any
// quit, so that closing the terminal or killing the host keeps the word it learned.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "imeext/handle_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The host run interactively on a pseudo-terminal whose controlling side this test holds.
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

TEST(TermQuit, ASignalQuitsTheUsualWaySavingTheWordAFailedSaveCarried) {
  struct Case {
    const char* name;
    int signal_number;
    bool hang_up;      // the terminal is closed, else the signal is sent
    bool lock_let_go;  // the other process lets go of the lock before the signal
  };
  const Case cases[] = {
      {"the terminal closed", SIGHUP, true, true},
      {"SIGTERM", SIGTERM, false, true},
      {"SIGINT, the lock still held", SIGINT, false, false},
  };
  for (const Case& c : cases) {
    handle_fixture::DataSet set;
    const fs::path folder = set.dir / "home" / "vorlen";
    fs::create_directories(folder);
    const fs::path lock_file = folder / "userdata.json.lock";
    const int lock = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    HostOnTerminal host(set.dir, set.dir / "home");
    ASSERT_GT(host.pid, 0) << c.name;
    // Keys typed before raw mode would be flushed with the line the terminal was holding.
    ASSERT_TRUE(host.read_until("\x1b[?1049h", 20)) << c.name << host.output;
    // 你好你, which the tiny dictionary lacks: committing it learns it, and the save waits for
    // the lock and fails.
    host.type("nihaoni ");
    ASSERT_TRUE(host.read_until("could not save the user data in " + folder.string(), 20))
        << c.name << host.output;

    if (c.lock_let_go) ::close(lock);
    if (c.hang_up) {
      ::close(host.terminal);
      host.terminal = -1;
    } else {
      ::kill(host.pid, c.signal_number);
      EXPECT_TRUE(host.read_until("", 20)) << c.name;
    }
    const int status = host.wait_for_end(20);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number)
        << c.name << ": status " << status;
    const std::string file = handle_fixture::read_file(folder / "userdata.json");
    if (c.lock_let_go) {
      EXPECT_TRUE(handle_fixture::holds_learned_word(file, "你好你")) << c.name << ": " << file;
    } else {
      EXPECT_NE(host.output.find("at quitting either: what was learned since the last save is "
                                 "lost"),
                std::string::npos)
          << c.name << host.output;
      ::close(lock);
    }
  }
}

}  // namespace
