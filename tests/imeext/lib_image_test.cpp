// Engine creation over the compiled image in the cache folder: a later process answers from the
// image exactly as a build from the files does, and so does the process that wrote it; a cut or
// damaged image, an image of edited files, a cache folder that cannot be written, two processes
// creating at once and a process that may start no thread all end in the answers of a build
// from the files, never in a crash. Each creation runs in a child process of its own, since a
// process keeps the engine it made for a data set while a handle uses it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)  // the thread filter
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imeext/handle_fixture.h"
#include "vorlen_ime.h"

namespace {

namespace fs = std::filesystem;
using handle_fixture::DataSet;
using handle_fixture::write_file;

// A cache home that can never hold a folder: creations under it build from the files.
constexpr const char* kNoCache = "/dev/null";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a handle answers: candidates for typed pinyin and wubi86 codes and the suggestions
// after a word, so that the record, the pinyin tables and indexes, the wubi86 table and the
// bigram table all show.
std::string answers_of(ImeHandle* h) {
  vorlen_ime_set_feature_options(h, 1, 1, 0);
  std::string out;
  for (const char* keys : {"nihao", "ni", "nh", "hao"}) {
    vorlen_ime_cancel(h);
    for (const char* c = keys; *c != '\0'; ++c) {
      const char key[2] = {*c, '\0'};
      vorlen_ime_key(h, key);
    }
    out += std::string(keys) + ":" + vorlen_ime_candidates(h) + "\n";
  }
  vorlen_ime_cancel(h);
  vorlen_ime_set_scheme(h, 1);
  vorlen_ime_key(h, "w");
  vorlen_ime_key(h, "q");
  out += std::string("wq:") + vorlen_ime_candidates(h) + "\n";
  out += std::string("after 你:") + vorlen_ime_suggest(h, "你") + "\n";
  return out;
}

// A creation in a child process with XDG_CACHE_HOME at `cache_home`, started at once and
// collected by finish(), so that two can run side by side.
struct Child {
  pid_t pid = -1;
  int answers = -1;
  std::string errors_path;
};

// Run in the child before its creation; false when the child cannot be set up so, which the
// child then answers with kNotSetUp.
using Setup = bool (*)();
constexpr const char* kNotSetUp = "not set up";

Child start(const DataSet& set, const std::string& cache_home, Setup setup = nullptr) {
  Child child;
  static int count = 0;
  child.errors_path = (set.dir / ("stderr" + std::to_string(count++))).string();
  int fds[2];
  if (::pipe(fds) != 0) return child;
  child.pid = ::fork();
  if (child.pid == 0) {
    ::close(fds[0]);
    ::setenv("XDG_CACHE_HOME", cache_home.c_str(), 1);
    const int errors = ::open(child.errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(errors, 2);
    const bool set_up = setup == nullptr || setup();
    ImeHandle* h = set_up ? set.create() : nullptr;
    const std::string text = !set_up ? kNotSetUp : h == nullptr ? "no handle" : answers_of(h);
    vorlen_ime_free(h);
    std::size_t at = 0;
    while (at < text.size()) {
      const ssize_t n = ::write(fds[1], text.data() + at, text.size() - at);
      if (n <= 0) ::_exit(2);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  child.answers = fds[0];
  return child;
}

struct Outcome {
  std::string answers;  // "crashed" when the child did not exit normally
  std::string errors;   // its standard error
};

Outcome finish(Child& child) {
  Outcome out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(child.answers, buffer, sizeof buffer)) > 0;)
    out.answers.append(buffer, n);
  ::close(child.answers);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.answers = "crashed";
  out.errors = read_file(child.errors_path);
  return out;
}

Outcome create_in_child(const DataSet& set, const std::string& cache_home, Setup setup = nullptr) {
  Child child = start(set, cache_home, setup);
  return finish(child);
}

// A fresh cache home inside the data set's folder.
std::string cache_home_in(const DataSet& set, const std::string& name) {
  const fs::path home = set.dir / name;
  fs::create_directories(home);
  return home.string();
}

// The files in the engine's cache folder under `home`.
std::vector<fs::path> cache_files(const std::string& home) {
  std::vector<fs::path> files;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(fs::path(home) / "vorlen", ignored)) {
    files.push_back(entry.path());
  }
  return files;
}

// The one image under `home`; empty when there is not exactly one file.
fs::path image_in(const std::string& home) {
  const std::vector<fs::path> files = cache_files(home);
  return files.size() == 1 ? files[0] : fs::path();
}

std::string flip(std::string bytes, std::size_t at, char mask) {
  if (at < bytes.size()) bytes[at] = static_cast<char>(bytes[at] ^ mask);
  return bytes;
}

ino_t inode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Makes every later thread start of this process fail with EPERM, as a sandbox that allows no
// new threads answers; false where no such filter can be installed.
bool refuse_new_threads() {
#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
#if defined(__x86_64__)
  constexpr std::uint32_t arch = AUDIT_ARCH_X86_64;
#else
  constexpr std::uint32_t arch = AUDIT_ARCH_AARCH64;
#endif
  constexpr std::uint32_t refuse = SECCOMP_RET_ERRNO | EPERM;
  // clone3 is refused whole; clone only with CLONE_THREAD, so that a fork still works.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, refuse),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, refuse),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  return false;
#endif
}

// A data set whose wordfreq.json gives the pinyin tables frequencies.
void add_frequencies(const DataSet& set) {
  write_file(set.dir / "wordfreq.json", R"({"你好":12,"你":30})");
}

TEST(EngineImage, ALaterProcessAnswersFromTheImageAsTheFilesDo) {
  DataSet set;
  add_frequencies(set);
  const std::string reference = create_in_child(set, kNoCache).answers;
  ASSERT_NE(reference.find("你好"), std::string::npos) << reference;
  ASSERT_NE(reference.find("们"), std::string::npos) << reference;

  const std::string home = cache_home_in(set, "cache");
  EXPECT_EQ(create_in_child(set, home).answers, reference) << "the build that writes the image";
  const fs::path image = image_in(home);
  ASSERT_FALSE(image.empty());
  const ino_t written = inode_of(image);
  EXPECT_EQ(create_in_child(set, home).answers, reference) << "the creation that reads it";
  // A creation that did not take the image would have written a new one in its place.
  EXPECT_EQ(inode_of(image), written);
}

// The process that builds the engine and writes its image answers from the image as later
// processes do, not from the built tables, which take far more memory than the image's pages.
TEST(EngineImage, TheProcessThatWritesTheImageMapsItToo) {
  DataSet set;
  const std::string home = cache_home_in(set, "cache");
  EXPECT_EXIT(
      {
        ::setenv("XDG_CACHE_HOME", home.c_str(), 1);
        ImeHandle* h = set.create();
        const fs::path image = image_in(home);
        const bool mapped = !image.empty() &&
                            read_file("/proc/self/maps").find(image.string()) != std::string::npos;
        std::exit(h != nullptr && mapped ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(EngineImage, ACutOrDamagedImageIsBuiltAgain) {
  DataSet set;
  add_frequencies(set);
  const std::string reference = create_in_child(set, kNoCache).answers;
  const std::string home = cache_home_in(set, "cache");
  ASSERT_EQ(create_in_child(set, home).answers, reference);
  const fs::path image = image_in(home);
  ASSERT_FALSE(image.empty());
  const std::string whole = read_file(image);
  // The image ends with the bigram table: the end of the follower run of its one key ("你"),
  // then the follower ids (2 ids: a count and 8 bytes).
  const std::size_t follower_end = whole.size() - 16 - 8;
  const struct {
    const char* name;
    std::function<std::string(std::string)> damage;
  } cases[] = {
      {"cut in half", [](std::string b) { return b.substr(0, b.size() / 2); }},
      {"cut by one byte", [](std::string b) { return b.substr(0, b.size() - 1); }},
      {"header only", [](std::string b) { return b.substr(0, 64); }},
      {"empty", [](std::string) { return std::string(); }},
      {"flipped byte in an offset", [&](std::string b) { return flip(b, follower_end, 0x40); }},
      {"flipped byte in the header's length", [](std::string b) { return flip(b, 32, 0x01); }},
      {"a byte longer", [](std::string b) { return b + '\0'; }},
      {"another format version", [](std::string b) { return flip(b, 8, 0x7f); }},
  };
  for (const auto& c : cases) {
    write_file(image, c.damage(whole));
    EXPECT_EQ(create_in_child(set, home).answers, reference) << c.name;
    EXPECT_EQ(read_file(image), whole) << c.name << ": the build wrote the image anew";
  }
}

TEST(EngineImage, AnEditedDictionaryFileIsNotAnsweredFromTheOldImage) {
  DataSet set;
  add_frequencies(set);
  const std::string home = cache_home_in(set, "cache");
  const struct {
    const char* name;
    fs::path file;
    const char* text;
  } edits[] = {
      {"phrases", set.phrases, R"({"你好":["ni3","ha3o"],"好好":["ha3o","ha3o"]})"},
      {"index", set.index,
       R"({"chars":[{"c":20320,"d":"ni3","o":[]},{"c":22909,"d":"ha3o","o":[]},)"
       R"({"c":21495,"d":"ha4o","o":[]}]})"},
      {"wordfreq", set.dir / "wordfreq.json", R"({"你好":1,"号":999})"},
      {"bigrams", set.dir / "bigrams.json", R"({"你":["们"]})"},
      {"wubi86", set.wubi, R"({"codes":{"wq":["你","好"]}})"},
  };
  std::string before = create_in_child(set, home).answers;
  for (const auto& e : edits) {
    write_file(e.file, e.text);
    const std::string reference = create_in_child(set, kNoCache).answers;
    EXPECT_NE(reference, before) << e.name << ": the edit changes an answer";
    EXPECT_EQ(create_in_child(set, home).answers, reference) << e.name;
    before = reference;
  }
}

TEST(EngineImage, ACacheFolderThatCannotBeWrittenLeavesTheBuild) {
  DataSet set;
  const std::string reference = create_in_child(set, kNoCache).answers;
  ASSERT_NE(reference, "no handle");
  // The image's own name, taken from a build that could write it.
  const std::string named = cache_home_in(set, "named");
  ASSERT_EQ(create_in_child(set, named).answers, reference);
  const fs::path image = image_in(named);
  ASSERT_FALSE(image.empty());

  const std::string file_home = (set.dir / "a-file").string();
  write_file(file_home, "not a folder");
  const std::string folder_home = cache_home_in(set, "folder-at-image");
  fs::create_directories(fs::path(folder_home) / "vorlen" / image.filename());
  for (const std::string& home : {file_home, folder_home}) {
    EXPECT_EQ(create_in_child(set, home).answers, reference) << home;
    EXPECT_EQ(create_in_child(set, home).answers, reference) << home << ", again";
  }
  // No temporary file is left behind beside the folder in the image's place.
  EXPECT_EQ(cache_files(folder_home).size(), 1u);
}

TEST(EngineImage, TwoProcessesCreatingAtOnceBothAnswerAndLeaveOneImage) {
  DataSet set;
  add_frequencies(set);
  const std::string reference = create_in_child(set, kNoCache).answers;
  for (int round = 0; round < 3; ++round) {
    const std::string home = cache_home_in(set, "cache" + std::to_string(round));
    Child first = start(set, home);
    Child second = start(set, home);
    EXPECT_EQ(finish(first).answers, reference) << round;
    EXPECT_EQ(finish(second).answers, reference) << round;
    const fs::path image = image_in(home);
    ASSERT_FALSE(image.empty()) << "one image and no temporary files, round " << round;
    const ino_t written = inode_of(image);
    EXPECT_EQ(create_in_child(set, home).answers, reference) << round;
    EXPECT_EQ(inode_of(image), written) << "the image they left is read, round " << round;
  }
}

// Creation starts threads for the loaders, the pinyin build and the image write; a process
// that may start none builds on its own thread, with the same answers and the same image.
TEST(EngineImage, ACreationThatMayStartNoThreadBuildsOnItsOwn) {
  DataSet set;
  add_frequencies(set);
  const std::string reference = create_in_child(set, kNoCache).answers;
  const std::string home = cache_home_in(set, "cache");
  const Outcome built = create_in_child(set, home, refuse_new_threads);
  if (built.answers == kNotSetUp) GTEST_SKIP() << "no seccomp filter can be installed here";
  EXPECT_EQ(built.answers, reference) << built.errors;
  const fs::path image = image_in(home);
  ASSERT_FALSE(image.empty());
  const ino_t written = inode_of(image);
  EXPECT_EQ(create_in_child(set, home).answers, reference);
  EXPECT_EQ(inode_of(image), written) << "the image it wrote is read";
}

TEST(EngineImage, TheLoadersLinesArePrintedAgainFromTheImage) {
  DataSet set;
  write_file(set.dir / "wordfreq.json", R"({"你好":-1})");
  write_file(set.dir / "bigrams.json", "[");
  const std::string home = cache_home_in(set, "cache");
  const Outcome built = create_in_child(set, home);
  EXPECT_NE(built.errors.find("vorlen: wordfreq.json unreadable, the corpus ranking is off: "),
            std::string::npos)
      << built.errors;
  EXPECT_NE(built.errors.find("vorlen: bigrams.json unreadable, 联想 disabled: "),
            std::string::npos)
      << built.errors;
  const fs::path image = image_in(home);
  ASSERT_FALSE(image.empty());
  const ino_t written = inode_of(image);
  const Outcome read = create_in_child(set, home);
  EXPECT_EQ(inode_of(image), written);
  EXPECT_EQ(read.answers, built.answers);
  EXPECT_EQ(read.errors, built.errors);
}

}  // namespace
