// Settings through the C interface: stored values against the caller's defaults, the live
// switches kept in step, scheme options, and copying the settings of a user data text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "imeext/handle_fixture.h"
#include "vorlen_ime.h"

namespace {

using handle_fixture::DataSet;
using handle_fixture::Handle;

// The settings object of the handle's user data as JSON without its unset (null) members:
// "\"settings\":{}" when none is stored.
std::string settings_json(ImeHandle* h) {
  // Takes the whole user JSON and cuts from "settings": to the first closing brace after it, so
  // this holds only while the settings object nests no object; with no settings member it returns
  // "".
  const std::string json = vorlen_ime_user_json(h);
  const auto start = json.find("\"settings\":");
  if (start == std::string::npos) return "";
  const std::string settings = json.substr(start, json.find('}', start) - start + 1);
  // Drops each null member with its trailing comma, then closes a dangling comma:
  // {"mode":1,"scheme":null} becomes {"mode":1,} and then {"mode":1}.
  const std::string set_only = std::regex_replace(settings, std::regex(R"("[a-z_]+":null,?)"), "");
  return std::regex_replace(set_only, std::regex(",}"), "}");
}

TEST(Settings, StoredValuesAgainstTheCallersDefault) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  // Nothing is stored yet, so each getter hands back the default the caller passes; auto-hide
  // takes no default and reads 10.
  EXPECT_EQ(vorlen_ime_get_mode(h, 2), 2);
  EXPECT_EQ(vorlen_ime_get_full_width(h, 1), 1);
  EXPECT_EQ(vorlen_ime_get_cn_punct(h, 0), 0);
  EXPECT_EQ(vorlen_ime_get_scheme_option(h, 0, 1), 1);
  EXPECT_EQ(vorlen_ime_get_feature_option(h, 1, 0), 0);
  EXPECT_EQ(vorlen_ime_get_auto_hide(h), 10u);

  vorlen_ime_set_mode(h, 9);  // stored as given
  vorlen_ime_set_full_width(h, 0);
  vorlen_ime_set_cn_punct(h, 2);
  vorlen_ime_set_auto_hide(h, 0);
  EXPECT_EQ(vorlen_ime_get_mode(h, 0), 9);
  EXPECT_EQ(vorlen_ime_get_full_width(h, 1), 0);
  // Set with 2, the punctuation switch reads back 1, not the value given.
  EXPECT_EQ(vorlen_ime_get_cn_punct(h, 0), 1);
  EXPECT_EQ(vorlen_ime_get_auto_hide(h), 0u);

  // The three values land on selectors 0, 1 and 2 as on, off, on.
  vorlen_ime_set_feature_options(h, 1, 0, 1);
  const struct {
    uint8_t selector;
    uint8_t want;
  } features[] = {{0, 1}, {1, 0}, {2, 1}, {200, 1}};
  for (const auto& f : features) {
    // Passing 1 - want as the default makes a check fail if the getter fell back to it; selector
    // 200 must still read 1 with default 0. The plus prints the byte as a number.
    EXPECT_EQ(vorlen_ime_get_feature_option(h, f.selector, 1 - f.want), f.want) << +f.selector;
  }
}

TEST(Settings, AnnotationSwitchLiveAndStored) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  EXPECT_EQ(vorlen_ime_get_correct(h, 0), 1) << "the live switch, not the default";
  EXPECT_EQ(vorlen_ime_correct_allowed(h), 1);
  // The stored switch goes on while the session switch goes off: the getters read the live 0, and
  // the stored JSON keeps true.
  vorlen_ime_set_correct(h, 1);
  vorlen_ime_set_correct_for_session(h, 0);
  EXPECT_EQ(vorlen_ime_get_correct(h, 1), 0);
  EXPECT_EQ(vorlen_ime_correct_allowed(h), 0);
  EXPECT_NE(settings_json(h).find("\"correct\":true"), std::string::npos) << settings_json(h);
}

TEST(Settings, SchemeAndItsOptions) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  EXPECT_EQ(vorlen_ime_scheme_locked(h), 0);
  vorlen_ime_set_scheme_options(h, 0, 0);
  EXPECT_EQ(settings_json(h), R"("settings":{})") << "both off is ignored";

  // Switching pinyin off while it is live moves the scheme to 1, and with one scheme left the
  // choice reads as locked.
  vorlen_ime_set_scheme_options(h, 0, 1);
  EXPECT_EQ(vorlen_ime_get_scheme(h), 1) << "pinyin switched off while live";
  EXPECT_EQ(vorlen_ime_scheme_locked(h), 1);
  EXPECT_EQ(vorlen_ime_get_scheme_option(h, 0, 1), 0);
  vorlen_ime_set_scheme(h, 0);
  EXPECT_EQ(vorlen_ime_get_scheme(h), 1) << "a scheme switched off is refused";

  // Switching wubi off instead moves the live scheme back to 0; with both on, nothing is locked.
  vorlen_ime_set_scheme_options(h, 1, 0);
  EXPECT_EQ(vorlen_ime_get_scheme(h), 0);
  vorlen_ime_set_scheme_options(h, 1, 1);
  EXPECT_EQ(vorlen_ime_scheme_locked(h), 0);
  vorlen_ime_set_scheme(h, 2);
  vorlen_ime_set_scheme_options(h, 0, 1);
  EXPECT_EQ(vorlen_ime_get_scheme(h), 2) << "the mixed scheme stays";
}

