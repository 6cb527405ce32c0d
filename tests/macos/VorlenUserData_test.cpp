// The user data folder with its one-time repair, the enabled pack list read from the file, and
// loading the file into a handle: the first-run seeding and a file changed behind the cache.
#include "VorlenUserData.h"

#include <gtest/gtest.h>

#include "core/fifo_fixture.h"
#include "frontend_fixture.h"

namespace {

namespace fs = std::filesystem;
using frontend_fixture::FrontEnd;
using UserData = FrontEnd;

TEST_F(UserData, ADoubledFolderMovesIntoPlaceOnce) {
  const fs::path support = data.dir / "Library" / "Application Support";
  // A userdata.json inside a second "Application Support" under the first is the doubled path;
  // asking for the path moves the folder into user_folder() and removes the doubled one.
  handle_fixture::write_file(support / "Application Support" / "Selmaru输入法" / "userdata.json",
                             "{}");
  EXPECT_EQ(VorlenUserDataPath(), user_folder().string());
  EXPECT_TRUE(fs::exists(user_file()));
  EXPECT_FALSE(fs::exists(support / "Application Support" / "Selmaru输入法"));
  // The move is the only line logged, and it names the doubled folder it came from.
  EXPECT_EQ(p->log.captured(),
            std::vector<std::string>{"Vorlen: moved user data out of the doubled path " +
                                     (support / "Application Support" / "Selmaru输入法").string()});
  // With no Library folder known there is no user data path at all, so the lookup gives nullopt
  // instead of a guess.
  p->folders.library.reset();
  EXPECT_EQ(VorlenUserDataPath(), std::nullopt);
}

TEST_F(UserData, EnabledPacksAreTheFilesNonEmptyPackArray) {
  // Each case pairs the file text with the pack list expected back, which comes out compact: the
  // spaces of ["law", "it"] are gone in ["law","it"].
  struct Case {
    const char* file;  // null: no file
    // Nullopt for an empty array, a string, a top-level array or truncated JSON; only a non-empty
    // "packs" array in an object yields text.
    std::optional<std::string> packs;
  } cases[] = {
      {nullptr, std::nullopt},
      {R"({"packs": ["law", "it"], "version": 1})", R"(["law","it"])"},
      {R"({"packs":[]})", std::nullopt},
      {R"({"packs":"law"})", std::nullopt},
      {R"(["law"])", std::nullopt},
      {R"({"packs":["law"])", std::nullopt},
  };
  for (const auto& c : cases) {
    // Every case starts with no folder, so a file written by an earlier case cannot answer for
    // this one.
    fs::remove_all(user_folder());
    if (c.file) handle_fixture::write_file(user_file(), c.file);
    EXPECT_EQ(VorlenEnabledPacksJSON(), c.packs) << (c.file ? c.file : "no file");
  }
}

TEST_F(UserData, AFifoOrAFolderAtTheFileIsNoFile) {
  fs::remove_all(user_folder());
  // A folder and then a FIFO stand where the file would be, and both read as a missing file.
  fs::create_directories(user_file());
  EXPECT_EQ(VorlenEnabledPacksJSON(), std::nullopt) << "a folder";
  fs::remove_all(user_file());
  fifo_fixture::Fifo fifo(user_file().string());
  ASSERT_TRUE(fifo.made());
  EXPECT_EQ(VorlenEnabledPacksJSON(), std::nullopt) << "a FIFO";
}

TEST_F(UserData, AFirstRunSeedsAndLaterLoadsFollowTheFile) {
  handle_fixture::Handle h(data.create());
  // With no user file yet, the first load writes one holding the built-in words.
  VorlenLoadUserData(h);
  ASSERT_TRUE(fs::exists(user_file())) << "the built-in words are saved at once";
  EXPECT_NE(std::string(vorlen_ime_lexicon_export(h)), "");

  // Another handle rewrites the file, and the next load into h must read the new contents rather
  // than anything kept from its first load.
  save_user_data([](ImeHandle* other) { vorlen_ime_set_auto_hide(other, 3); });
  VorlenLoadUserData(h);
  EXPECT_EQ(vorlen_ime_get_auto_hide(h), 3u);

  // Bytes that are not UTF-8 make the load fail, and h keeps the auto-hide value of 3 from the
  // last good load.
  handle_fixture::write_file(user_file(), "\xff\xfe not utf-8");
  VorlenLoadUserData(h);
  EXPECT_EQ(vorlen_ime_get_auto_hide(h), 3u) << "an unreadable file leaves the handle as it was";
}

// A word of 65 characters that an older version imported: every handle loads without it, and
// the first load saves the file without it, so the log says so once, by number.
TEST_F(UserData, AWordOverSixtyFourCharactersIsLeftOutAndLoggedOnce) {
  std::string overlong;
  // Sixty-five copies of 好, one over the 64-character limit that the log line names.
  for (int i = 0; i < 65; ++i) overlong += "好";
  handle_fixture::write_file(user_file(), R"({"version":1,"words":{")" + overlong +
                                              R"(":{"readings":[],"count":3},"好你":)"
                                              R"({"readings":["ha3o","ni3"],"count":3}}})");
  handle_fixture::Handle first(data.create());
  handle_fixture::Handle second(data.create());
  // The first load drops the long word, counts 1 and saves the file without it; the second load
  // finds nothing to drop, so it logs nothing.
  VorlenLoadUserData(first);
  VorlenLoadUserData(second);
  EXPECT_EQ(p->log.captured(),
            std::vector<std::string>{"Vorlen: left out 1 learned word(s) over 64 characters"});
  const std::string file = handle_fixture::read_file(user_file());
  EXPECT_FALSE(handle_fixture::holds_learned_word(file, overlong)) << file;
  EXPECT_TRUE(handle_fixture::holds_learned_word(file, "好你")) << file;
  // The export writes one line per word: the word, then its readings, all separated by commas.
  EXPECT_EQ(std::string(vorlen_ime_lexicon_export(second)), "好你,ha3o,ni3\n");
}

}  // namespace
