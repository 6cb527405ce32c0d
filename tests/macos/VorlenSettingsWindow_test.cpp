// The settings window: the options read from and written to the user data through the engine
// interface, the one-scheme rule, the word pack grid, the font version's display form, and the
// About tab's manual version check with its alerts answered by a script.
#include "VorlenSettingsWindow.h"

#include <gtest/gtest.h>

#include "VorlenPanelWindow.h"
#include "settings_fixture.h"

namespace {

namespace fs = std::filesystem;
using frontend_fixture::read_file;
using settings_fixture::find_view;
using settings_fixture::SettingsWindow;

// Only when the trimmed text ends in exactly six digits do those digits become three dotted pairs,
// so 240315 gives 24.03.15. Seven digits, five digits or no digits leave the trimmed text as
// given, and an empty input shows 未知.
TEST(FontVersionDisplay, ShowsSixTrailingDigitsAsThreePairs) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "未知"},
      {"Version 1.240315", "24.03.15"},
      {"  240315\n", "24.03.15"},
      {"Version 1.2403150", "Version 1.2403150"},
      {"Version 1.40315 ", "Version 1.40315"},
      {"未找到字库", "未找到字库"},
  };
  // The input is printed in quotes so that trailing spaces and newlines show in a failure.
  for (const auto& c : cases)
    EXPECT_EQ(VorlenSettingsWindow::fontVersionDisplay(c.in), c.out) << '"' << c.in << '"';
}

// The manifest has four entries, one of them without an id. Only the three entries with ids get
// switches, and an entry without a title shows its id alone.
TEST_F(SettingsWindow, OptionsShowWhatIsStoredAndSaveWhatIsChecked) {
  handle_fixture::write_file(data.dir / "packs" / "manifest.json",
                             R"([{"id":"law","title":"法律"},{"id":"it"},{"title":"无"},)"
                             R"({"id":"car","title":"汽车"}])");
  // These values are stored before the window opens, so the window has to read them back. Scheme
  // options (0, 1) leave only wubi on, and feature options (1, 0, 1) match suggest, typo and fuzzy
  // as the checks below read them.
  save_user_data([](ImeHandle* h) {
    vorlen_ime_set_scheme_options(h, 0, 1);
    vorlen_ime_set_feature_options(h, 1, 0, 1);
    vorlen_ime_set_auto_hide(h, 7);
    vorlen_ime_set_packs(h, R"(["car"])");
  });
  auto& w = open("options");
  EXPECT_EQ(w._win->title, "Selmaru输入法 设置");
  EXPECT_FALSE(w._optPinyin->on);
  EXPECT_TRUE(w._optWubi->on);
  EXPECT_TRUE(w._optSuggest->on);
  EXPECT_FALSE(w._optTypo->on);
  EXPECT_TRUE(w._optFuzzy->on);
  EXPECT_EQ(w._autoHideField->text, "7");
  ASSERT_EQ(w._packSwitches.size(), 3u);
  EXPECT_EQ(w._packSwitches[0]->text, "法律（law）");
  EXPECT_EQ(w._packSwitches[1]->text, "it");
  EXPECT_EQ(w._packSwitches[2]->text, "汽车（car）");
  // Places follow manifest position, two per row. car is the fourth entry, so it sits one column
  // over (220) and one row on (24 lower in y) from law.
  EXPECT_EQ(w._packSwitches[2]->frame.origin,
            (plat::Point{w._packSwitches[0]->frame.origin.x + 220,
                         w._packSwitches[0]->frame.origin.y - 24}))
      << "the entry without an id leaves its place empty";
  EXPECT_FALSE(w._packSwitches[0]->on);
  EXPECT_TRUE(w._packSwitches[2]->on);

  // These clicks turn pinyin and typo on, car off, and it and law on. The field's surrounding
  // spaces are trimmed by the save.
  click(*w._optPinyin);
  click(*w._optTypo);
  click(*w._packSwitches[2]);
  click(*w._packSwitches[1]);
  click(*w._packSwitches[0]);
  w._autoHideField->text = " 25 ";
  click("保存");
  EXPECT_EQ(w._optionsStatus->text, "已保存");
  EXPECT_EQ(notified, 1);

  auto saved = saved_user_data();
  // Both schemes now read 1, and the typo feature reads 1 after its click.
  EXPECT_EQ(vorlen_ime_get_scheme_option(*saved, 0, 0), 1);
  EXPECT_EQ(vorlen_ime_get_scheme_option(*saved, 1, 0), 1);
  EXPECT_EQ(vorlen_ime_get_feature_option(*saved, 1, 0), 1);
  EXPECT_EQ(vorlen_ime_get_auto_hide(*saved), 25u);
  EXPECT_STREQ(vorlen_ime_get_packs(*saved), R"(["law","it"])") << "in the manifest's order";
}

