// The trace log: line form, the 4 MiB size rule, the move from the old folder, and lines
// written from the main thread and the save queue at once.
#include "VLTrace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "front_state.h"
#include "platform.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so CRs or a missing final LF stay visible to the comparisons
// below.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the parent folders first, so a log can be seeded before VLTrace has ever made
// Logs/Quorvantel; truncation makes the file hold exactly `bytes`.
void write_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Each test gets its own library folder under the temp directory, cleared before and after, so no
// log from an earlier run or case is appended to.
class Trace : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time from sharing a
    // folder.
    library = fs::temp_directory_path() / ("vorlen-trace-" + std::to_string(::getpid()));
    fs::remove_all(library);
    fs::create_directories(library);
    install(plat::MainLoop::Kind::Virtual);
  }
  void TearDown() override {
    reset_front_state();
    fs::remove_all(library);
  }
  // Resets the front state before installing a new platform, so a test can switch to a real main
  // loop; the library folder is set on the platform just installed.
  plat::Platform& install(plat::MainLoop::Kind kind) {
    reset_front_state();
    auto& p = plat::install(std::make_unique<plat::Platform>(kind));
    p.folders.library = library;
    p.main.virtual_wall_start = 1700000000.75;  // lines carry 1700000000: truncated
    return p;
  }
  fs::path log() const { return library / "Logs" / "Quorvantel" / "ime_trace.log"; }
  fs::path library;
};

