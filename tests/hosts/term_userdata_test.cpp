// Two terminal hosts open on one user folder, as two terminals run them: each learns a word from
// what is typed into it and saves after every commit, and the file keeps the words of both.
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

}  // namespace
