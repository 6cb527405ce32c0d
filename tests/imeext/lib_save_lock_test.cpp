// Whose locks and links a save trusts, through the C interface: a save run as root over another
// user's folder, a link whose file cannot be replaced, folders that reach one file, another local
// user holding what they can open, and a lock file that is a FIFO. Most cases need root, to make
// files of two users; without it they are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imeext/handle_fixture.h"
#include "imeext/unprivileged.h"
#include "vorlen_ime.h"

namespace {

namespace fs = std::filesystem;
using handle_fixture::read_file;
using handle_fixture::write_file;

constexpr const char* kText = R"({"version":1,"packs":["chengyu"]})";

// A fresh folder that every user may enter, removed afterwards.
struct SharedFolder {
  fs::path path;
  SharedFolder() {
    std::string pattern = (fs::path(testing::TempDir()) / "vorlen_lock_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
    ::chmod(path.c_str(), 0755);
  }
  ~SharedFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  // A folder in it of mode `mode`, owned by `user` when given, else by this process.
  fs::path folder(const std::string& name, mode_t mode, const unprivileged::User* user) const {
    const fs::path made = path / name;
    fs::create_directory(made);
    ::chmod(made.c_str(), mode);
    if (user != nullptr) {
      EXPECT_EQ(::chown(made.c_str(), user->uid, user->gid), 0);
    }
    return made;
  }
};

// What is at `path` itself, a link not followed.
bool is_regular(const fs::path& path) {
  return fs::is_regular_file(fs::symlink_status(path));
}

bool is_a_fifo(const fs::path& path) {
  return fs::is_fifo(fs::symlink_status(path));
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A symbolic link at `link` naming `target`, owned by `user` (none: this process).
void make_link(const fs::path& target, const fs::path& link, const unprivileged::User* user) {
  fs::create_symlink(target, link);
  if (user != nullptr) {
    EXPECT_EQ(::lchown(link.c_str(), user->uid, user->gid), 0);
  }
}

// Runs `check` in a child process as nobody, stopped by SIGALRM after `seconds`: a save that
// hangs fails the test instead of stopping the suite.
void run_as_nobody_within(unsigned seconds, const std::function<void()>& check) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(seconds);
    if (!unprivileged::become(unprivileged::nobody())) ::_exit(2);
    check();
    std::fflush(nullptr);
    ::_exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "the save hung";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed";
}

// A save run as root over a user's folder (sudo keeping HOME) never writes through a link that
// user chose, nor replaces anything but a regular file through any link: the link itself is
// replaced, and the file it named stays as it was.
TEST(SaveLinks, RootWritesThroughNoLinkOfAnotherUserNorOntoWhatIsNotAFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root and a second user";
  const unprivileged::User nobody = unprivileged::nobody();
  struct Case {
    const char* name;
    bool links_users;  // the link is nobody's, else root's own
    bool to_fifo;      // the link names a FIFO, else a root-only file
  };
  const Case cases[] = {
      {"the user's link to root's file", true, false},
      {"the user's link to a FIFO", true, true},
      {"root's own link to a FIFO", false, true},
  };
  for (const Case& c : cases) {
    SharedFolder shared;
    const fs::path private_folder = shared.folder("root", 0700, nullptr);
    const fs::path named = private_folder / "named";
    if (c.to_fifo) {
      ASSERT_EQ(::mkfifo(named.c_str(), 0600), 0);
    } else {
      write_file(named, "root's own");
      ::chmod(named.c_str(), 0600);
    }
    const fs::path user = shared.folder("user", 0700, &nobody);
    make_link(named, user / "userdata.json", c.links_users ? &nobody : nullptr);

    EXPECT_EQ(vorlen_ime_save_user_json(kText, user.c_str()), 1) << c.name;
    if (c.to_fifo) {
      EXPECT_TRUE(is_a_fifo(named)) << c.name;
    } else {
      EXPECT_EQ(read_file(named), "root's own") << c.name;
      EXPECT_EQ(mode_of(named), 0600u) << c.name;
    }
    EXPECT_TRUE(is_regular(user / "userdata.json")) << c.name;
    EXPECT_EQ(read_file(user / "userdata.json"), kText) << c.name;
  }
}

// A link whose file cannot be replaced is replaced itself, as before links were followed, so the
// words are kept: the file's folder is gone or not writable (also where the lock file beside the
// file is left from when it was), or the file is another user's in a sticky folder, or a
// read-only file of the system. The new file is the user's alone, whatever the mode of the file
// the link names: another user's file of mode 0666 must not make the user's words everyone's.
TEST(SaveLinks, ALinkWhoseFileCannotBeReplacedIsReplacedItself) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files the user cannot replace";
  const unprivileged::User nobody = unprivileged::nobody();
  struct Case {
    const char* name;
    mode_t folder_mode;   // of root's folder holding the named file
    bool file_is_users;   // the named file is nobody's, else root's
    bool folder_missing;  // the named file's folder does not exist
    bool lock_file_left;  // a lock file of nobody's lies beside the named file
    mode_t file_mode;
  };
  const Case cases[] = {
      {"folder missing", 0755, true, true, false, 0},
      {"folder not writable", 0755, true, false, false, 0444},
      {"folder not writable, its lock file left", 0755, true, false, true, 0444},
      {"another owner's file in a sticky folder", 01777, false, false, false, 0444},
      {"another owner's file in a sticky folder, everyone's to write", 01777, false, false, false,
       0666},
      {"a read-only system file", 0755, false, false, false, 0444},
  };
  for (const Case& c : cases) {
    SharedFolder shared;
    const fs::path elsewhere = shared.folder("elsewhere", c.folder_mode, nullptr);
    const fs::path named = (c.folder_missing ? elsewhere / "gone" : elsewhere) / "vorlen.json";
    if (!c.folder_missing) {
      write_file(named, "{}");
      ::chmod(named.c_str(), c.file_mode);
      if (c.file_is_users) {
        EXPECT_EQ(::chown(named.c_str(), nobody.uid, nobody.gid), 0);
      }
    }
    if (c.lock_file_left) {
      write_file(elsewhere / "vorlen.json.lock", "");
      EXPECT_EQ(::chown((elsewhere / "vorlen.json.lock").c_str(), nobody.uid, nobody.gid), 0);
    }
    const fs::path user = shared.folder("user", 0700, &nobody);
    make_link(named, user / "userdata.json", &nobody);

    unprivileged::run([&] {
      EXPECT_EQ(vorlen_ime_save_user_json(kText, user.c_str()), 1) << c.name;
      EXPECT_TRUE(is_regular(user / "userdata.json")) << c.name;
      EXPECT_EQ(read_file(user / "userdata.json"), kText) << c.name;
    });
    EXPECT_EQ(mode_of(user / "userdata.json"), 0600u) << c.name;
    if (c.folder_missing) {
      EXPECT_FALSE(fs::exists(named.parent_path())) << c.name;
    } else {
      EXPECT_EQ(read_file(named), "{}") << c.name;
      EXPECT_EQ(mode_of(named), c.file_mode) << c.name;
    }
  }
}

// A link replaced itself starts the merge from the text of the file it names only where that
// file and the link are the saving user's: root saving over a user's folder (sudo keeping HOME)
// must not carry root's words into the user's file through the user's link, nor may a user's
// save take in another user's words.
TEST(SaveLinks, ALinkReplacedItselfTakesInOnlyTheSaversOwnWords) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root and a second user";
  const unprivileged::User nobody = unprivileged::nobody();
  struct Case {
    const char* name;
    bool root_saves;     // else nobody saves
    bool file_is_users;  // the named file is nobody's, else root's
  };
  const Case cases[] = {
      {"the user's own file in a folder the user may not write", false, true},
      {"root's file, the user saving", false, false},
      {"root's file, root saving over the user's folder", true, false},
  };
  handle_fixture::DataSet set;
  for (const Case& c : cases) {
    SharedFolder shared;
    const fs::path elsewhere = shared.folder("elsewhere", 0755, nullptr);
    const fs::path named = elsewhere / "vorlen.json";
    const std::string named_text =
        R"({"version":1,"words":{"你你好":{"readings":["ni3","ni3","ha3o"],"count":3}}})";
    write_file(named, named_text);
    ::chmod(named.c_str(), 0644);
    if (c.file_is_users) {
      EXPECT_EQ(::chown(named.c_str(), nobody.uid, nobody.gid), 0);
    }
    const fs::path user = shared.folder("user", 0700, &nobody);
    make_link(named, user / "userdata.json", &nobody);

    handle_fixture::Handle h(set.create());
    ASSERT_NE(h.h, nullptr);
    handle_fixture::learn(h, "好好你");
    const auto save = [&] { EXPECT_EQ(vorlen_ime_save_user_merged(h, user.c_str()), 1) << c.name; };
    if (c.root_saves) {
      save();
    } else {
      unprivileged::run(save);
    }
    const std::string saved = read_file(user / "userdata.json");
    EXPECT_TRUE(is_regular(user / "userdata.json")) << c.name;
    EXPECT_TRUE(handle_fixture::holds_learned_word(saved, "好好你")) << c.name;
    EXPECT_EQ(handle_fixture::holds_learned_word(saved, "你你好"), c.file_is_users) << c.name;
    EXPECT_EQ(read_file(named), named_text) << c.name;
  }
}

