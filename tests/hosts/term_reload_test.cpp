// The interactive terminal host left open on a pseudo-terminal while another process saves: the
// host takes the file again while it waits for a key, composing or not, and draws what changed;
// and when others cleared the learned words and saved many times, the word it then commits is
// saved onto the cleared file and the cleared words stay out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "host_on_terminal.h"
#include "imeext/handle_fixture.h"

namespace {

namespace fs = std::filesystem;
using handle_fixture::Handle;
using host_on_terminal::HostOnTerminal;

// Whether userdata.json in `folder` holds the learned word within `seconds`.
bool file_comes_to_hold(const fs::path& folder, const std::string& word, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (handle_fixture::holds_learned_word(handle_fixture::read_file(folder / "userdata.json"),
                                           word)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// More saves than the lineage of the file keeps (256): a host that went on from the file it
// loaded at start no longer finds that file among the ones the current one descends from, so its
// save took none of the words it held as removed and brought the cleared ones back.
TEST(TermReload, AnIdleHostKeepsALexiconClearedWhileOthersSavedThreeHundredTimes) {
  constexpr int kSavesElsewhere = 300;
  handle_fixture::DataSet set;
  const fs::path folder = set.dir / "home" / "vorlen";
  const char* const cleared[] = {"你好你", "好你好", "你你好"};
  {
    Handle earlier(set.create());
    for (const char* word : cleared) handle_fixture::learn(earlier, word);
    ASSERT_EQ(vorlen_ime_save_user_merged(earlier, folder.c_str()), 1);
  }

  HostOnTerminal host(set.dir, set.dir / "home");
  ASSERT_GT(host.pid, 0);
  ASSERT_TRUE(host.read_until("\x1b[?1049h", 20)) << host.output;

  {
    // Each merging save of another process draws a new id: learning and forgetting a word that
    // is no part of the test gives a change to save each time.
    Handle other(set.create());
    vorlen_ime_load_user(other, handle_fixture::read_file(folder / "userdata.json").c_str());
    vorlen_ime_lexicon_clear(other);
    ASSERT_EQ(vorlen_ime_save_user_merged(other, folder.c_str()), 1);
    for (int save = 1; save < kSavesElsewhere; ++save) {
      if (save % 2 == 1) {
        handle_fixture::learn(other, "好好好");
      } else {
        vorlen_ime_unlearn(other, "haohaohao", "好好好");
      }
      ASSERT_EQ(vorlen_ime_save_user_merged(other, folder.c_str()), 1) << save;
    }
  }

  host.type("nihaohao ");  // commits 你好好, which the tiny dictionary lacks: it is learned
  EXPECT_TRUE(file_comes_to_hold(folder, "你好好", 20)) << host.output;
  host.type("\x03");
  const int status = host.wait_for_end(20);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  Handle fresh(set.create());
  ASSERT_EQ(
      vorlen_ime_load_user(fresh, handle_fixture::read_file(folder / "userdata.json").c_str()), 1);
  const std::string lexicon = vorlen_ime_lexicon_export(fresh);
  EXPECT_NE(lexicon.find("你好好"), std::string::npos) << lexicon;
  for (const char* word : cleared) EXPECT_EQ(lexicon.find(word), std::string::npos) << lexicon;
}

// Another process switches the scheme: the host, waiting for a key, shows it without one, and
// keeps the letters it was composing.
TEST(TermReload, AHostWaitingForAKeyTakesAnotherSaveWithoutOne) {
  for (const char* typed : {"", "ni"}) {
    handle_fixture::DataSet set;
    const fs::path folder = set.dir / "home" / "vorlen";
    {
      Handle earlier(set.create());
      handle_fixture::learn(earlier, "你好你");
      ASSERT_EQ(vorlen_ime_save_user_merged(earlier, folder.c_str()), 1);
    }
    HostOnTerminal host(set.dir, set.dir / "home");
    ASSERT_GT(host.pid, 0);
    ASSERT_TRUE(host.read_until("\x1b[?1049h", 20)) << host.output;
    // The terminal writes each line break as "\r\r\n".
    const std::string composition = std::string("Composition: ") + typed + "\r";
    host.type(typed);
    ASSERT_TRUE(host.read_until(composition, 20)) << typed << host.output;

    {
      Handle other(set.create());
      vorlen_ime_load_user(other, handle_fixture::read_file(folder / "userdata.json").c_str());
      vorlen_ime_set_scheme(other, VORLEN_IME_SCHEME_WUBI86);
      ASSERT_EQ(vorlen_ime_save_user_merged(other, folder.c_str()), 1);
    }
    host.output.clear();
    ASSERT_TRUE(host.read_until("scheme: wubi86", 20)) << typed << host.output;
    EXPECT_TRUE(host.read_until(composition, 20)) << typed << host.output;

    host.type("\x03");
    const int status = host.wait_for_end(20);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << typed << ": status " << status;
  }
}

}  // namespace
