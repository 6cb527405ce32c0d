// How long a save waits for other saves: one bound for the whole call, whatever it waits for,
// and turns that processes saving back to back share. The bound is shortened here
// (lib::set_folder_lock_wait_for_testing), so the saves are called inside the library.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lib_save.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::path(testing::TempDir()) / "vorlen_wait_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Sets the bound for one test and puts the default back after it.
struct Bound {
  explicit Bound(milliseconds wait) { lib::set_folder_lock_wait_for_testing(wait); }
  ~Bound() { lib::set_folder_lock_wait_for_testing(lib::kFolderLockWait); }
};

// A second save of the process, started while the first waits for a lock another process holds,
// gives up when its own bound is up, not after the first's wait and then a whole one of its own.
TEST(SaveWait, EveryWaitOfOneCallCountsAgainstOneBound) {
  const milliseconds bound{400};
  const Bound shortened(bound);
  TempFolder folder;
  ASSERT_EQ(lib::save_user_text("{}", folder.path.string()), lib::kSaveWritten);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open((folder.path / "userdata.json.lock").c_str(), O_RDWR);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "h", 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  std::thread first([&] {
    EXPECT_EQ(lib::save_user_text(R"({"version":1})", folder.path.string()), lib::kSaveFailed);
  });
  std::this_thread::sleep_for(milliseconds(50));  // the first is waiting by now
  const auto start = steady_clock::now();
  EXPECT_EQ(lib::save_user_text(R"({"version":1})", folder.path.string()), lib::kSaveFailed);
  const auto waited = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
  first.join();
  ::kill(holder, SIGKILL);
  ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_LT(waited, bound * 3 / 2) << "the second save waited for the first, then on its own";
}

// Another process saving back to back lets go of the lock only while it learns the next word.
// A waiting save takes the lock in such a gap: here the other process lets go 40 ms after the
// save began to wait, for 10 ms, then holds the lock for good. A waiter that backed off to 50 ms
// between its tries (31 ms after it began, then 63 ms) missed the gap and gave up.
TEST(SaveWait, AWaitingSaveTakesTheGapOfAProcessSavingBackToBack) {
  const Bound shortened(milliseconds(500));
  TempFolder folder;
  ASSERT_EQ(lib::save_user_text("{}", folder.path.string()), lib::kSaveWritten);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    const int fd = ::open((folder.path / "userdata.json.lock").c_str(), O_RDWR);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "h", 1) != 1) ::_exit(1);
    std::this_thread::sleep_for(milliseconds(40));
    ::flock(fd, LOCK_UN);
    std::this_thread::sleep_for(milliseconds(10));
    ::flock(fd, LOCK_EX);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(lib::save_user_text(R"({"version":1})", folder.path.string()), lib::kSaveWritten);
  ::kill(other, SIGKILL);
  ASSERT_EQ(::waitpid(other, nullptr, 0), other);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