// Beside a linked file in a folder others may write (sticky, as /tmp), another user may make the
// lock file first, mode 0666, and hold it: that is no lock of the saving user's, so the link is
// replaced itself rather than every save waiting its bound and failing.
TEST(SaveLinks, AnotherUsersLockFileBesideTheLinkedFileIsNoLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
  const unprivileged::User nobody = unprivileged::nobody();
  for (const bool file_there : {false, true}) {
    SharedFolder shared;
    const fs::path sticky = shared.folder("tmp", 01777, nullptr);
    const fs::path named = sticky / "vorlen.json";
    if (file_there) {
      write_file(named, "{}");
      EXPECT_EQ(::chown(named.c_str(), nobody.uid, nobody.gid), 0);
    }
    const fs::path lock_file = sticky / "vorlen.json.lock";
    const int held = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ::fchmod(held, 0666);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const fs::path user = shared.folder("user", 0700, &nobody);
    make_link(named, user / "userdata.json", &nobody);

    unprivileged::run(
        [&] { EXPECT_EQ(vorlen_ime_save_user_json(kText, user.c_str()), 1) << file_there; });
    EXPECT_TRUE(is_regular(user / "userdata.json")) << file_there;
    EXPECT_EQ(read_file(user / "userdata.json"), kText) << file_there;
    EXPECT_EQ(fs::exists(named), file_there) << file_there;
    ::close(held);
  }
}

