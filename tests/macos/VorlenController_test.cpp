// Sessions coming and going: set-up without dictionary files, the annotation font registered
// once, the panel kept across a quick switch of sessions and hidden once the user has left for
// a foreign input source, the idle fade, and the selection poll's life.
#include <gtest/gtest.h>

#include "VLState.h"
#include "VorlenUserData.h"
#include "controller_fixture.h"
#include "vorlen_ime.h"

namespace {

using controller_fixture::Sessions;
namespace fs = std::filesystem;

constexpr const char* kFontResource = "Selmaru-Pinyin-Kai-Simplified.ttf";
constexpr const char* kForeignSource = "com.apple.keylayout.US";

void copyFont(const fs::path& to) {
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", to,
                fs::copy_options::overwrite_existing);
}

// Removing wubi86_min.json makes each controller's engine fail to start, so ime() is null for both
// sessions. The log then holds the missing/failed pair once per session. The copied font is valid,
// and only the first session registers it.
TEST_F(Sessions, WithoutDataFilesEverySessionPassesKeysAndTheFontIsRegisteredOnce) {
  fs::remove(data.dir / "wubi86_min.json");
  copyFont(data.dir / kFontResource);
  auto first = newClient(), second = newClient();
  ASSERT_EQ(controller(first)->ime(), nullptr);
  // Registration is not tried again: a font file broken since then goes unnoticed.
  handle_fixture::write_file(data.dir / kFontResource, "not a font");
  // The broken font file adds no font message: with registration already done, the four log lines
  // below are only the two pairs.
  ASSERT_EQ(controller(second)->ime(), nullptr);

  const std::string missing = "Vorlen: data files missing in " + data.dir.string();
  const std::string failed = "Vorlen: engine failed to start - input will pass through";
  EXPECT_EQ(log(), (std::vector<std::string>{missing, failed, missing, failed}));
  EXPECT_TRUE(front_state().font_registered);

  // An inert session's deliver_key returns false, leaving the key to the client, so "a" lands in
  // its text as typed.
  server->activate(first);
  EXPECT_FALSE(plat::deliver_key(*server, first, plat::key_down(0, "a")));
  EXPECT_EQ(first->text_utf8(), "a");
  EXPECT_TRUE(panel().isPanelVisible()) << "an inert session still shows the panel";
}

// A failed registration is not remembered the way a successful one is. Each of the two sessions
// tries again and logs the same message, and font_registered stays false.
TEST_F(Sessions, AFontThatCannotBeRegisteredIsTriedByEachSession) {
  struct Case {
    const char* name;
    const char* file_text;  // null: no font resource
    std::string message;
  } cases[] = {
      {"missing", nullptr,
       "Vorlen: bundled font Selmaru-Pinyin-Kai-Simplified.ttf not found - strip falls back to "
       "system font"},
      {"unreadable", "not a font",
       "Vorlen: font registration failed: Selmaru-Pinyin-Kai-Simplified.ttf cannot be read as a "
       "font"},
  };
  for (const Case& c : cases) {
    // The front state and log are cleared per case, so a registration or log lines from the
    // previous case do not carry over.
    reset_front_state();
    p->log.clear();
    fs::remove(data.dir / kFontResource);
    // A null file_text leaves the resource removed (the missing case); otherwise the written text
    // is not a readable font.
    if (c.file_text) handle_fixture::write_file(data.dir / kFontResource, c.file_text);
    controller(newClient());
    controller(newClient());
    EXPECT_EQ(log(), (std::vector<std::string>{c.message, c.message})) << c.name;
    EXPECT_FALSE(front_state().font_registered) << c.name;
  }
}

