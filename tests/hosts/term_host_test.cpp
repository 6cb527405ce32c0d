// The terminal host run as a person runs it, in batch mode over the real coredata/: typed keys,
// the commit it prints, the user data it saves in the XDG data folder and finds again next run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/fifo_fixture.h"

namespace {

namespace fs = std::filesystem;

struct HostRun {
  int status = -1;
  std::string out;  // standard output and error
};

bool have_coredata() {
  return fs::exists(std::string(VORLEN_COREDATA_DIR) + "/index.json");
}

// A path in the temporary folder of this test process, which is removed when the process ends:
// runs of the suite side by side (a sanitizer build beside a plain one) must not share folders.
fs::path scratch_path(const std::string& name) {
  static const struct Root {
    fs::path path = fs::temp_directory_path() / ("vorlen_term_test_" + std::to_string(getpid()));
    ~Root() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } root;
  return root.path / name;
}

// A fresh XDG data folder for one test.
fs::path fresh_data_home(const std::string& name) {
  const fs::path dir = scratch_path(name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Runs the host with its XDG data folder at `data_home` over the dictionary in `data_dir`;
// `args` are shell words.
HostRun run_host(const fs::path& data_home, const std::string& args,
                 const std::string& data_dir = VORLEN_COREDATA_DIR) {
  const std::string command = "XDG_DATA_HOME='" + data_home.string() + "' XDG_CACHE_HOME='" +
                              scratch_path("cache").string() + "' '" VORLEN_TERM_PATH "' --data '" +
                              data_dir + "' " + args + " 2>&1";
  HostRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    run.out.append(buffer.data(), got);
  }
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A dictionary folder of four tiny files that load, for the tests that break one of them.
fs::path tiny_dictionary(const std::string& name) {
  const fs::path dir = fresh_data_home("dict_" + name);
  std::ofstream(dir / "index.json") << R"({"chars":[]})";
  std::ofstream(dir / "phrases.json") << "{}";
  std::ofstream(dir / "words.json") << "{}";
  std::ofstream(dir / "wubi86_min.json") << R"({"codes":{}})";
  return dir;
}

// Whether the pieces occur in the output in this order; the first missing one otherwise.
std::string missing_in_order(const std::string& out, const std::vector<std::string>& pieces) {
  std::size_t from = 0;
  for (const std::string& piece : pieces) {
    from = out.find(piece, from);
    if (from == std::string::npos) return piece;
    from += piece.size();
  }
  return {};
}

// Type nihao, pick the first candidate: 你好 is committed. The third candidate of "ni", picked
// next, is learned and saved, so the next run offers it first.
TEST(TermHost, NihaoCommitsNihaoAndAPickIsFirstInTheNextRun) {
  if (!have_coredata()) GTEST_SKIP() << "no coredata/";
  const fs::path home = fresh_data_home("nihao");
  const HostRun first = run_host(home, "--keys 'nihao1ni3'");
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(missing_in_order(first.out, {"composition: nihao|\npage 1/", "key: 1\ncommit: 你好\n",
                                         "key: 3\ncommit: "}),
            "")
      << first.out;
  EXPECT_TRUE(fs::exists(home / "vorlen" / "userdata.json"));
  const std::size_t at = first.out.rfind("commit: ") + 8;
  const std::string picked = first.out.substr(at, first.out.find('\n', at) - at);
  const HostRun second = run_host(home, "--keys 'ni'");
  EXPECT_NE(second.out.find("composition: ni|\npage 1/57: *1." + picked + " "), std::string::npos)
      << picked << "\n"
      << second.out;
}

// Caret moves, deleting, cancelling, committing the letters, paging, selecting, text typed
// with nothing composed, switching the scheme and annotation.
TEST(TermHost, BatchKeysEditPageAndSwitch) {
  if (!have_coredata()) GTEST_SKIP() << "no coredata/";
  const HostRun run = run_host(fresh_data_home("edit"),
                               "--keys 'nihao<left><left><home><right><end><bs><esc>nihao<ret>"
                               "ni+-<down><space>A,<space><ctrl-p>wq<ctrl-p><ctrl-t>'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(
      missing_in_order(
          run.out,
          {"key: <left>\ncomposition: niha|o\n", "composition: nih|ao\n", "composition: |nihao\n",
           "composition: n|ihao\n", "composition: nihao|\n", "composition: niha|\n",
           "key: <esc>\nkey: n\n", "key: <ret>\ncommit: nihao\n",
           "key: +\ncomposition: ni|\npage 2/", "key: -\ncomposition: ni|\npage 1/", " 1.", " *2.",
           "key: <space>\ncommit: ", "message: scheme: wubi86\n", "composition: wq|\npage 1/",
           "message: scheme: pinyin\n", "message: annotation: ", "A, \n"}),
      "")
      << run.out;
}

// The user data enables the food pack: its words carry their badge, and the annotated commit
// spells its glyphs out as character and reading.
TEST(TermHost, UserDataPacksAndAnnotatedCommit) {
  if (!have_coredata()) GTEST_SKIP() << "no coredata/";
  const fs::path home = fresh_data_home("packs");
  fs::create_directories(home / "vorlen");
  std::ofstream(home / "vorlen" / "userdata.json")
      << R"({"version":1,"settings":{"correct":true},"packs":["food"]})";
  const HostRun run = run_host(home, "--keys 'lesha<esc>yinhanghangzhang<space>'");
  EXPECT_EQ(missing_in_order(run.out, {"叻沙 [饮食]", "commit: 银行(háng)行(háng)长(zhǎng)\n"}), "")
      << run.out;
}

// A learned word (imported before such words were refused), a typed key and a folder name that
// hold ESC, BEL, a C1 control or a bidirectional override: a terminal shown them raw would clear
// its screen, set its window title or turn the line around. The host spells each one out.
TEST(TermHost, ControlCharactersArePrintedAsVisibleEscapes) {
  if (!have_coredata()) GTEST_SKIP() << "no coredata/";
  const fs::path home = fresh_data_home("title\x1B]2;pwned\x07");
  fs::create_directories(home / "vorlen");
  // The word over 64 characters makes the host name the file at start.
  std::string overlong;
  for (int i = 0; i < 65; ++i) overlong += "好";
  std::ofstream(home / "vorlen" / "userdata.json")
      << R"({"version":1,"words":{"你\u001b[2J\u202e好":)"
      << R"({"readings":["ni3","a","a","a","a","a","ha3o"],"count":3,"pinned":true},)"
      << "\"" << overlong << R"(":{"readings":[],"count":3}}})";
  const HostRun run = run_host(home, "--keys 'niaaaaahao<space>\x1B\xC2\x9B'");
  ASSERT_EQ(run.status, 0) << run.out;
  for (const char* raw : {"\x1B", "\x07", "\xC2\x9B", "\u202E"}) {
    EXPECT_EQ(run.out.find(raw), std::string::npos) << run.out;
  }
  EXPECT_EQ(
      missing_in_order(
          run.out,
          {"title\\u001b]2;pwned\\u0007/vorlen/userdata.json held 1 learned word over 64 "
           "characters: left out\n",
           "page 1/", ".你\\u001b[2J\\u202e好 ", "commit: 你\\u001b[2J\\u202e好\n",
           "key: \\u001b\n", "key: \\u009b\n", "text: 你\\u001b[2J\\u202e好\\u001b\\u009b\n"}),
      "")
      << run.out;
}

// A FIFO at userdata.json would hold the host before it starts, and a file without end would
// be read until memory runs out: neither is read, and the host starts without learned words.
TEST(TermHost, UserDataThatIsNoRegularFileOrTooLargeIsNotRead) {
  if (!have_coredata()) GTEST_SKIP() << "no coredata/";
  const fs::path home = fresh_data_home("special");
  fs::create_directories(home / "vorlen");
  const fs::path user_file = home / "vorlen" / "userdata.json";
  {
    const fifo_fixture::Fifo fifo(user_file.string());
    ASSERT_TRUE(fifo.made());
    const HostRun run = run_host(home, "--keys 'ni'");
    EXPECT_NE(run.out.find("cannot read " + user_file.string() +
                           " (not a regular file): starting without the learned words"),
              std::string::npos)
        << run.out;
  }
  // 257 MB of nothing, taking no room on the disk.
  std::ofstream(user_file).close();
  ASSERT_EQ(::truncate(user_file.c_str(), 257 << 20), 0);
  const HostRun run = run_host(home, "--keys 'ni'");
  EXPECT_NE(run.out.find("cannot read " + user_file.string() + " (larger than 268435456 bytes)"),
            std::string::npos)
      << run.out;
}

// A dictionary that does not load is named by the file at fault and what is wrong with it.
TEST(TermHost, ADictionaryThatDoesNotLoadNamesTheFile) {
  const fs::path home = fresh_data_home("dictionary");
  struct Case {
    const char* name;
    void (*spoil)(const fs::path& dir);
    const char* said;  // after the folder
  };
  const Case cases[] = {
      {"missing", [](const fs::path& dir) { fs::remove(dir / "phrases.json"); },
       "/phrases.json is missing"},
      {"folder",
       [](const fs::path& dir) {
         fs::remove(dir / "words.json");
         fs::create_directory(dir / "words.json");
       },
       "/words.json is not a regular file"},
      {"invalid",
       [](const fs::path& dir) { std::ofstream(dir / "phrases.json") << R"({"a":[1]})"; },
       "/phrases.json: byte "},
  };
  for (const Case& c : cases) {
    const fs::path dir = tiny_dictionary(c.name);
    c.spoil(dir);
    const HostRun run = run_host(home, "--keys 'ni'", dir.string());
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out;
    EXPECT_NE(run.out.find(dir.string() + c.said), std::string::npos) << c.name << "\n" << run.out;
  }
}

// A file the engine can go without that does not load is named with where and why, and the host
// types on without it; a dictionary that loads whole gives no such notice.
TEST(TermHost, OptionalFilesThatDoNotLoadAreNamedWithWhy) {
  const fs::path home = fresh_data_home("optional");
  struct Case {
    const char* name;
    void (*spoil)(const fs::path& dir);
    const char* said;  // after "cannot use " and the folder; nullptr: no notice
  };
  const Case cases[] = {
      {"whole", [](const fs::path&) {}, nullptr},
      {"wordfreq", [](const fs::path& dir) { std::ofstream(dir / "wordfreq.json") << "[1]"; },
       "/wordfreq.json: byte 0: expected an object\n"},
      {"bigrams", [](const fs::path& dir) { std::ofstream(dir / "bigrams.json") << R"({"a":1})"; },
       "/bigrams.json: byte 5: expected an array\n"},
      {"wubi86",
       [](const fs::path& dir) { std::ofstream(dir / "wubi86_min.json") << R"({"_meta":1})"; },
       "/wubi86_min.json: byte 10: no \"codes\"\n"},
  };
  for (const Case& c : cases) {
    const fs::path dir = tiny_dictionary(std::string("optional_") + c.name);
    c.spoil(dir);
    // The first run builds the engine from the files, the second starts from the image the
    // first one left: both tell the same.
    for (const char* run_name : {"built", "from the image"}) {
      const HostRun run = run_host(home, "--keys 'ni'", dir.string());
      EXPECT_EQ(run.status, 0) << c.name << ", " << run_name << "\n" << run.out;
      if (c.said == nullptr) {
        EXPECT_EQ(run.out.find("cannot use"), std::string::npos) << run.out;
      } else {
        EXPECT_NE(run.out.find("vorlen_term: cannot use " + dir.string() + c.said),
                  std::string::npos)
            << c.name << ", " << run_name << "\n"
            << run.out;
      }
    }
  }
}

// The notice about an unreadable userdata.json names the file the next save keeps it under.
TEST(TermHost, TheKeptAsideNoticeNamesTheNameUsed) {
  const fs::path dir = tiny_dictionary("aside");
  const fs::path home = fresh_data_home("aside");
  fs::create_directories(home / "vorlen");
  std::ofstream(home / "vorlen" / "userdata.json") << "{";
  std::ofstream(home / "vorlen" / "userdata.json.unreadable") << "an earlier one";
  // Switching annotation saves the settings.
  const HostRun run = run_host(home, "--keys '<ctrl-t>'", dir.string());
  EXPECT_NE(run.out.find("the next save keeps that file as userdata.json.unreadable.1\n"),
            std::string::npos)
      << run.out;
  std::ifstream kept(home / "vorlen" / "userdata.json.unreadable.1");
  std::string text;
  EXPECT_TRUE(std::getline(kept, text) && text == "{") << text;
}

// The engine reads folder names as UTF-8: a folder whose name is not would be read under one
// name and saved under another, so neither folder is used.
TEST(TermHost, RefusesFoldersWhoseNamesAreNotUtf8) {
  const fs::path dir = tiny_dictionary("utf8");
  const fs::path home = fresh_data_home("utf8_\xFF");
  const fs::path lossy = scratch_path("utf8_\uFFFD");
  fs::remove_all(lossy);
  const HostRun saved = run_host(home, "--keys '<ctrl-t>'", dir.string());
  EXPECT_EQ(saved.status, 0) << saved.out;
  EXPECT_NE(saved.out.find("is not valid UTF-8: learned words are not kept"), std::string::npos)
      << saved.out;
  EXPECT_FALSE(fs::exists(lossy)) << saved.out;
  EXPECT_FALSE(fs::exists(home / "vorlen")) << saved.out;

  const fs::path bad_dir = tiny_dictionary("utf8_\xFF");
  const HostRun refused = run_host(fresh_data_home("utf8_ok"), "--keys 'ni'", bad_dir.string());
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_NE(refused.out.find("is not valid UTF-8"), std::string::npos) << refused.out;
}

TEST(TermHost, RefusesABadNotationAndAMissingTerminal) {
  const fs::path home = fresh_data_home("refusals");
  const HostRun bad = run_host(home, "--keys 'ni<enter>'");
  EXPECT_EQ(bad.status, 2) << bad.out;
  EXPECT_NE(bad.out.find("unknown key <enter>"), std::string::npos) << bad.out;
  const HostRun no_tty = run_host(home, "</dev/null");
  EXPECT_EQ(no_tty.status, 2) << no_tty.out;
  EXPECT_NE(no_tty.out.find("use --keys TEXT"), std::string::npos) << no_tty.out;
}

}  // namespace