// The user's ~/.profile, mode 0644, that another local user would have a save replace or chmod.
constexpr const char* kProfile = "PATH=$HOME/bin:$PATH\n";

// "home" in the shared folder, owned by `user`, holding their .profile (kProfile).
fs::path home_with_profile(const SharedFolder& shared, const unprivileged::User& user) {
  const fs::path home = shared.folder("home", 0755, &user);
  write_file(home / ".profile", kProfile);
  EXPECT_EQ(::chown((home / ".profile").c_str(), user.uid, user.gid), 0);
  ::chmod((home / ".profile").c_str(), 0644);
  return home;
}

// Where the user's link names a missing file in a sticky folder such as /tmp, another local user
// may put a link of theirs at that name, or at a folder on the way, to any file of the user's
// (~/.profile), or make a folder on the way that they can swap for such a link before the save
// renames: every link and folder on the way must be the user's or root's, or the user's link is
// replaced by a file of the user's alone, and the file the intruder named stays as it was. A
// root's link on the way (/tmp is one on macOS) is followed.
TEST(SaveLinks, AnotherUsersLinkOrFolderOnTheWayIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make links of two other users";
  const unprivileged::User nobody = unprivileged::nobody();
  const unprivileged::User intruder = unprivileged::another_user();
  const unprivileged::User root{0, 0};
  struct Link {
    const char* at;     // in the shared folder
    const char* names;  // in the shared folder, named by an absolute path
    const unprivileged::User* owner;
  };
  struct Case {
    const char* name;
    const char* users_link_names;  // the user's userdata.json names this, in the shared folder
    std::vector<Link> links;
    const char* intruders_folder;  // in the shared folder; null: none
    bool followed;
  };
  const Case cases[] = {
      {"another user's link at the missing name",
       "tmp/vorlen.json",
       {{"tmp/vorlen.json", "home/.profile", &intruder}},
       nullptr,
       false},
      {"another user's link to a folder on the way",
       "tmp/d/.profile",
       {{"tmp/d", "home", &intruder}},
       nullptr,
       false},
      {"another user's folder on the way", "tmp/d/vorlen.json", {}, "tmp/d", false},
      {"another user's link behind a link of the user's own",
       "user/own",
       {{"user/own", "tmp/vorlen.json", &nobody}, {"tmp/vorlen.json", "home/.profile", &intruder}},
       nullptr,
       false},
      {"root's link to a folder on the way",
       "sys/vorlen.json",
       {{"sys", "home", &root}},
       nullptr,
       true},
  };
  for (const Case& c : cases) {
    SharedFolder shared;
    const fs::path home = home_with_profile(shared, nobody);
    shared.folder("tmp", 01777, nullptr);
    const fs::path user = shared.folder("user", 0700, &nobody);
    if (c.intruders_folder != nullptr) shared.folder(c.intruders_folder, 0777, &intruder);
    for (const Link& link : c.links) {
      make_link(shared.path / link.names, shared.path / link.at, link.owner);
    }
    make_link(shared.path / c.users_link_names, user / "userdata.json", &nobody);

    unprivileged::run(
        [&] { EXPECT_EQ(vorlen_ime_save_user_json(kText, user.c_str()), 1) << c.name; });
    EXPECT_EQ(read_file(home / ".profile"), kProfile) << c.name;
    EXPECT_EQ(mode_of(home / ".profile"), 0644u) << c.name;
    EXPECT_FALSE(fs::exists(home / ".profile.unreadable")) << c.name;
    for (const Link& link : c.links) {
      EXPECT_TRUE(fs::is_symlink(shared.path / link.at)) << c.name << ": " << link.at;
    }
    if (c.followed) {
      EXPECT_TRUE(fs::is_symlink(user / "userdata.json")) << c.name;
      EXPECT_EQ(read_file(home / "vorlen.json"), kText) << c.name;
    } else {
      EXPECT_TRUE(is_regular(user / "userdata.json")) << c.name;
      EXPECT_EQ(mode_of(user / "userdata.json"), 0600u) << c.name;
      EXPECT_EQ(read_file(user / "userdata.json"), kText) << c.name;
    }
  }
}