// The second activation comes 0.2 s after the deactivation, inside the backstop delay. So no
// backstop is traced, even with a foreign source current.
TEST_F(Sessions, SwitchingSessionsWithinTheBackstopDelayKeepsThePanel) {
  p->input_sources.current = plat::InputSource{kForeignSource};
  auto first = newClient(), second = newClient();
  server->activate(first);
  ASSERT_TRUE(panel().isPanelVisible());
  server->deactivate(first);
  p->main.advance(0.2);
  server->activate(second);
  p->main.advance(1);
  EXPECT_TRUE(panel().isPanelVisible());
  EXPECT_FALSE(tracedAnything("deactivate backstop"));

  // The deactivated session's client goes away before its backstop runs: the next session is
  // active, so the panel stays all the same.
  auto third = newClient();
  // The second session is deactivated and ended before its backstop can run; with the third
  // session active, the panel still stays.
  server->deactivate(second);
  server->activate(third);
  server->end_session(*second);
  p->main.advance(1);
  EXPECT_TRUE(panel().isPanelVisible());
  EXPECT_FALSE(tracedAnything("deactivate backstop"));
}

// Each case activates, deactivates and waits: at 0.3 s the panel is still shown, and at 0.4 s the
// backstop has run. A foreign identifier or a source without one hides the panel. The sister wubi
// source, or no current source at all, keeps it, traced with recheck=1.
TEST_F(Sessions, TheBackstopHidesThePanelOnlyForAForeignSource) {
  struct Case {
    std::optional<plat::InputSource> source;
    bool visible;
    const char* traced;
  } cases[] = {
      {plat::InputSource{kForeignSource}, false, "deactivate backstop active=0 recheck=0 -> HIDE"},
      {plat::InputSource{std::nullopt}, false, "deactivate backstop active=0 recheck=0 -> HIDE"},
      {plat::InputSource{"com.quorvantel.inputmethod.Selmaru.wubi"}, true,
       "deactivate backstop active=0 recheck=1 -> keep"},
      {std::nullopt, true, "deactivate backstop active=0 recheck=1 -> keep"},
  };
  auto client = newClient();
  for (const Case& c : cases) {
    // The name for failure messages is the identifier, "no identifier" for a source without one,
    // or "no source".
    const std::string name = c.source ? c.source->id.value_or("no identifier") : "no source";
    p->input_sources.current = c.source;
    server->activate(client);
    server->deactivate(client);
    p->main.advance(0.3);
    EXPECT_TRUE(panel().isPanelVisible()) << name << ": hidden before 0.35 s";
    p->main.advance(0.1);
    EXPECT_EQ(panel().isPanelVisible(), c.visible) << name;
    EXPECT_EQ(lastTraced(), c.traced) << name;
  }
}

// With no session active, selecting a source through the distributed center defers a check. The
// check hides the panel only for a foreign source, between 0.3 and 0.4 s after the selection.
TEST_F(Sessions, SwitchingToAForeignSourceHidesThePanelWhenNoSessionIsActive) {
  auto client = newClient();
  server->activate(client);
  server->deactivate(client);
  p->main.advance(1);  // the backstop keeps the panel: the source is still ours
  ASSERT_TRUE(panel().isPanelVisible());

  p->input_sources.select(plat::InputSource{"com.quorvantel.inputmethod.Selmaru.wubi"},
                          p->distributed_center);
  p->main.advance(1);
  EXPECT_TRUE(panel().isPanelVisible()) << "the sister input method keeps the panel";

  p->input_sources.select(plat::InputSource{kForeignSource}, p->distributed_center);
  p->main.advance(0.3);
  EXPECT_TRUE(panel().isPanelVisible());
  p->main.advance(0.1);
  EXPECT_FALSE(panel().isPanelVisible());
  EXPECT_EQ(lastTraced(), "tis-notify defer active=0 recheck=0 -> HIDE");
}

// While a session is active, the deferred check traces HIDE with active=1, yet the panel stays
// visible.
TEST_F(Sessions, ASwitchToAForeignSourceDuringASessionKeepsThePanel) {
  auto client = newClient();
  server->activate(client);
  p->input_sources.select(plat::InputSource{kForeignSource}, p->distributed_center);
  p->main.advance(1);
  EXPECT_TRUE(panel().isPanelVisible());
  EXPECT_EQ(lastTraced(), "tis-notify defer active=1 recheck=0 -> HIDE");
}