// Empty or blank text stores the default of 10, and 0 is accepted. 86400 is the upper bound, and
// leading zeros read as decimal, so 007 gives 7.
TEST_F(SettingsWindow, TheAutoHideFieldTakesWholeSecondsUpToADay) {
  struct Case {
    const char* typed;
    std::uint32_t stored;
  } cases[] = {{"", 10}, {" \n", 10}, {" 0 ", 0}, {"86400", 86400}, {"007", 7}};
  for (const auto& c : cases) {
    auto& w = open("options");
    w._autoHideField->text = c.typed;
    click("保存");
    EXPECT_EQ(w._optionsStatus->text, "已保存") << '"' << c.typed << '"';
    EXPECT_EQ(vorlen_ime_get_auto_hide(*saved_user_data()), c.stored) << '"' << c.typed << '"';
  }

  // Anything else is refused: the stored value shows again and nothing is saved.
  save_user_data([](ImeHandle* h) { vorlen_ime_set_auto_hide(h, 25); });
  const std::string before = read_file(user_file());
  const int notifiedBefore = notified;
  // The refused inputs are letters, a unit suffix, either sign, a fraction, one past a day, and a
  // value past 32 bits. Each pass also clicks fuzzy, so a save that went through would change the
  // file even with the bad field.
  for (const char* typed : {"abc", "12s", "-1", "+5", "1.5", "86401", "4294967296"}) {
    auto& w = open("options");
    click(*w._optFuzzy);
    w._autoHideField->text = typed;
    click("保存");
    // The field goes back to the stored 25, and the file stays byte for byte as it was.
    EXPECT_EQ(w._autoHideField->text, "25") << typed;
    EXPECT_EQ(w._optionsStatus->text, "自动隐藏的秒数须为 0 到 86400 的整数；未保存") << typed;
    EXPECT_EQ(read_file(user_file()), before) << typed;
  }
  EXPECT_EQ(notified, notifiedBefore);
}

// Unchecking pinyin leaves wubi as the only scheme, which disables it. Checking pinyin again
// enables both.
TEST_F(SettingsWindow, TheLastCheckedSchemeCannotBeUnchecked) {
  auto& w = open("options");
  click(*w._optPinyin);
  EXPECT_FALSE(w._optPinyin->on);
  EXPECT_FALSE(w._optWubi->enabled);
  click(*w._optWubi);
  EXPECT_TRUE(w._optWubi->on) << "a disabled checkbox ignores the click";
  click(*w._optPinyin);
  EXPECT_TRUE(w._optPinyin->enabled);
  EXPECT_TRUE(w._optWubi->enabled);
}

// With 20 ids only p0 to p15 get switches, two per row, so the first and last of the eight rows
// are 7 × 24 apart in y.
TEST_F(SettingsWindow, AManifestOf20PacksShows16InEightRowsThatScrollAboveTheSaveButton) {
  std::string manifest = "[";
  for (int i = 0; i < 20; ++i) manifest += (i ? "," : "") + plat::format(R"({"id":"p%d"})", i);
  handle_fixture::write_file(data.dir / "packs" / "manifest.json", manifest + "]");
  auto& w = open("options");
  ASSERT_EQ(w._packSwitches.size(), 16u);
  EXPECT_EQ(w._packSwitches[15]->identifier, "p15");
  EXPECT_EQ(w._packSwitches[15]->frame.origin.x - w._packSwitches[14]->frame.origin.x, 220);
  EXPECT_EQ(w._packSwitches[0]->frame.origin.y - w._packSwitches[15]->frame.origin.y, 7 * 24);

  // The grid lies clear of the status line and the Save button.
  auto in_window = [](const plat::View& v) { return v.convert_to_window(v.bounds()); };
  ASSERT_TRUE(w._packGrid);
  const plat::Rect grid = in_window(*w._packGrid);
  EXPECT_EQ(plat::overlap_area(grid, in_window(*w._optionsStatus)), 0);
  EXPECT_EQ(plat::overlap_area(grid, in_window(*find_view(w._tabs, "保存"))), 0);

  // Every pack can be switched: scrolled to, then clicked where the window shows it.
  for (std::size_t i = 0; i < w._packSwitches.size(); ++i) {
    // Switch i sits in row i / 2, so scrolling the grid's document by 24 per row brings that row
    // into view before the click.
    w._packGrid->scroll_document_to(24 * double(i / 2));
    click(*w._packSwitches[i]);
    EXPECT_TRUE(w._packSwitches[i]->on) << w._packSwitches[i]->identifier;
  }
  click("保存");
  EXPECT_EQ(w._optionsStatus->text, "已保存");
  EXPECT_STREQ(vorlen_ime_get_packs(*saved_user_data()),
               R"(["p0","p1","p2","p3","p4","p5","p6","p7","p8","p9","p10","p11","p12","p13",)"
               R"("p14","p15"])");
}