// Beside the missing name in a sticky folder that the user's link names, another local user may
// make that name, or the lock file's, a hard link to the user's ~/.profile, mode 0644 (macOS lets
// anyone make one; Linux lets root, or anyone where fs.protected_hardlinks is off). Each is the
// user's regular file, yet neither is the user's choice: the words must stay readable by the user
// alone, and the profile keep its mode.
TEST(SaveLinks, AHardLinkBesideTheLinkedFileChangesNoModeOfTheUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make the hard link for another user";
  const unprivileged::User nobody = unprivileged::nobody();
  for (const char* hard_link : {"vorlen.json", "vorlen.json.lock"}) {
    SharedFolder shared;
    const fs::path home = home_with_profile(shared, nobody);
    const fs::path tmp = shared.folder("tmp", 01777, nullptr);
    const fs::path user = shared.folder("user", 0700, &nobody);
    make_link(tmp / "vorlen.json", user / "userdata.json", &nobody);
    fs::create_hard_link(home / ".profile", tmp / hard_link);

    unprivileged::run(
        [&] { EXPECT_EQ(vorlen_ime_save_user_json(kText, user.c_str()), 1) << hard_link; });
    EXPECT_EQ(read_file(home / ".profile"), kProfile) << hard_link;
    EXPECT_EQ(mode_of(home / ".profile"), 0644u) << hard_link;
    const fs::path words =
        is_regular(user / "userdata.json") ? user / "userdata.json" : tmp / "vorlen.json";
    EXPECT_EQ(read_file(words), kText) << hard_link;
    EXPECT_EQ(mode_of(words), 0600u) << hard_link << ": " << words;
  }
}

// One process per folder, all saving at once, each learning its own words and saving merged after
// every one; every word is in `file` at the end.
void expect_every_word_kept(const handle_fixture::DataSet& set,
                            const std::vector<fs::path>& folders, const fs::path& file,
                            std::size_t words_each) {
  handle_fixture::Handle warm(set.create());  // the children copy this process's engine
  ASSERT_NE(warm.h, nullptr);
  const std::vector<std::string> words = handle_fixture::learnable_words(7);
  ASSERT_LE(folders.size() * words_each, words.size());
  // The children start saving together, once the parent closes the gate.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  std::fflush(nullptr);
  for (std::size_t p = 0; p < folders.size(); ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ImeHandle* h = set.create();
      ::close(gate[1]);
      char none = 0;
      bool saved = h != nullptr && ::read(gate[0], &none, 1) == 0;
      for (std::size_t i = 0; saved && i < words_each; ++i) {
        handle_fixture::learn(h, words[p * words_each + i]);
        saved = vorlen_ime_save_user_merged(h, folders[p].c_str()) == 1;
      }
      ::_exit(saved ? 0 : 1);
    }
    children.push_back(child);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  const std::string text = read_file(file);
  for (std::size_t i = 0; i < folders.size() * words_each; ++i) {
    EXPECT_TRUE(handle_fixture::holds_learned_word(text, words[i])) << words[i];
  }
}

