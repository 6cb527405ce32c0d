// The terminal host's user data: two hosts open on one user folder, as two terminals run them,
// each learning a word from what is typed into it and saving after every commit (the file keeps
// the words of both); a word over 64 characters left out; a failed save tried at quitting.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "imeext/handle_fixture.h"
#include "term_keys.h"
#include "term_session.h"
#include "term_userdata.h"

namespace {

namespace fs = std::filesystem;

void type(term::TermSession& session, const char* notation) {
  const auto keys = term::parse_key_notation(notation);
  ASSERT_TRUE(keys.ok()) << keys.error();
  for (const term::Key& key : *keys) term::apply_key(session, key);
}

TEST(TermUserData, TwoHostsOnOneFolderKeepTheWordsOfBoth) {
  handle_fixture::DataSet set;
  const std::string folder = (set.dir / "user").string();
  std::string notice;
  auto first = term::open_session(set.dir.string(), folder, notice);
  auto second = term::open_session(set.dir.string(), folder, notice);
  ASSERT_TRUE(first.ok() && second.ok()) << notice;

  // The tiny dictionary has none of these three-character texts: committing one learns it.
  type(*first, "nihaoni<space>");
  type(*second, "nihaohao<space>");
  type(*first, "haonihao<space>");
  const std::string file = handle_fixture::read_file(fs::path(folder) / "userdata.json");
  for (const char* word : {"你好你", "你好好", "好你好"}) {
    EXPECT_TRUE(handle_fixture::holds_learned_word(file, word)) << word << " in " << file;
  }
}

// A word of 65 characters that an older version imported cost seconds at every start: it is
// left out, the notice counts it without showing it, and the file saved at once no longer holds
// it, so the next start says nothing.
TEST(TermUserData, AWordOverSixtyFourCharactersIsLeftOutAndToldOnce) {
  handle_fixture::DataSet set;
  const fs::path folder = set.dir / "user";
  std::string overlong;
  for (int i = 0; i < 65; ++i) overlong += "好";
  handle_fixture::write_file(folder / "userdata.json",
                             R"({"version":1,"words":{")" + overlong +
                                 R"(":{"readings":[],"count":3},"好你":{"readings":["ha3o","ni3"],)"
                                 R"("count":3}}})");
  std::string notice;
  auto session = term::open_session(set.dir.string(), folder.string(), notice);
  ASSERT_TRUE(session.ok()) << session.error();
  EXPECT_EQ(notice, (folder / "userdata.json").string() +
                        " held 1 learned word over 64 characters: left out");
  const std::string file = handle_fixture::read_file(folder / "userdata.json");
  EXPECT_FALSE(handle_fixture::holds_learned_word(file, overlong)) << file;
  EXPECT_TRUE(handle_fixture::holds_learned_word(file, "好你")) << file;

  notice.clear();
  ASSERT_TRUE(term::open_session(set.dir.string(), folder.string(), notice).ok());
  EXPECT_EQ(notice, "");
}

// A save that fails while the host runs (here a folder stands where userdata.json goes) is tried
// once more at quitting, so the word it carried is kept once the way is clear; when that fails
// too, the host says so.
TEST(TermUserData, AFailedSaveIsTriedAgainAtQuitting) {
  for (const bool cleared : {true, false}) {
    handle_fixture::DataSet set;
    const fs::path folder = set.dir / "user";
    std::string notice;
    auto session = term::open_session(set.dir.string(), folder.string(), notice);
    ASSERT_TRUE(session.ok()) << session.error();
    fs::create_directories(folder / "userdata.json");
    type(*session, "nihaoni<space>");
    EXPECT_EQ(session->message, "could not save the user data in " + folder.string()) << cleared;
    if (cleared) fs::remove(folder / "userdata.json");

    const std::string told = term::save_before_quitting(*session);
    if (cleared) {
      EXPECT_EQ(told, "") << told;
      EXPECT_TRUE(handle_fixture::holds_learned_word(
          handle_fixture::read_file(folder / "userdata.json"), "你好你"));
    } else {
      EXPECT_EQ(told, "could not save the user data in " + folder.string() +
                          " at quitting either: what was learned since the last save is lost");
    }
  }
}

}  // namespace
