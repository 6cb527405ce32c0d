// Reading the front end's Info.plist, resource lookup, user defaults and scripted dialogs.
#include "bundle.h"

#include <gtest/gtest.h>

#include <fstream>

#include "appkit.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch_dir(const char* name) {
  // The folder name carries the test's name and the process id, and any folder left from an
  // earlier run is removed first.
  fs::path dir = fs::temp_directory_path() /
                 ("vorlen-bundle-" + std::string(name) + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void write_file(const fs::path& p, std::string_view text) {
  // Binary mode writes the bytes as given; the temporary stream closes at the end of the
  // statement, so the file is complete before the next line reads it.
  std::ofstream(p, std::ios::binary) << text;
}

TEST(Bundle, ReadsTheFrontEndInfoPlist) {
  auto info = plat::read_info_plist(VORLEN_APP_INFO_PLIST);
  ASSERT_TRUE(info) << info.error();
  plat::Bundle b{*info, {}};
  EXPECT_TRUE(b.identifier() && !b.identifier()->empty());
  EXPECT_TRUE(b.info_value("InputMethodConnectionName"));
  // One version for the bundle and the engine: the update check compares against both.
  EXPECT_EQ(b.info_value("CFBundleShortVersionString"), VORLEN_VERSION);
  EXPECT_EQ(b.info_value("LSBackgroundOnly"), "1");
  // Only top-level keys with a plain value are kept; a key whose value is an array or dict is left
  // out.
  EXPECT_FALSE(b.info_value("tsVisibleInputModeOrderedArrayKey")) << "nested keys are skipped";
}

TEST(Bundle, PlistValuesAndRefusals) {
  fs::path dir = scratch_dir("plist");
  // The sample holds an escaped ampersand, an empty string written in full and self-closing, an
  // integer and an array.
  write_file(dir / "ok.plist",
             "<?xml version=\"1.0\"?><plist><dict><key>A</key><string>x &amp; y</string>"
             "<key>Empty</key><string></string><key>E2</key><string/>"
             "<key>N</key><integer>3</integer><key>L</key><array><string>q</string></array>"
             "</dict></plist>");
  auto ok = plat::read_info_plist(dir / "ok.plist");
  ASSERT_TRUE(ok) << ok.error();
  // The ampersand is decoded, the integer is kept as the text "3", and the array key L is missing.
  std::map<std::string, std::string> want{{"A", "x & y"}, {"Empty", ""}, {"E2", ""}, {"N", "3"}};
  EXPECT_EQ(*ok, want);

  struct Case {
    const char* name;
    const char* text;
  } bad[] = {
      {"no dict", "<plist></plist>"},
      {"value without key", "<plist><dict><string>x</string></dict></plist>"},
      {"unterminated string", "<plist><dict><key>A</key><string>x</dict></plist>"},
  };
  // Each malformed plist makes the read fail as a whole rather than give back the keys it managed
  // to parse.
  for (const auto& c : bad) {
    write_file(dir / "bad.plist", c.text);
    EXPECT_FALSE(plat::read_info_plist(dir / "bad.plist")) << c.name;
  }
  EXPECT_FALSE(plat::read_info_plist(dir / "missing.plist")) << "missing file";
  fs::remove_all(dir);
}

TEST(Bundle, FindsResourcesByNameAndType) {
  fs::path dir = scratch_dir("res");
  write_file(dir / "index.json", "{}");
  plat::Bundle b{{}, dir};
  // The result is the file name.type in the resource folder, given only when that file exists.
  EXPECT_EQ(b.path_for_resource("index", "json"), dir / "index.json");
  EXPECT_FALSE(b.path_for_resource("wubi86_min", "json"));
  // A default Bundle has no resource folder, so every lookup fails.
  EXPECT_FALSE(plat::Bundle{}.path_for_resource("index", "json")) << "no resource folder";
  fs::remove_all(dir);
}

TEST(UserDefaults, KeepsValuesAcrossOpens) {
  fs::path dir = scratch_dir("defaults");
  fs::path file = dir / "Preferences" / "com.example.test.json";
  {
    auto d = plat::UserDefaults::open(file);
    EXPECT_FALSE(d.double_value("VorlenPanelOriginX"));
    d.set_double("VorlenPanelOriginX", 120.5);
    d.set_string("VorlenPanelOriginByScreen", "{\"1\":[3,4]}");
    d.set_dictionary("byScreen", {{"id1", "3,4"}, {"fr0,0,0,0", "5,6"}});
    d.set_string("gone", "x");
    d.remove("gone");
  }
  auto d = plat::UserDefaults::open(file);
  EXPECT_EQ(d.double_value("VorlenPanelOriginX"), 120.5);
  EXPECT_EQ(d.string_value("VorlenPanelOriginByScreen"), "{\"1\":[3,4]}");
  EXPECT_FALSE(d.string_value("gone"));
  EXPECT_EQ(d.dictionary_value("byScreen"),
            (std::map<std::string, std::string>{{"id1", "3,4"}, {"fr0,0,0,0", "5,6"}}));
  EXPECT_FALSE(d.dictionary_value("VorlenPanelOriginByScreen")) << "numbers are not texts";
  EXPECT_FALSE(d.dictionary_value("VorlenPanelOriginX")) << "not an object";
  write_file(file, "not json");
  // A file that is not JSON opens with no values instead of failing.
  EXPECT_TRUE(plat::UserDefaults::open(file).values.empty()) << "unreadable file starts empty";
  fs::remove_all(dir);
}

TEST(ScriptedUi, AnswersInOrderAndRecordsRequests) {
  plat::ScriptedUi ui;
  // Each answer list is used in order; once a list is empty, an alert returns 0 and a panel
  // returns nothing.
  ui.alert_answers = {1};
  ui.panel_answers = {fs::path("/tmp/x.tsv")};
  ui.menu_answers = {"fix"};
  int fixed = 0;
  EXPECT_EQ(ui.run_alert({"发现新版本 1.2", "", {"打开下载页", "关闭"}}), 1);
  EXPECT_EQ(ui.run_alert({"当前已是最新版", "", {"关闭"}}), 0) << "unscripted: first button";
  EXPECT_EQ(ui.run_panel({true, "", "Selmaru词库.tsv", {"tsv"}}), fs::path("/tmp/x.tsv"));
  EXPECT_FALSE(ui.run_panel({})) << "unscripted: cancelled";
  // The scripted answer "fix" runs that item's action once; the "copy" item has no action.
  ui.pop_up_menu({{{"copy", true, false, {}}, {"fix", true, false, [&] { ++fixed; }}}}, {});
  EXPECT_EQ(fixed, 1);
  // Every request is recorded, scripted or not: two alerts, two panels and one menu.
  EXPECT_EQ(ui.alerts.size(), 2u);
  EXPECT_EQ(ui.panels.size(), 2u);
  EXPECT_EQ(ui.menus.size(), 1u);
}

}  // namespace
