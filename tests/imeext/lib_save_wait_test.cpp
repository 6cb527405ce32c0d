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
#include <functional>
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

// Another process holding the lock file of `folder`'s saves: it takes the lock, runs `then`
// with the descriptor (which may let go of the lock and take it again), and holds on until the
// end of the scope.
class OtherProcess {
 public:
  OtherProcess(const fs::path& folder, const std::function<void(int)>& then) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    std::fflush(nullptr);
    _pid = ::fork();
    if (_pid == 0) {
      const int fd = ::open((folder / "userdata.json.lock").c_str(), O_RDWR);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "h", 1) != 1) ::_exit(1);
      then(fd);
      ::pause();
      ::_exit(0);
    }
    char byte = 0;
    _holding = _pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~OtherProcess() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGKILL);
    ::waitpid(_pid, nullptr, 0);
  }
  bool holding() const { return _holding; }

 private:
  pid_t _pid = -1;
  bool _holding = false;
};

// A second save of the process, started while the first waits for a lock another process holds,
// gives up when its own bound is up, not after the first's wait and then a whole one of its own.
TEST(SaveWait, EveryWaitOfOneCallCountsAgainstOneBound) {
  const milliseconds bound{400};
  const Bound shortened(bound);
  TempFolder folder;
  ASSERT_EQ(lib::save_user_text("{}", folder.path.string()), lib::kSaveWritten);
  const OtherProcess holder(folder.path, [](int) {});
  ASSERT_TRUE(holder.holding());

  std::thread first([&] {
    EXPECT_EQ(lib::save_user_text(R"({"version":1})", folder.path.string()), lib::kSaveFailed);
  });
  std::this_thread::sleep_for(milliseconds(50));  // the first is waiting by now
  const auto start = steady_clock::now();
  EXPECT_EQ(lib::save_user_text(R"({"version":1})", folder.path.string()), lib::kSaveFailed);
  const auto waited = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
  first.join();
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
  const OtherProcess other(folder.path, [](int fd) {
    std::this_thread::sleep_for(milliseconds(40));
    ::flock(fd, LOCK_UN);
    std::this_thread::sleep_for(milliseconds(10));
    ::flock(fd, LOCK_EX);
  });
  ASSERT_TRUE(other.holding());
  EXPECT_EQ(lib::save_user_text(R"({"version":1})", folder.path.string()), lib::kSaveWritten);
}

}  // namespace