TEST_F(Sessions, ThePanelFadesAfterTheAutoHideTimeWithoutInputAndComesBackOnInput) {
  // The setting comes from the file, as the settings window writes it.
  save_user_data([](ImeHandle* h) { vorlen_ime_set_auto_hide(h, 0); });
  auto client = newClient();
  auto c = controller(client);
  server->activate(client);
  // With auto-hide 0, a full minute without input neither fades nor hides the panel.
  p->main.advance(60);
  EXPECT_TRUE(panel().isPanelVisible()) << "auto-hide 0 never fades";
  EXPECT_FALSE(panel().isFading());

  save_user_data([](ImeHandle* h) { vorlen_ime_set_auto_hide(h, 10); });
  // Posting the change notification makes the running session read the new auto-hide value of 10
  // from the file.
  p->default_center.post(VorlenUserDataChangedNotification);
  panel().onButton()("width");  // a button press is input
  // An open composition ("ni") holds the panel past the 10 s; cancelling it lets the idle clock
  // count again.
  vorlen_ime_key(c->ime(), "ni");
  p->main.advance(30);
  EXPECT_FALSE(panel().isFading()) << "a composition keeps the panel";
  vorlen_ime_cancel(c->ime());

  // This press resets the idle clock: at 9.9 s nothing fades, at 10.4 s the panel is fading, and 5
  // s later it is hidden.
  panel().onButton()("width");
  p->main.advance(9.9);
  EXPECT_FALSE(panel().isFading());
  p->main.advance(0.5);
  EXPECT_TRUE(panel().isFading());
  p->main.advance(5);
  EXPECT_FALSE(panel().isPanelVisible());

  panel().onStripAction()("copy");
  EXPECT_TRUE(panel().isPanelVisible()) << "a strip action brings the panel back";
  EXPECT_FALSE(panel().isFading());
}

// Activating a second session does not stop the first one's poll; only the first session's own
// deactivation does. That late deactivation leaves b as the active session.
TEST_F(Sessions, TheSelectionPollRunsWhileTheSessionIsActive) {
  auto first = newClient(), second = newClient();
  auto a = controller(first), b = controller(second);
  server->activate(first);
  EXPECT_TRUE(a->isSelectionPolling());
  server->activate(second);
  EXPECT_TRUE(b->isSelectionPolling());
  EXPECT_EQ(front_state().active.lock(), b);
  server->deactivate(first);
  EXPECT_FALSE(a->isSelectionPolling());
  EXPECT_EQ(front_state().active.lock(), b) << "a late deactivation leaves the active session";
}

TEST_F(Sessions, TheSettingsButtonOpensTheSettingsWindow) {
  auto client = newClient();
  server->activate(client);
  panel().onButton()("settings");
  ASSERT_NE(front_state().settings_window, nullptr);
  EXPECT_FALSE(panel().isPanelVisible()) << "the settings window takes the panel's place";
}

// Settings set on the engine before activation are copied into VLState when the session activates.
// Correction is never set here, so it keeps its shown value of true.
TEST_F(Sessions, ActivationShowsTheEngineSettingsInTheUiState) {
  auto client = newClient();
  auto c = controller(client);
  vorlen_ime_set_full_width(c->ime(), 1);
  vorlen_ime_set_mode(c->ime(), 1);
  server->activate(client);
  EXPECT_TRUE(VLStateFullWidth());
  EXPECT_EQ(VLStateInputMode(), 1);
  EXPECT_TRUE(VLStateCorrect()) << "unset settings keep the shown value";
}

// After run_due exactly two timers are pending. Ending the session expires the weak active
// reference, and the idle timer's next tick stops it, leaving none pending.
TEST_F(Sessions, AReleasedSessionIsNoLongerActiveAndItsTimersStop) {
  auto client = newClient();
  server->activate(client);
  p->main.run_due();
  ASSERT_EQ(p->main.pending(), 2u) << "the idle timer and the selection poll";
  server->end_session(*client);
  EXPECT_TRUE(front_state().active.expired());
  p->main.advance(1);  // the idle timer finds no controller and stops
  EXPECT_EQ(p->main.pending(), 0u);

  // The panel's callbacks do nothing: no input is noted.
  const double lastInput = front_state().last_input_at;
  // Waiting 5 s first means any noted input would change last_input_at; the value stays equal, so
  // the panel callbacks did nothing.
  p->main.advance(5);
  panel().onButton()("width");
  panel().onStripAction()("copy");
  EXPECT_EQ(front_state().last_input_at, lastInput);
}

}  // namespace
