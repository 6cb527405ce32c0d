// The interactive terminal host quit by a signal, on a pseudo-terminal over the tiny data set: a
// save that failed while it ran (another process held the lock) is tried once more, as at any
// quit, so that closing the terminal or killing the host keeps the word it learned.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host_on_terminal.h"
#include "imeext/handle_fixture.h"

namespace {

namespace fs = std::filesystem;
using host_on_terminal::HostOnTerminal;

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
