// The daily version check: due or not by the local day, what it records in the user data file
// whatever the answer, the notification to the sessions, and the log lines.
#include "VorlenUpdateChecker.h"

#include <gtest/gtest.h>

#include "VorlenPanelWindow.h"
#include "VorlenUserData.h"
#include "frontend_fixture.h"

namespace {

using frontend_fixture::FrontEnd;

plat::UrlResponse reply(const std::string& body) {
  return plat::UrlResponse{200, body, std::nullopt};
}
plat::UrlResponse refused() {
  return plat::UrlResponse{
      0, "", plat::UrlError{plat::url_error::kCannotConnectToHost, "Could not connect."}};
}

class DailyCheck : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    p->default_center.add_observer(VorlenUserDataChangedNotification, nullptr,
                                   [this](const plat::Notification&) { ++notified; });
  }
  // Answers the primary host with `primary` and the fallback with `fallback`.
  void answer(plat::UrlResponse primary, plat::UrlResponse fallback) {
    p->url.responder = [=](const plat::UrlRequest& r) {
      return r.url.starts_with("https://primary.test/") ? primary : fallback;
    };
  }
  // Activates a session: the check, then the main queue runs its completion.
  void activate() {
    VorlenUpdateChecker::checkForNewVersionIfDue();
    p->main.run_due();
  }
  std::string update_state() const { return vorlen_ime_update_state(*saved_user_data()); }
  bool badge() const { return VorlenPanelWindow::sharedPanel()->updateAvailable(); }

  int notified = 0;
};

TEST_F(DailyCheck, RecordsANewerVersionOncePerLocalDay) {
  answer(reply(R"({"version":"9.0.0"})"), refused());
  activate();
  ASSERT_EQ(p->url.answered.size(), 1u);
  EXPECT_EQ(p->url.answered[0].url, "https://primary.test/v1/ime-version?platform=macos");
  EXPECT_EQ(p->url.answered[0].request_timeout, 12);
  EXPECT_EQ(p->url.answered[0].headers,
            (std::vector<std::pair<std::string, std::string>>{{"Accept", "application/json"}}));
  EXPECT_EQ(update_state(), today() + "|1");
  EXPECT_TRUE(badge());
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(p->log.captured().back(),
            "Vorlen: version check for " + today() + ": published=9.0.0 ours=0.9.78 newer=9.0.0");

  // Same day: no second request, but the badge is set again from the stored state.
  VorlenPanelWindow::sharedPanel()->setUpdateAvailable(false);
  activate();
  EXPECT_EQ(p->url.answered.size(), 1u);
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(badge());

  // The next local day asks again; a published version equal to ours clears the finding.
  p->main.advance(86400);
  answer(reply(R"({"version":"0.9.78"})"), refused());
  activate();
  EXPECT_EQ(p->url.answered.size(), 2u);
  EXPECT_EQ(update_state(), today() + "|0");
  EXPECT_FALSE(badge());
  EXPECT_EQ(notified, 2);
}

TEST_F(DailyCheck, AFailedCheckRecordsTheDayAndKeepsTheFinding) {
  save_user_data([](ImeHandle* h) { vorlen_ime_record_update_check(h, "2020-01-01", "9.0.0"); });
  answer(refused(), refused());
  activate();
  EXPECT_EQ(p->url.answered.size(), 2u) << "the fallback is tried once";
  EXPECT_EQ(update_state(), today() + "|1");
  EXPECT_TRUE(badge()) << "from the stored finding; a failed fetch does not touch it";
  EXPECT_EQ(notified, 1);
  const auto log = p->log.captured();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2],
            "Vorlen: version check failed: Could not connect. (NSURLError -1004)");
  EXPECT_EQ(log.back(),
            "Vorlen: version check for " + today() + ": published= ours=0.9.78 newer=none");

  activate();  // no second attempt the same day
  EXPECT_EQ(p->url.answered.size(), 2u);
}

TEST_F(DailyCheck, AnAnswerWithoutAVersionClearsTheFindingWithoutFallback) {
  save_user_data([](ImeHandle* h) { vorlen_ime_record_update_check(h, "2020-01-01", "9.0.0"); });
  answer(reply("<html>maintenance</html>"), reply(R"({"version":"9.0.0"})"));
  activate();
  EXPECT_EQ(p->url.answered.size(), 1u);
  EXPECT_EQ(update_state(), today() + "|0");
}

TEST_F(DailyCheck, AnErrorStatusIsNoAnswerAndGoesToTheFallback) {
  save_user_data([](ImeHandle* h) { vorlen_ime_record_update_check(h, "2020-01-01", "9.0.0"); });
  answer(plat::UrlResponse{503, R"({"version":"0.9.78"})", std::nullopt}, refused());
  activate();
  EXPECT_EQ(p->url.answered.size(), 2u) << "the fallback is tried";
  EXPECT_EQ(update_state(), today() + "|1") << "the known newer version stays";
  EXPECT_TRUE(badge());
  EXPECT_EQ(p->log.captured().back(),
            "Vorlen: version check for " + today() + ": published= ours=0.9.78 newer=none");
}

TEST_F(DailyCheck, AReplyIsBoundedWhileItArrivesAndItsVersionMustBeNumbers) {
  answer(reply(R"({"version":"9.0.0<script>"})"), refused());
  activate();
  EXPECT_EQ(p->url.answered.at(0).max_body, 262144u);
  EXPECT_EQ(update_state(), today() + "|0") << "no version: nothing newer";
  EXPECT_FALSE(badge());
}

TEST_F(DailyCheck, KeepsWhatASessionSavedMeanwhile) {
  answer(reply(R"({"version":"9.0.0"})"), refused());
  VorlenUpdateChecker::shared();  // created with the file as it was (none yet)
  save_user_data([](ImeHandle* h) { vorlen_ime_set_auto_hide(h, 42); });
  activate();
  auto saved = saved_user_data();
  EXPECT_EQ(vorlen_ime_get_auto_hide(*saved), 42u);
  EXPECT_EQ(std::string(vorlen_ime_update_state(*saved)), today() + "|1");
}

TEST_F(DailyCheck, WithoutADictionaryFileNothingHappens) {
  std::filesystem::remove(data.dir / "wubi86_min.json");
  answer(reply(R"({"version":"9.0.0"})"), refused());
  activate();
  EXPECT_TRUE(p->url.answered.empty());
  EXPECT_EQ(VorlenUpdateChecker::shared()->ime(), nullptr);
}

}  // namespace