// The second id carries a quote, a bracket and a comma, and it reaches its switch unchanged. All
// three switches are checked before the save.
TEST_F(SettingsWindow, APackIdWithAQuoteCannotSpoilTheSavedList) {
  handle_fixture::write_file(data.dir / "packs" / "manifest.json",
                             R"([{"id":"law"},{"id":"x\"],\"y"},{"id":"car"}])");
  auto& w = open("options");
  ASSERT_EQ(w._packSwitches.size(), 3u);
  EXPECT_EQ(w._packSwitches[1]->identifier, "x\"],\"y");
  for (const auto& box : w._packSwitches) click(*box);
  click("保存");
  EXPECT_STREQ(vorlen_ime_get_packs(*saved_user_data()), R"(["law","car"])")
      << "the odd id is dropped by the engine, the others stay";
}

// Removing index.json leaves no engine. The window then shows defaults: pinyin, wubi and typo on,
// suggest and fuzzy off, and 10 seconds. Saving writes no user file and notifies nobody.
TEST_F(SettingsWindow, WithoutAnEngineTheDefaultsShowAndNothingIsSaved) {
  fs::remove(data.dir / "index.json");
  auto& w = open("options");
  EXPECT_TRUE(w._optPinyin->on && w._optWubi->on && w._optTypo->on);
  EXPECT_FALSE(w._optSuggest->on || w._optFuzzy->on);
  EXPECT_EQ(w._autoHideField->text, "10");
  click("保存");
  EXPECT_EQ(w._optionsStatus->text, "引擎未就绪，无法保存");
  EXPECT_FALSE(fs::exists(user_file()));
  EXPECT_EQ(notified, 0);
}

// Opening the About tab hides a shown panel. showSettings on the open window keeps the tab that
// was selected and makes the application active.
TEST_F(SettingsWindow, AboutShowsTheVersionsAndReopensOnTheSameTab) {
  VorlenPanelWindow::sharedPanel()->showPanel();
  auto& w = open("about");
  EXPECT_FALSE(VorlenPanelWindow::sharedPanel()->isPanelVisible());
  EXPECT_TRUE(find_view(w._tabs, "Selmaru输入法 0.9.78"));
  EXPECT_TRUE(find_view(w._tabs, "字库版本：未找到字库"));
  w._tabs->select_tab("lexicon");
  VorlenSettingsWindow::showSettings();
  EXPECT_EQ(w._tabs->tabs.at(w._tabs->selected_tab).identifier, "lexicon");
  EXPECT_TRUE(w._win->visible());
  EXPECT_TRUE(p->application_active);
}

// Requests are routed by URL prefix: those to the primary host get the first response and any
// other gets the fallback.
class ManualCheck : public SettingsWindow {
 protected:
  // Clicks the About tab's button and lets the answer arrive; the button while it waits.
  void check(plat::UrlResponse primary, plat::UrlResponse fallback) {
    p->url.responder = [=](const plat::UrlRequest& r) {
      return r.url.starts_with("https://primary.test/") ? primary : fallback;
    };
    auto& w = open("about");
    auto button = find_view(w._tabs, "检查新版本");
    ASSERT_TRUE(button);
    click(*button);
    // While the answer is pending the button reads 检查中… and is disabled. run_due delivers the
    // answer and restores the button.
    EXPECT_EQ(button->text, "检查中…");
    EXPECT_FALSE(button->enabled);
    p->main.run_due();
    EXPECT_EQ(button->text, "检查新版本");
    EXPECT_TRUE(button->enabled);
  }
};