// Two folders that reach one file, one holding it and one linking to it, or both linking to a
// file in a third (a dotfiles folder): their saves take the lock beside the file, so they take
// turns and no word is lost. Three rounds of each, as one round without the lock may lose none.
TEST(SaveLinks, FoldersReachingOneFileTakeTurns) {
  handle_fixture::DataSet set;
  for (int round = 0; round < 3; ++round) {
    const fs::path base = set.dir / std::to_string(round);
    const fs::path holder = base / "holder";
    const fs::path linking = base / "linking";
    fs::create_directories(holder);
    fs::create_directories(linking);
    make_link("../holder/userdata.json", linking / "userdata.json", nullptr);
    expect_every_word_kept(set, {holder, linking}, holder / "userdata.json", 60);

    std::vector<fs::path> both = {base / "first", base / "second"};
    for (const fs::path& folder : both) {
      fs::create_directories(folder);
      make_link("../dotfiles/vorlen.json", folder / "userdata.json", nullptr);
    }
    fs::create_directories(base / "dotfiles");
    expect_every_word_kept(set, both, base / "dotfiles" / "vorlen.json", 60);
  }
}

// Holds the folder's lock as another local user may, and the lock file's where that user may open
// it, until killed.
pid_t hold_as_nobody(const fs::path& folder) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  std::fflush(nullptr);
  const pid_t holder = ::fork();
  if (holder == 0) {
    if (!unprivileged::become(unprivileged::nobody())) ::_exit(2);
    const int on_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (on_folder < 0 || ::flock(on_folder, LOCK_EX) != 0) ::_exit(3);
    const int on_file = ::open((folder / "userdata.json.lock").c_str(), O_RDONLY);
    if (on_file >= 0) ::flock(on_file, LOCK_EX);
    if (::write(ready[1], "h", 1) != 1) ::_exit(4);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  const bool held = holder > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  ::close(ready[1]);
  return held ? holder : -1;
}

// Another local user may open a folder made 0755 (as an earlier version made it) and lock it: the
// owner's saves take the lock file, which only the owner may open, and wait for nobody else. A
// lock file that others may read (left so by a copy) is made the owner's alone.
TEST(SaveLock, AnotherUserCannotHoldTheOwnersSaves) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
  SharedFolder shared;
  const fs::path folder = shared.folder("user", 0755, nullptr);
  ASSERT_EQ(vorlen_ime_save_user_json("{}", folder.c_str()), 1);
  ::chmod((folder / "userdata.json.lock").c_str(), 0644);
  ASSERT_EQ(vorlen_ime_save_user_json(R"({"version":1})", folder.c_str()), 1);
  EXPECT_EQ(mode_of(folder / "userdata.json.lock"), 0600u);

  const pid_t holder = hold_as_nobody(folder);
  ASSERT_GT(holder, 0);
  EXPECT_EQ(vorlen_ime_save_user_json(kText, folder.c_str()), 1);
  EXPECT_EQ(read_file(folder / "userdata.json"), kText);
  ::kill(holder, SIGKILL);
  ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
}

// A lock file that is a FIFO (root's, which the user may read but not write, or the user's own)
// is no lock file: opening it must not wait for a writer, and the folder's lock serves.
TEST(SaveLock, AFifoAsTheLockFileNeitherHangsNorFailsTheSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to leave a FIFO the user cannot write";
  const unprivileged::User nobody = unprivileged::nobody();
  for (const bool roots : {true, false}) {
    SharedFolder shared;
    const fs::path folder = shared.folder("user", 0700, &nobody);
    const fs::path fifo = folder / "userdata.json.lock";
    ASSERT_EQ(::mkfifo(fifo.c_str(), roots ? 0644 : 0600), 0);
    if (!roots) {
      EXPECT_EQ(::chown(fifo.c_str(), nobody.uid, nobody.gid), 0);
    }
    run_as_nobody_within(10, [&] {
      EXPECT_EQ(vorlen_ime_save_user_json(kText, folder.c_str()), 1) << roots;
      EXPECT_EQ(read_file(folder / "userdata.json"), kText) << roots;
    });
    EXPECT_TRUE(is_a_fifo(fifo)) << roots;
  }
}

}  // namespace