TEST_F(Trace, WritesOneTimestampedLinePerCall) {
  VLTrace("cand: rebuilt %lu rows in %llu us", std::size_t{9}, std::uint64_t{812});
  VLTrace("%@", std::string("first\nsecond"));  // only the first physical line has a time
  VLTrace("");
  EXPECT_EQ(read_file(log()),
            "1700000000 cand: rebuilt 9 rows in 812 us\n1700000000 first\nsecond\n1700000000 \n");
  // The file must be owner read and write only, with no group or other bits.
  struct stat st {};
  ASSERT_EQ(::stat(log().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the log records what the user does";
}

TEST_F(Trace, AppendsToAnExistingFileWithoutTruncatingAndClosesItToOthers) {
  write_file(log(), "older line\n");
  // A looser mode set beforehand shows that appending also narrows the mode to 0600.
  ASSERT_EQ(::chmod(log().c_str(), 0644), 0);
  VLTrace("new");
  EXPECT_EQ(read_file(log()), "older line\n1700000000 new\n");
  struct stat st {};
  ASSERT_EQ(::stat(log().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a log written by an older version is owner-only now";
}

TEST_F(Trace, KeepsTheFileBelowTheSizeLimit) {
  const std::string note_prefix = "1700000000 --- trace log trimmed: ";
  // Builds a file of `size` bytes whose only LFs are at the given offsets.
  auto file_with_lfs = [](std::size_t size, std::vector<std::size_t> lfs) {
    std::string s(size, 'x');
    for (auto at : lfs) s[at] = '\n';
    return s;
  };
  // `over` is one byte past the limit and `cut` is where the kept tail may begin; the note's
  // 4194305 is `over`, the old size. In the second case the LFs sit at cut-3, cut+7 and over-1:
  // the first LF at or after the cut is cut+7, so the tail starts at cut+8 and is over-cut-8 bytes
  // long.
  const std::size_t over = kTraceMaxBytes + 1;
  const std::size_t cut = over - kTraceKeepBytes;
  struct Case {
    const char* name;
    std::string before;
    std::string want;
  } cases[] = {
      {"exactly the limit is not cut", std::string(kTraceMaxBytes, 'x'),
       std::string(kTraceMaxBytes, 'x') + "1700000000 line\n"},
      {"one byte more cuts at the first LF after the cut point",
       file_with_lfs(over, {cut - 3, cut + 7, over - 1}),
       file_with_lfs(over, {cut - 3, cut + 7, over - 1}).substr(cut + 8) + note_prefix +
           "4194305 -> " + std::to_string(over - cut - 8) + " bytes, tail kept\n" +
           "1700000000 line\n"},
      {"an LF right at the cut point starts the tail after it",
       file_with_lfs(over, {cut, over - 1}),
       file_with_lfs(over, {cut, over - 1}).substr(cut + 1) + note_prefix + "4194305 -> " +
           std::to_string(over - cut - 1) + " bytes, tail kept\n" + "1700000000 line\n"},
      {"no LF in the tail empties the file", file_with_lfs(over, {cut - 1}), "1700000000 line\n"},
      {"an empty tail empties the file", file_with_lfs(over, {over - 1}), "1700000000 line\n"},
  };
  for (const auto& c : cases) {
    write_file(log(), c.before);
    VLTrace("line");
    std::string got = read_file(log());
    // The sizes are compared first and the strings only as a bool, so a failure reports two
    // numbers instead of printing megabytes of text.
    EXPECT_EQ(got.size(), c.want.size()) << c.name;
    EXPECT_TRUE(got == c.want) << c.name;
  }
}

TEST_F(Trace, MovesTheOldLogOnceWhenTheNewPlaceIsFree) {
  // The old folder Logs/Vorlen is the source of the move; the new file is log().
  fs::path old_dir = library / "Logs" / "Vorlen";
  struct Case {
    const char* name;
    bool new_exists;
    bool old_folder_has_more;
    std::string want_new;
    bool want_old_file;
    bool want_old_dir;
  } cases[] = {
      {"moved, empty old folder removed", false, false, "old\n1700000000 go\n", false, false},
      {"moved, old folder with other files kept", false, true, "old\n1700000000 go\n", false, true},
      {"both exist: neither is touched", true, false, "new\n1700000000 go\n", true, true},
  };
  for (const auto& c : cases) {
    // A fresh platform for each case, so every case meets a first trace with its own files.
    fs::remove_all(library / "Logs");
    install(plat::MainLoop::Kind::Virtual);
    write_file(old_dir / "ime_trace.log", "old\n");
    if (c.old_folder_has_more) write_file(old_dir / "other.txt", "");
    if (c.new_exists) write_file(log(), "new\n");
    VLTrace("go");
    EXPECT_EQ(read_file(log()), c.want_new) << c.name;
    EXPECT_EQ(fs::exists(old_dir / "ime_trace.log"), c.want_old_file) << c.name;
    EXPECT_EQ(fs::exists(old_dir), c.want_old_dir) << c.name;
    if (c.want_old_file) {
      EXPECT_EQ(read_file(old_dir / "ime_trace.log"), "old\n") << c.name;
    }
  }
}

TEST_F(Trace, TracingIsOffWithoutALibraryFolder) {
  plat::platform().folders.library.reset();
  VLTrace("dropped");
  EXPECT_FALSE(fs::exists(library / "Logs"));
  // The folder set after the first trace has no effect: the first call decided.
  plat::platform().folders.library = library;  // settled once per process: stays off
  VLTrace("still dropped");
  EXPECT_FALSE(fs::exists(library / "Logs"));
}

// The main thread and the save queue trace at once while the first line cuts an oversized
// file: every line arrives whole, after the one trim note, and none is lost.
TEST_F(Trace, MainThreadAndSaveQueueNeverInterleaveOrLoseLines) {
  // A real main loop, so the save queue runs on another thread at the same time as the loop below.
  auto& p = install(plat::MainLoop::Kind::Real);
  // The file's only LF is 10 bytes before the limit, so the kept tail is the 10 bytes after it,
  // which the check below expects at the file's start.
  std::string before(kTraceMaxBytes + 1, 'x');
  before[kTraceMaxBytes - 10] = '\n';
  write_file(log(), before);
  const int per_thread = 300;
  for (int i = 0; i < per_thread; ++i)
    p.save_queue.async([i] { VLTrace("save: wrote %d in %llu us -- %@", i, 1500ull, "bg"); });
  for (int i = 0; i < per_thread; ++i) VLTrace("key: %d -- %@", i, "main");
  // Waits until every queued trace has run before the file is read.
  p.save_queue.drain();

  std::string got = read_file(log());
  std::string tail = before.substr(kTraceMaxBytes - 9);
  ASSERT_EQ(got.compare(0, tail.size(), tail), 0);
  std::istringstream lines(got.substr(tail.size()));
  std::string line;
  std::set<std::string> seen;
  int notes = 0;
  // Each line must match one whole form; a mix of two lines breaks the match. The time is \d+
  // because the real clock is used.
  std::regex form(R"(\d+ (key: \d+ -- main|save: wrote \d+ in 1500 us -- bg))");
  while (std::getline(lines, line)) {
    if (line.find("--- trace log trimmed: ") != std::string::npos) {
      ++notes;
      continue;
    }
    EXPECT_TRUE(std::regex_match(line, form)) << line;
    // The time is dropped, and each index appears once per thread, so 600 distinct texts mean that
    // no line was lost or merged.
    seen.insert(line.substr(line.find(' ') + 1));
  }
  // Only the first write finds the file oversized; every later one finds a small file.
  EXPECT_EQ(notes, 1);
  EXPECT_EQ(seen.size(), 2u * per_thread);
}

}  // namespace
