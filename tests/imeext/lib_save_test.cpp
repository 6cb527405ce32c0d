// The atomic save of userdata.json through the exported function: skipped identical writes,
// folder creation, failures that leave the file alone, the unreadable file kept aside, the lock
// every process's save takes, and a process killed in the middle of saving.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "imeext/unprivileged.h"
#include "vorlen_ime.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSmall = R"({"version":1,"packs":["chengyu"]})";
constexpr const char* kOther = R"({"version":1,"packs":["diming"]})";

// A fresh folder for one test, removed afterwards.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::path(testing::TempDir()) / "vorlen_save_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
  }
  fs::path file() const { return path / "userdata.json"; }
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A valid user data text of `lists` order lists, so that writing it takes a while.
std::string big_user_data(int lists, const std::string& word) {
  std::string text = R"({"version":1,"freq":{)";
  for (int i = 0; i < lists; ++i) {
    if (i > 0) text += ",";
    text += "\"key" + std::to_string(i) + "\":[\"" + word + "\"]";
  }
  return text + "}}";
}

// Every save leaves the lock file that all processes' saves take beside the user data.
const std::set<std::string> kSavedFolder = {"userdata.json", "userdata.json.lock"};

TEST(SaveUserJson, MissingArgumentsDoNothing) {
  TempFolder folder;
  const std::string dir = folder.path.string();
  struct Case {
    const char* name;
    const char* text;
    const char* folder;
  };
  const Case cases[] = {
      {"null text", nullptr, dir.c_str()},
      {"empty text", "", dir.c_str()},
      {"null folder", kSmall, nullptr},
      {"empty folder", kSmall, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(vorlen_ime_save_user_json(c.text, c.folder), 0) << c.name;
  EXPECT_TRUE(names_in(folder.path).empty());
}

TEST(SaveUserJson, CreatesFoldersThenSkipsAnIdenticalWrite) {
  TempFolder folder;
  const fs::path nested = folder.path / "a" / "b";
  ASSERT_EQ(vorlen_ime_save_user_json(kSmall, nested.c_str()), 1);
  EXPECT_EQ(read_file(nested / "userdata.json"), kSmall);

  struct stat before {};
  ASSERT_EQ(::stat((nested / "userdata.json").c_str(), &before), 0);
  EXPECT_EQ(vorlen_ime_save_user_json(kSmall, nested.c_str()), 0);
  struct stat after {};
  ASSERT_EQ(::stat((nested / "userdata.json").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  EXPECT_EQ(vorlen_ime_save_user_json(kOther, nested.c_str()), 1);
  EXPECT_EQ(read_file(nested / "userdata.json"), kOther);
  // No temporary file is left behind.
  EXPECT_EQ(names_in(nested), kSavedFolder);
}

mode_t permissions_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// The folder holding the words is the owner's alone; its missing parents are made as any folder
// is: a first run under sudo that makes ~/.local root's must leave it readable to the user.
TEST(SaveUserJson, MakesTheFolderPrivateAndItsMissingParentsAsAnyFolder) {
  TempFolder folder;
  const mode_t umask_before = ::umask(022);
  struct Case {
    const char* named;
    const char* parent;
  };
  // A trailing slash names the same folder.
  for (const Case& c : {Case{"a/vorlen", "a"}, Case{"b/vorlen/", "b"}}) {
    EXPECT_EQ(vorlen_ime_save_user_json(kSmall, (folder.path / c.named).c_str()), 1) << c.named;
    EXPECT_EQ(permissions_of(folder.path / c.parent), 0755u) << c.named;
    EXPECT_EQ(permissions_of(folder.path / c.parent / "vorlen"), 0700u) << c.named;
  }
  ::umask(umask_before);
}

// The learned words are private: a new file is the owner's alone whatever the umask allows, and
// a replacement keeps the permissions the user gave the file it replaces.
TEST(SaveUserJson, NewFileIsPrivateAndAReplacementKeepsThePermissions) {
  TempFolder folder;
  const mode_t umask_before = ::umask(022);
  EXPECT_EQ(vorlen_ime_save_user_json(kSmall, folder.path.c_str()), 1);
  EXPECT_EQ(permissions_of(folder.file()), 0600u);
  ASSERT_EQ(::chmod(folder.file().c_str(), 0640), 0);
  EXPECT_EQ(vorlen_ime_save_user_json(kOther, folder.path.c_str()), 1);
  EXPECT_EQ(permissions_of(folder.file()), 0640u);
  // An unreadable file kept aside is replaced all the same.
  write_file(folder.file(), "{");
  ASSERT_EQ(::chmod(folder.file().c_str(), 0604), 0);
  EXPECT_EQ(vorlen_ime_save_user_json(kSmall, folder.path.c_str()), 1);
  EXPECT_EQ(permissions_of(folder.file()), 0604u);
  ::umask(umask_before);
}

TEST(SaveUserJson, WritesTheTextAsReadWithInvalidBytesReplaced) {
  TempFolder folder;
  ASSERT_EQ(vorlen_ime_save_user_json("{\"update_available\":\"1\xFF\"}", folder.path.c_str()), 1);
  EXPECT_EQ(read_file(folder.file()), "{\"update_available\":\"1\uFFFD\"}");
}

TEST(SaveUserJson, FailureLeavesTheFileAsItWas) {
  TempFolder folder;
  // A folder path that names a regular file.
  const fs::path not_a_folder = folder.path / "plain";
  write_file(not_a_folder, "x");
  EXPECT_EQ(vorlen_ime_save_user_json(kSmall, not_a_folder.c_str()), -1);

  // A folder in place of userdata.json: the rename fails, the folder and its file stay.
  const fs::path in_the_way = folder.path / "in_the_way";
  fs::create_directories(in_the_way / "userdata.json");
  write_file(in_the_way / "userdata.json" / "keep", "x");
  EXPECT_EQ(vorlen_ime_save_user_json(kSmall, in_the_way.c_str()), -1);
  EXPECT_EQ(read_file(in_the_way / "userdata.json" / "keep"), "x");
  EXPECT_EQ(names_in(in_the_way), kSavedFolder);

  unprivileged::run([] {
    TempFolder read_only;
    write_file(read_only.file(), kSmall);
    fs::permissions(read_only.path, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(vorlen_ime_save_user_json(kOther, read_only.path.c_str()), -1);
    EXPECT_EQ(read_file(read_only.file()), kSmall);
  });
}

TEST(SaveUserJson, KeepsAnUnreadableFileBesideIt) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string old_text;
    const char* kept_as;
  };
  const Case cases[] = {
      {"not JSON", "{\"version\":1,", "userdata.json.unreadable"},
      {"name taken", "[1,2]", "userdata.json.unreadable.1"},
      {"bad UTF-8", "{\"packs\":[\"\xFF\"]}", "userdata.json.unreadable.2"},
      {"newer format", "{\"version\":2}", "userdata.json.unreadable.3"},
  };
  for (const auto& c : cases) {
    write_file(folder.file(), c.old_text);
    EXPECT_EQ(vorlen_ime_save_user_json(kSmall, folder.path.c_str()), 1) << c.name;
    EXPECT_EQ(read_file(folder.path / c.kept_as), c.old_text) << c.name;
    EXPECT_EQ(read_file(folder.file()), kSmall) << c.name;
  }
  // The kept files are never overwritten, and readable user data is simply replaced.
  EXPECT_EQ(read_file(folder.path / "userdata.json.unreadable"), "{\"version\":1,");
  EXPECT_EQ(vorlen_ime_save_user_json(kOther, folder.path.c_str()), 1);
  EXPECT_EQ(names_in(folder.path).size(), 6u);
}

// A file its owner may not read is kept aside; its replacement keeps the mode it had but with the
// owner's read and write, so the next start reads it and the next save keeps nothing aside.
TEST(SaveUserJson, KeepsAFileThatCannotBeOpened) {
  unprivileged::run([] {
    for (const mode_t mode : {0000, 0200, 0044}) {
      TempFolder folder;
      write_file(folder.file(), kOther);
      ASSERT_EQ(::chmod(folder.file().c_str(), mode), 0);
      EXPECT_EQ(vorlen_ime_save_user_json(kSmall, folder.path.c_str()), 1) << mode;
      fs::permissions(folder.path / "userdata.json.unreadable", fs::perms::owner_read);
      EXPECT_EQ(read_file(folder.path / "userdata.json.unreadable"), kOther) << mode;
      EXPECT_EQ(permissions_of(folder.file()), mode | 0600) << mode;
      EXPECT_EQ(read_file(folder.file()), kSmall) << mode;
      EXPECT_EQ(vorlen_ime_save_user_json(kOther, folder.path.c_str()), 1) << mode;
      EXPECT_FALSE(fs::exists(folder.path / "userdata.json.unreadable.1")) << mode;
    }
  });
}

TEST(SaveUserJson, RemovesTemporaryFilesOfEndedProcesses) {
  TempFolder folder;
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string dead = "userdata.json.tmp." + std::to_string(ended) + ".3";
  const std::string live = "userdata.json.tmp." + std::to_string(::getppid()) + ".0";
  const std::string other = "userdata.json.tmp.notes";
  for (const auto& name : {dead, live, other}) write_file(folder.path / name, "{\"ver");
  ASSERT_EQ(vorlen_ime_save_user_json(kSmall, folder.path.c_str()), 1);
  EXPECT_EQ(names_in(folder.path),
            (std::set<std::string>{"userdata.json", "userdata.json.lock", live, other}));
}

// Whoever may create files beside the user's file (a shared folder a link leads to) cannot take
// ahead every temporary name a save would try: the names are not to be foreseen.
TEST(SaveUserJson, TemporaryNamesTakenAheadDoNotStopTheSave) {
  TempFolder folder;
  const std::string prefix = "userdata.json.tmp." + std::to_string(::getpid()) + ".";
  for (int n = 0; n < 10000; ++n) write_file(folder.path / (prefix + std::to_string(n)), "");
  EXPECT_EQ(vorlen_ime_save_user_json(kSmall, folder.path.c_str()), 1);
  EXPECT_EQ(read_file(folder.file()), kSmall);
}

TEST(SaveUserJson, ConcurrentSavesNeverMix) {
  TempFolder folder;
  std::vector<std::string> texts;
  for (int i = 0; i < 8; ++i) texts.push_back(big_user_data(2000, "w" + std::to_string(i)));
  std::vector<std::thread> savers;
  for (const auto& text : texts) {
    savers.emplace_back([&] {
      for (int round = 0; round < 5; ++round) {
        EXPECT_NE(vorlen_ime_save_user_json(text.c_str(), folder.path.c_str()), -1);
      }
    });
  }
  for (auto& saver : savers) saver.join();
  const std::string final_text = read_file(folder.file());
  EXPECT_NE(std::find(texts.begin(), texts.end(), final_text), texts.end());
  EXPECT_EQ(names_in(folder.path), kSavedFolder);
}

// Another process holding the folder's lock (reading the file to merge into it) keeps every save
// waiting until it is done.
TEST(SaveUserJson, WaitsForTheFoldersLock) {
  TempFolder folder;
  ASSERT_EQ(vorlen_ime_save_user_json(kSmall, folder.path.c_str()), 1);
  const int lock = ::open((folder.path / "userdata.json.lock").c_str(), O_RDWR);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  std::thread saver([&] { vorlen_ime_save_user_json(kOther, folder.path.c_str()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(read_file(folder.file()), kSmall) << "saved while the lock was held";
  ::flock(lock, LOCK_UN);
  saver.join();
  ::close(lock);
  EXPECT_EQ(read_file(folder.file()), kOther);
}

// A save that another process keeps waiting (stopped, hung) gives up after a bounded wait and
// writes nothing; the next save, once the lock is free, writes. The holder is a save on the lock
// file, or, where the lock file cannot be opened (a folder stands in its place), a save on the
// folder.
TEST(SaveUserJson, GivesUpOnALockHeldTooLong) {
  for (const bool lock_file : {true, false}) {
    TempFolder folder;
    if (!lock_file) fs::create_directory(folder.path / "userdata.json.lock");
    ASSERT_EQ(vorlen_ime_save_user_json(kSmall, folder.path.c_str()), 1);
    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      const fs::path locked = lock_file ? folder.path / "userdata.json.lock" : folder.path;
      const int fd = ::open(locked.c_str(), O_RDONLY);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(held[1], "h", 1) != 1) ::_exit(1);
      ::sleep(30);
      ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(held[0], &byte, 1), 1);
    EXPECT_EQ(vorlen_ime_save_user_json(kOther, folder.path.c_str()), -1) << lock_file;
    EXPECT_EQ(read_file(folder.file()), kSmall) << lock_file;
    ::kill(holder, SIGKILL);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    ::close(held[0]);
    ::close(held[1]);
    EXPECT_EQ(vorlen_ime_save_user_json(kOther, folder.path.c_str()), 1) << lock_file;
    EXPECT_EQ(read_file(folder.file()), kOther) << lock_file;
  }
}

// A folder its owner may write but not read (0300) cannot be locked, but the lock file in it can:
// the save goes on. Without any lock a save could rename over a file another process just wrote,
// so where the lock file cannot be opened either (a folder stands in its place) it fails.
TEST(SaveUserJson, SavesWithWhicheverLockCanBeHadAndFailsWithout) {
  unprivileged::run([] {
    for (const bool lock_file : {true, false}) {
      TempFolder folder;
      if (!lock_file) fs::create_directory(folder.path / "userdata.json.lock");
      ASSERT_EQ(vorlen_ime_save_user_json(kSmall, folder.path.c_str()), 1) << lock_file;
      ASSERT_EQ(::chmod(folder.path.c_str(), 0300), 0);
      EXPECT_EQ(vorlen_ime_save_user_json(kOther, folder.path.c_str()), lock_file ? 1 : -1)
          << lock_file;
      ASSERT_EQ(::chmod(folder.path.c_str(), 0700), 0);
      EXPECT_EQ(read_file(folder.file()), lock_file ? kOther : kSmall) << lock_file;
    }
  });
}

// A symbolic link left as the lock file is not followed: no save creates its target.
TEST(SaveUserJson, NeverFollowsALinkAsTheLockFile) {
  TempFolder folder;
  const fs::path elsewhere = folder.path / "elsewhere";
  fs::create_directory(elsewhere);
  fs::create_symlink(elsewhere / "created", folder.path / "userdata.json.lock");
  EXPECT_EQ(vorlen_ime_save_user_json(kSmall, folder.path.c_str()), 1);
  EXPECT_EQ(vorlen_ime_save_user_json(kOther, folder.path.c_str()), 1);
  EXPECT_FALSE(fs::exists(elsewhere / "created"));
  EXPECT_TRUE(fs::is_symlink(folder.path / "userdata.json.lock"));
  EXPECT_EQ(read_file(folder.file()), kOther);
}

// userdata.json as a link into a dotfiles or synced folder: the file it names is replaced, in
// that file's own folder and under its lock there, and the link stays. A name not taken yet is
// found as the kernel finds it: through "d/..", with d a link to dotfiles/inner, it is in
// dotfiles, not beside the link.
TEST(SaveUserJson, ReplacesTheFileALinkNamesAndKeepsTheLink) {
  struct Case {
    const char* name;
    const char* link;
    bool file_there;
  };
  const Case cases[] = {
      {"a file", "../dotfiles/vorlen.json", true},
      {"a name not taken yet", "../dotfiles/vorlen.json", false},
      {"a name not taken yet, through a linked folder", "d/../vorlen.json", false},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const fs::path dotfiles = folder.path / "dotfiles";
    fs::create_directories(dotfiles / "inner");
    const fs::path user = folder.path / "user";
    fs::create_directory(user);
    fs::create_symlink("../dotfiles/inner", user / "d");
    if (c.file_there) write_file(dotfiles / "vorlen.json", kSmall);
    fs::create_symlink(c.link, user / "userdata.json");
    EXPECT_EQ(vorlen_ime_save_user_json(kOther, user.c_str()), 1) << c.name;
    EXPECT_TRUE(fs::is_symlink(user / "userdata.json")) << c.name;
    EXPECT_EQ(read_file(dotfiles / "vorlen.json"), kOther) << c.name;
    EXPECT_EQ(names_in(dotfiles),
              (std::set<std::string>{"inner", "vorlen.json", "vorlen.json.lock"}))
        << c.name;
    EXPECT_EQ(names_in(user), (std::set<std::string>{"d", "userdata.json", "userdata.json.lock"}))
        << c.name;
    EXPECT_EQ(vorlen_ime_save_user_json(kOther, user.c_str()), 0) << c.name;
  }
}

// The user's own links are followed one at a time as the kernel follows them: a relative text
// from the folder of the link that holds it, an absolute one from the root, ".." from where the
// links so far led, and a chain of them to a name not taken yet creates that name. A loop of
// links, or a name that asks for a folder, names no file to replace: the link itself is.
TEST(SaveUserJson, FollowsTheUsersOwnLinksOneAtATime) {
  struct Link {
    const char* at;     // in the test's folder
    const char* names;  // "@" stands for the test's folder
  };
  struct Case {
    const char* name;
    std::vector<Link> links;
    const char* written;  // where the text lands, in the test's folder
  };
  const Case cases[] = {
      {"a relative link, then an absolute one",
       {{"user/userdata.json", "hop"}, {"user/hop", "@/dotfiles/inner/../vorlen.json"}},
       "dotfiles/vorlen.json"},
      {"a relative link inside the folder an absolute link names",
       {{"user/userdata.json", "d/e/../vorlen.json"},
        {"user/d", "@/dotfiles"},
        {"dotfiles/e", "inner"}},
       "dotfiles/vorlen.json"},
      {"a chain to a name not taken yet",
       {{"user/userdata.json", "hop"}, {"user/hop", "../dotfiles/new.json"}},
       "dotfiles/new.json"},
      {"a loop",
       {{"user/userdata.json", "hop"}, {"user/hop", "userdata.json"}},
       "user/userdata.json"},
      {"a name ending in a slash",
       {{"user/userdata.json", "../dotfiles/vorlen.json/"}},
       "user/userdata.json"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    fs::create_directories(folder.path / "dotfiles" / "inner");
    fs::create_directory(folder.path / "user");
    write_file(folder.path / "dotfiles" / "vorlen.json", kSmall);
    for (const Link& link : c.links) {
      std::string names = link.names;
      if (names.starts_with('@')) names.replace(0, 1, folder.path.string());
      fs::create_symlink(names, folder.path / link.at);
    }
    EXPECT_EQ(vorlen_ime_save_user_json(kOther, (folder.path / "user").c_str()), 1) << c.name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.path / c.written))) << c.name;
    EXPECT_EQ(read_file(folder.path / c.written), kOther) << c.name;
    const bool followed = fs::path(c.written).parent_path() != "user";
    EXPECT_EQ(fs::is_symlink(folder.path / "user" / "userdata.json"), followed) << c.name;
    if (fs::path(c.written) != "dotfiles/vorlen.json") {
      EXPECT_EQ(read_file(folder.path / "dotfiles" / "vorlen.json"), kSmall) << c.name;
    }
  }
}

TEST(SaveUserJson, KilledMidSaveLeavesACompleteFile) {
  TempFolder folder;
  const std::string texts[] = {big_user_data(5000, "a"), big_user_data(7000, "b")};
  ASSERT_EQ(vorlen_ime_save_user_json(texts[0].c_str(), folder.path.c_str()), 1);
  std::mt19937 random(20261216);
  // A save takes about 10 ms here (two flushes to the disk), so the kills land before, inside
  // and between saves.
  std::uniform_int_distribution<int> delay_us(0, 15000);
  for (int round = 0; round < 200; ++round) {
    // The child first saves the text that is not on disk and reports each finished save; the
    // first round waits for one, so that the file is known to change under the kills.
    const int first = read_file(folder.file()) == texts[0] ? 1 : 0;
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(progress[0]);
      for (int i = first;; ++i) {
        vorlen_ime_save_user_json(texts[i % 2].c_str(), folder.path.c_str());
        if (::write(progress[1], "s", 1) != 1) ::_exit(1);
      }
    }
    ::close(progress[1]);
    char saved = 0;
    const bool reported = round > 0 || ::read(progress[0], &saved, 1) == 1;
    ::usleep(static_cast<useconds_t>(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(progress[0]);
    ASSERT_TRUE(reported) << "the child finished no save";
    const std::string on_disk = read_file(folder.file());
    ASSERT_TRUE(on_disk == texts[0] || on_disk == texts[1])
        << "round " << round << ": " << on_disk.size() << " bytes";
  }
  // The next save clears what the killed savers left behind.
  ASSERT_EQ(vorlen_ime_save_user_json(kSmall, folder.path.c_str()), 1);
  EXPECT_EQ(names_in(folder.path), kSavedFolder);
}

}  // namespace
