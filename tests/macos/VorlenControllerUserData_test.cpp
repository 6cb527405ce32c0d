// A session's side of userdata.json: the first run's seeded words saved at once, the settings
// read again at every activation, saves written in order on the save queue, and the reload (or
// the engine rebuilt for a new pack list) when another window saved.
#include <gtest/gtest.h>

#include "VLState.h"
#include "VorlenSettingsWindow.h"
#include "VorlenUserData.h"
#include "controller_fixture.h"
#include "settings_fixture.h"
#include "vorlen_ime.h"

namespace {

using controller_fixture::Sessions;
using frontend_fixture::read_file;
namespace fs = std::filesystem;

class SessionUserData : public Sessions {
 protected:
  static bool holds(ImeHandle* h, const std::string& text) {
    return std::string(vorlen_ime_user_json(h)).find(text) != std::string::npos;
  }
};

TEST_F(SessionUserData, TheFirstRunSeedsTheBuiltInWordsAndSavesThemAtOnce) {
  ASSERT_FALSE(fs::exists(user_file()));
  auto first = controller(newClient());
  ASSERT_TRUE(fs::exists(user_file()));
  const std::string saved = read_file(user_file());
  EXPECT_EQ(handle_fixture::without_lineage(saved), vorlen_ime_user_json(first->ime()));

  // The next session loads that file: nothing is left to seed and nothing is written.
  const auto written = fs::last_write_time(user_file());
  auto second = controller(newClient());
  EXPECT_EQ(vorlen_ime_seed_brand_words(second->ime()), 0u);
  EXPECT_EQ(fs::last_write_time(user_file()), written);
}

TEST_F(SessionUserData, SettingsAreReadAgainAtEveryActivation) {
  auto client = newClient();
  auto c = controller(client);
  vorlen_ime_learn(c->ime(), "nihao", "你你");
  server->activate(client);
  ASSERT_FALSE(VLStateFullWidth());

  save_user_data([](ImeHandle* h) { vorlen_ime_set_full_width(h, 1); });
  server->deactivate(client);
  server->activate(client);
  EXPECT_TRUE(VLStateFullWidth());
  EXPECT_TRUE(holds(c->ime(), "你你")) << "only the settings are read again";
}

TEST_F(SessionUserData, SavesAreWrittenOnTheSaveQueueInOrder) {
  auto c = controller(newClient());
  const std::string before = read_file(user_file());
  vorlen_ime_learn(c->ime(), "nihao", "你你");
  c->persistUserData();
  vorlen_ime_learn(c->ime(), "nihao", "好好");
  c->persistUserData();
  EXPECT_EQ(read_file(user_file()), before) << "nothing is written before the queue runs";

  p->save_queue.drain();
  p->main.run_due();
  EXPECT_EQ(handle_fixture::without_lineage(read_file(user_file())),
            vorlen_ime_user_json(c->ime()));
  EXPECT_NE(read_file(user_file()).find("好好"), std::string::npos);

  // A folder that cannot be made (its parent is a file) is reported once the write failed.
  fs::remove_all(user_folder().parent_path());
  handle_fixture::write_file(user_folder().parent_path(), "");
  p->log.clear();
  c->persistUserData();
  p->save_queue.drain();
  EXPECT_TRUE(log().empty()) << "reported on the main queue";
  p->main.run_due();
  EXPECT_EQ(log(), std::vector<std::string>{
                       "Vorlen: cannot write " + user_folder().string() +
                       " -- 纠音开关、输入方案、词频都不会保存（宿主程序可能处于沙盒中）"});
}

TEST_F(SessionUserData, ReadsWaitForTheSavesAlreadyQueued) {
  auto first = newClient(), second = newClient();
  auto a = controller(first), b = controller(second);
  server->activate(first);
  // Full width turned on in one session, then a quick switch to another application.
  vorlen_ime_set_full_width(a->ime(), 1);
  a->persistUserData();
  server->deactivate(first);
  server->activate(second);
  EXPECT_TRUE(VLStateFullWidth()) << "the toggle is not lost on the switch";

  // A word learned and saved in one session, then a window's change reloads every session.
  vorlen_ime_learn(b->ime(), "nihao", "你你");
  b->persistUserData();
  p->default_center.post(VorlenUserDataChangedNotification);
  EXPECT_TRUE(holds(a->ime(), "你你"));
  EXPECT_TRUE(holds(b->ime(), "你你")) << "the reload keeps the session's own save";

  // A word saved by a session, then the settings window opened at once: its lexicon shows it.
  vorlen_ime_learn(a->ime(), "haohao", "好好");
  a->persistUserData();
  VorlenSettingsWindow::showSettings();
  EXPECT_NE(VorlenSettingsWindow::shared()->_lexiconView->text.find("好好"), std::string::npos);
}

// A terminal host on the same folder and two sessions of this process each learn a word: every
// save merges its own changes into what the others saved, so no save drops another's word.
TEST_F(SessionUserData, WordsOfAHostBesideAndOfEverySessionAreKept) {
  auto a = controller(newClient()), b = controller(newClient());
  handle_fixture::Handle host(data.create());
  vorlen_ime_load_user(host, read_file(user_file()).c_str());
  vorlen_ime_learn(host, "haohao", "好好");
  ASSERT_EQ(vorlen_ime_save_user_merged(host, user_folder().c_str()), 1);

  vorlen_ime_learn(a->ime(), "nini", "你你");
  a->persistUserData();
  vorlen_ime_learn(b->ime(), "haoni", "好你");
  b->persistUserData();
  p->save_queue.drain();
  vorlen_ime_learn(host, "haohaohao", "好好好");
  ASSERT_EQ(vorlen_ime_save_user_merged(host, user_folder().c_str()), 1);
  const std::string file = read_file(user_file());
  for (const char* word : {"好好", "你你", "好你", "好好好"}) {
    EXPECT_TRUE(handle_fixture::holds_learned_word(file, word)) << word;
  }
}

TEST_F(SessionUserData, TheAboutTabsCheckReachesTheSessionsAndTheBadge) {
  save_user_data(
      [&](ImeHandle* h) { vorlen_ime_record_update_check(h, today().c_str(), "9.0.0"); });
  auto client = newClient();
  auto c = controller(client);
  server->activate(client);
  ASSERT_TRUE(panel().updateAvailable()) << "the stored finding; today's check already ran";

  // The About tab's check finds our own version and clears the finding.
  p->url.responder = [](const plat::UrlRequest&) {
    return plat::UrlResponse{200, R"({"version":"0.9.78"})", std::nullopt};
  };
  VorlenSettingsWindow::showSettings();
  auto& window = *VorlenSettingsWindow::shared();
  auto button = settings_fixture::find_view(window._tabs, "检查新版本");
  ASSERT_TRUE(button);
  button->action(*button);
  p->main.run_due();

  // The session saves a change of its own: the finding does not come back.
  vorlen_ime_learn(c->ime(), "nihao", "你你");
  c->persistUserData();
  p->save_queue.drain();
  EXPECT_EQ(std::string(vorlen_ime_update_state(*saved_user_data())), today() + "|0");
  server->deactivate(client);
  server->activate(client);
  EXPECT_FALSE(panel().updateAvailable());
}

TEST_F(SessionUserData, AnUnreadableFileIsKeptAsideByTheNextSave) {
  const std::string broken[] = {"{\"version\":1,", "{\"packs\":[\"\xFF\"]}"};
  for (const std::string& text : broken) {
    fs::remove_all(user_folder());
    handle_fixture::write_file(user_file(), text);
    auto c = controller(newClient());
    EXPECT_EQ(read_file(user_file()), text) << "loading leaves it alone, seeding nothing";

    vorlen_ime_learn(c->ime(), "nihao", "你你");
    c->persistUserData();
    p->save_queue.drain();
    p->main.run_due();
    EXPECT_EQ(read_file(user_folder() / "userdata.json.unreadable"), text);
    EXPECT_EQ(handle_fixture::without_lineage(read_file(user_file())),
              vorlen_ime_user_json(c->ime()));
  }
}

TEST_F(SessionUserData, AnotherWindowsSaveIsReloadedByEverySession) {
  auto client = newClient();
  auto a = controller(client), b = controller(newClient());
  server->activate(client);
  save_user_data([](ImeHandle* h) {
    vorlen_ime_learn(h, "nihao", "你你");
    vorlen_ime_set_scheme(h, 1);
  });
  p->default_center.post(VorlenUserDataChangedNotification);
  EXPECT_TRUE(holds(a->ime(), "你你"));
  EXPECT_TRUE(holds(b->ime(), "你你"));
  EXPECT_EQ(VLStateScheme(), 1);
  EXPECT_EQ(panel().button("scheme")->view->text, "五笔") << "the panel shows the new scheme";
  EXPECT_TRUE(tracedAnything("user data changed: reloaded and re-indexed for this session"));
  EXPECT_FALSE(tracedAnything("engine rebuilt")) << "the packs did not change";
}

TEST_F(SessionUserData, ANewPackListRebuildsTheEngineAndAFailedRebuildLeavesTheSessionInert) {
  auto client = newClient();
  auto c = controller(client);
  // An empty list is no list: no rebuild.
  handle_fixture::write_file(user_file(), R"({"version":1,"packs":[]})");
  p->default_center.post(VorlenUserDataChangedNotification);
  EXPECT_FALSE(tracedAnything("engine rebuilt"));

  handle_fixture::write_file(user_file(), R"({"version":1,"packs":["chengyu"]})");
  p->default_center.post(VorlenUserDataChangedNotification);
  EXPECT_TRUE(tracedAnything(R"(pack set changed -> engine rebuilt (["chengyu"]))"));
  EXPECT_EQ(c->packsJSON(), R"(["chengyu"])");
  ASSERT_NE(c->ime(), nullptr);

  handle_fixture::write_file(data.dir / "index.json", "{broken");
  handle_fixture::write_file(user_file(), R"({"version":1,"packs":["names"]})");
  p->default_center.post(VorlenUserDataChangedNotification);
  EXPECT_EQ(c->ime(), nullptr);
  server->activate(client);
  EXPECT_FALSE(plat::deliver_key(*server, client, plat::key_down(0, "n")));
  EXPECT_EQ(client->text_utf8(), "n");
}

}  // namespace