TEST(ApplyToggles, CopiesOnlyTheSettingsThatAreSet) {
  struct Case {
    const char* name;
    const char* json;
    const char* want_settings;  // after the handle loaded mode 1 and auto-hide 5
    uint8_t want_scheme;
    uint8_t want_correct;
  };
  // Each case starts from a handle that loaded mode 1 and auto-hide 5: a text without settings, an
  // unreadable one, or an out-of-range mode leaves them, while values the text sets replace them.
  const Case cases[] = {
      {"no settings", R"({"version":1})", R"("settings":{"mode":1,"auto_hide_secs":5})", 0, 1},
      {"unreadable", "{", R"("settings":{"mode":1,"auto_hide_secs":5})", 0, 1},
      {"mode 5 ignored", R"({"version":1,"settings":{"mode":5}})",
       R"("settings":{"mode":1,"auto_hide_secs":5})", 0, 1},
      {"mixed scheme is live pinyin", R"({"version":1,"settings":{"scheme":2,"correct":false}})",
       R"("settings":{"mode":1,"scheme":2,"correct":false,"auto_hide_secs":5})", 0, 0},
      {"wubi, one option copies both",
       R"({"version":1,"settings":{"scheme":1,"scheme_wubi":true,"mode":2,"auto_hide_secs":0}})",
       R"("settings":{"mode":2,"scheme":1,"scheme_wubi":true,"auto_hide_secs":0})", 1, 1},
  };
  DataSet set;
  for (const Case& c : cases) {
    Handle h(set.create());
    ASSERT_NE(h.h, nullptr);
    // The same base for every case, so want_settings compares against known values.
    vorlen_ime_load_user(h, R"({"version":1,"settings":{"mode":1,"auto_hide_secs":5}})");
    vorlen_ime_apply_toggles(h, c.json);
    EXPECT_EQ(settings_json(h), c.want_settings) << c.name;
    EXPECT_EQ(vorlen_ime_get_scheme(h), c.want_scheme) << c.name;
    // 9 is never a valid answer, so falling back to the default fails the check.
    EXPECT_EQ(vorlen_ime_get_correct(h, 9), c.want_correct) << c.name;
  }
}

TEST(ApplyToggles, FeatureFlagsReachTheLiveSession) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  vorlen_ime_apply_toggles(h, R"({"version":1,"settings":{"suggest":true}})");
  // With suggest on, the next words for 你 come back one per line; selector 0 reads this flag.
  EXPECT_STREQ(vorlen_ime_suggest(h, "你"), "好\n们");
  EXPECT_EQ(vorlen_ime_get_feature_option(h, 0, 0), 1);
  vorlen_ime_apply_toggles(h, R"({"version":1,"settings":{"suggest":false}})");
  EXPECT_STREQ(vorlen_ime_suggest(h, "你"), "");
}

// An exclusive hold of the folder's lock and its lock file's, as another process's save takes
// them, from open file descriptions of its own.
class HeldFolderLock {
 public:
  // Opens the folder as a directory and its lock file, made with mode 0600 if absent.
  explicit HeldFolderLock(const std::filesystem::path& folder)
      : _folder(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)),
        _file(::open((folder / "userdata.json.lock").c_str(), O_RDWR | O_CREAT, 0600)) {
    // Held only if both opens and both exclusive locks succeed; flock locks belong to each open
    // file description, so these conflict with the library's own even within this process.
    _held = _folder >= 0 && _file >= 0 && ::flock(_folder, LOCK_EX) == 0 &&
            ::flock(_file, LOCK_EX) == 0;
  }
  ~HeldFolderLock() {
    ::close(_file);
    ::close(_folder);
  }
  // A copy would close the same descriptors twice.
  HeldFolderLock(const HeldFolderLock&) = delete;
  HeldFolderLock& operator=(const HeldFolderLock&) = delete;
  bool held() const { return _held; }

 private:
  int _folder;
  int _file;
  bool _held = false;
};

// A setting changed here whose save failed, the folder's lock held past the bound, is not undone
// by the activation that follows: the next save writes it. Once it is saved, the file's value
// is taken again.
TEST(ApplyToggles, KeepsASettingWhoseSaveFailed) {
  DataSet set;
  const std::filesystem::path folder = set.dir / "user";
  const auto file = [&] { return handle_fixture::read_file(folder / "userdata.json"); };
  Handle h(set.create()), other(set.create());
  ASSERT_NE(h.h, nullptr);
  // The saved file starts with full_width false.
  vorlen_ime_load_user(h, R"({"version":1,"settings":{"full_width":false}})");
  ASSERT_EQ(vorlen_ime_save_user_merged(h, folder.c_str()), 1);

  vorlen_ime_set_full_width(h, 1);
  {
    const HeldFolderLock lock(folder);
    ASSERT_TRUE(lock.held());
    // The lock stays held past the bound, so this save reports -1 and the file keeps false.
    EXPECT_EQ(vorlen_ime_save_user_merged(h, folder.c_str()), -1);
  }
  // The file still says false, yet the handle keeps its unsaved 1 instead of taking the file's
  // value.
  vorlen_ime_apply_toggles(h, file().c_str());
  EXPECT_EQ(vorlen_ime_get_full_width(h, 9), 1);
  EXPECT_EQ(vorlen_ime_save_user_merged(h, folder.c_str()), 1);
  EXPECT_NE(file().find(R"("full_width":true)"), std::string::npos) << file();

  // Once h has saved, another handle writes false; applying the file now takes that value.
  vorlen_ime_load_user(other, file().c_str());
  vorlen_ime_set_full_width(other, 0);
  ASSERT_EQ(vorlen_ime_save_user_merged(other, folder.c_str()), 1);
  vorlen_ime_apply_toggles(h, file().c_str());
  EXPECT_EQ(vorlen_ime_get_full_width(h, 9), 0);
}

}  // namespace