TEST_F(ManualCheck, AnswersInAnAlert) {
  // A status of 0 with a connect error stands for no answer at all. Its alert joins the error's
  // description with its code in parentheses.
  const plat::UrlResponse refused{
      0, "", plat::UrlError{plat::url_error::kCannotConnectToHost, "Could not connect."}};
  struct Case {
    const char* name;
    plat::UrlResponse primary;
    plat::Alert alert;
  } cases[] = {
      {"no answer",
       refused,
       {"无法连接版本服务", "Could not connect. (NSURLError -1004)", {"关闭"}}},
      {"no version", {200, "<html>down</html>", {}}, {"无法解析服务端的版本信息。", "", {"关闭"}}},
      {"same version",
       {200, R"({"version":"0.9.78"})", {}},
       {"当前已是最新版", "当前安装的是 0.9.78，服务端发布的是 0.9.78。", {"关闭"}}},
  };
  for (const auto& c : cases) {
    p->ui.alerts.clear();
    // The fallback is refused in every case.
    check(c.primary, refused);
    ASSERT_EQ(p->ui.alerts.size(), 1u) << c.name;
    EXPECT_EQ(p->ui.alerts[0].message, c.alert.message) << c.name;
    EXPECT_EQ(p->ui.alerts[0].informative, c.alert.informative) << c.name;
    EXPECT_EQ(p->ui.alerts[0].buttons, c.alert.buttons) << c.name;
  }
  // None of the three alerts opened a page.
  EXPECT_TRUE(p->workspace.opened_urls.empty());
  EXPECT_EQ(notified, 1) << "only the answer with a version changed the user data";
}

TEST_F(ManualCheck, AnErrorStatusGoesToTheFallbackAndTheLogKeepsTheBodysStart) {
  std::string page = "<html>";
  for (int i = 0; i < 100; ++i) page += "页";
  // The primary's 503 sends the check to the fallback, giving two answered requests, and the
  // fallback's HTML page has no version.
  check({503, R"({"version":"9.9.9"})", {}}, {200, page, {}});
  ASSERT_EQ(p->url.answered.size(), 2u);
  ASSERT_EQ(p->ui.alerts.size(), 1u);
  EXPECT_EQ(p->ui.alerts[0].message, "无法解析服务端的版本信息。");
  // 200 bytes cut back to the last whole character: "<html>" and 64 of the three-byte 页.
  std::string start = "<html>";
  // "<html>" is 6 bytes and 64 × 3 is 192, giving 198 bytes, since a 65th character would cross
  // 200.
  for (int i = 0; i < 64; ++i) start += "页";
  EXPECT_EQ(p->log.captured().back(), "Vorlen: version check got no version; body: " + start);
}

TEST_F(ManualCheck, ANewerVersionOffersTheDownloadPageAndClearsTheFinding) {
  // Recording a check that found 9.0.0 leaves the state ending in |1, and the panel is told an
  // update exists, so the test can see both cleared.
  save_user_data([](ImeHandle* h) { vorlen_ime_record_update_check(h, "2020-01-01", "9.0.0"); });
  ASSERT_EQ(std::string(vorlen_ime_update_state(*saved_user_data())), "2020-01-01|1");
  VorlenPanelWindow::sharedPanel()->setUpdateAvailable(true);
  // Answer 0 picks the first button, 打开下载页, which opens the primary host's download page.
  p->ui.alert_answers = {0};
  check({200, R"({"version":"9.1.0"})", {}}, {});
  EXPECT_FALSE(VorlenPanelWindow::sharedPanel()->updateAvailable());
  ASSERT_EQ(p->ui.alerts.size(), 1u);
  EXPECT_EQ(p->ui.alerts[0].message, "发现新版本 9.1.0");
  EXPECT_EQ(p->ui.alerts[0].informative, "当前安装的是 0.9.78。\n\n本设置不直接下载或安装更新。");
  EXPECT_EQ(p->ui.alerts[0].buttons, (std::vector<std::string>{"打开下载页", "关闭"}));
  EXPECT_EQ(p->workspace.opened_urls, std::vector<std::string>{"https://primary.test/vorlen/ime/"});
  EXPECT_EQ(std::string(vorlen_ime_update_state(*saved_user_data())), "2020-01-01|0")
      << "no day recorded, the finding cleared";
  EXPECT_EQ(p->log.captured().back(), "Vorlen: version check: published=9.1.0 ours=0.9.78 newer=1");

  p->ui.alert_answers = {1};
  check({200, R"({"version":"9.1.0"})", {}}, {});
  EXPECT_EQ(p->workspace.opened_urls.size(), 1u) << "\"关闭\" opens nothing";
}

}  // namespace
