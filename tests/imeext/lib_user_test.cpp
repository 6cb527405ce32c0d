// A handle's user data through the C interface: saving it, the JSON text and snapshot, the
// lexicon export, the version-check state and the enabled packs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "imeext/handle_fixture.h"
#include "vorlen_ime.h"

namespace {

using handle_fixture::DataSet;
using handle_fixture::Handle;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(SaveUser, WritesOnceAndLeavesTheTextInItsSlot) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  const auto folder = set.dir / "user" / "data";
  EXPECT_EQ(vorlen_ime_save_user(h, nullptr), 0);
  EXPECT_EQ(vorlen_ime_save_user(h, ""), 0);
  vorlen_ime_set_mode(h, 1);
  ASSERT_EQ(vorlen_ime_save_user(h, folder.c_str()), 1);
  const std::string written = read_file(folder / "userdata.json");
  EXPECT_NE(written.find("\"mode\":1"), std::string::npos) << written;
  EXPECT_EQ(vorlen_ime_save_user(h, folder.c_str()), 0) << "the file already holds this text";

  char* snapshot = vorlen_ime_user_json_snapshot(h);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot, written);
  std::free(snapshot);
  EXPECT_EQ(vorlen_ime_user_json(h), written);

  // A failed save leaves the slot alone: a plain file where the folder should be.
  const char* before = vorlen_ime_user_json(h);
  handle_fixture::write_file(set.dir / "plain", "x");
  vorlen_ime_set_mode(h, 2);
  EXPECT_EQ(vorlen_ime_save_user(h, (set.dir / "plain").c_str()), -1);
  EXPECT_EQ(before, written);
}

TEST(UpdateCheck, RecordsWhatACheckFound) {
  struct Step {
    const char* day;
    const char* latest;
    uint8_t want_result;
    const char* want_state;
  };
  const Step steps[] = {
      {nullptr, nullptr, 0, "|0"},
      {"", "99.0.0", 1, "|1"},                     // only the version
      {"2026-12-16", "", 0, "2026-12-16|1"},       // only the day; the version stays
      {"2026-12-17", "0.0.1", 1, "2026-12-17|0"},  // older than this engine
      {nullptr, "0.9.78", 1, "2026-12-17|0"},      // this engine's own version is not newer
  };
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  for (const Step& s : steps) {
    const std::string name =
        std::string(s.day ? s.day : "NULL") + "/" + (s.latest ? s.latest : "NULL");
    EXPECT_EQ(vorlen_ime_record_update_check(h, s.day, s.latest), s.want_result) << name;
    EXPECT_STREQ(vorlen_ime_update_state(h), s.want_state) << name;
  }
  vorlen_ime_record_update_check(h, nullptr, "99.0.0");
  EXPECT_STREQ(vorlen_ime_update_state(h), "2026-12-17|1");
  vorlen_ime_clear_update_flag(h);
  EXPECT_STREQ(vorlen_ime_update_state(h), "2026-12-17|0");
}

TEST(Packs, TheEnabledListAsJson) {
  struct Case {
    const char* set;
    const char* want;
  };
  const Case cases[] = {
      {nullptr, "[]"},
      {"", "[]"},
      {"not json", "[]"},
      {R"(["it","food","it"])", R"(["it","food"])"},
      {R"(["Food","a b"])", "[]"},  // ids are plain a-z0-9
  };
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  for (const Case& c : cases) {
    vorlen_ime_set_packs(h, R"(["law"])");
    vorlen_ime_set_packs(h, c.set);
    EXPECT_STREQ(vorlen_ime_get_packs(h), c.want) << (c.set ? c.set : "NULL");
  }
}

TEST(Lexicon, ExportAndNoErrorBeforeAnyImport) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  const char* exported = vorlen_ime_lexicon_export(h);
  ASSERT_NE(exported, nullptr);
  EXPECT_EQ(vorlen_ime_lexicon_last_error(h), nullptr);
  EXPECT_EQ(vorlen_ime_last_error(h), nullptr);
}

}  // namespace
