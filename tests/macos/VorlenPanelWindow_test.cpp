// The status panel: button titles, states and tooltips from the UI state, their drawing and
// the update dot, presses reported by key without activating anything, and the idle fade on
// the virtual clock.
#include "VorlenPanelWindow.h"

#include <gtest/gtest.h>

#include "VLState.h"
#include "front_state.h"
#include "panel_test_util.h"

namespace {

// Each case starts from a fresh panel and applies one change. The expectations show that input
// modes 1 and 2, and a locked scheme, disable the scheme button. Schemes 1 and 2 leave it enabled,
// and scheme 2 still shows the pinyin title.
TEST(PanelButtons, FollowTheUiState) {
  const std::string modeTip = "输入模式 中/EN/pīnyīn 循环：再点一次或轻按 Shift 切下一个";
  const std::string pinyinTip = "拼音状态：直接输入拼音+声调数字（pin1 → pīn）。点按钮回到 中";
  const std::string schemeOn = "输入方案：拼音/五笔 循环（也可 ^p）";
  const std::string schemeOff = "拼音状态：方案切换不可用（拼音直接输入字母+声调数字）";
  struct Case {
    const char* name;
    std::function<void()> set;
    std::string mode, modeTip, scheme;
    bool schemeEnabled;
    std::string width;
    double rotation;
    std::string punct, correct;
    bool correctOn;
  } cases[] = {
      {"initial", [] {}, "中", modeTip, "拼音", true, "☾", 30, ",.", "纠音开", true},
      {"english", [] { VLStateSetInputMode(1); }, "EN", modeTip, "拼音", false, "☾", 30, ",.",
       "纠音开", true},
      {"tone-marked pinyin", [] { VLStateSetInputMode(2); }, "pīnyīn", pinyinTip, "拼音", false,
       "☾", 30, ",.", "纠音开", true},
      {"locked scheme", [] { VLStateSetSchemeLocked(true); }, "中", modeTip, "拼音", false, "☾", 30,
       ",.", "纠音开", true},
      {"wubi", [] { VLStateSetScheme(1); }, "中", modeTip, "五笔", true, "☾", 30, ",.", "纠音开",
       true},
      {"merged scheme", [] { VLStateSetScheme(2); }, "中", modeTip, "拼音", true, "☾", 30, ",.",
       "纠音开", true},
      {"full width, cn punct, annotation off",
       [] {
         // Only this case changes the width, punctuation and correct buttons. Full width turns the
         // width glyph to the dot with rotation 0, against the crescent at 30 in every other case.
         VLStateSetFullWidth(true);
         VLStateSetCnPunct(true);
         VLStateSetCorrect(false);
       },
       "中", modeTip, "拼音", true, "●", 0, "，。", "纠音关", false},
  };
  for (const auto& c : cases) {
    // The expected values of each case assume that no setting is left over from an earlier case,
    // so the panel is taken fresh on every pass.
    auto& panel = freshPanel();
    c.set();
    // The setter only changes state. The views are read after refreshButtons has carried that
    // state into them.
    panel.refreshButtons();
    // It returns a reference, so each check reads the view's current fields.
    auto view = [&](const char* key) -> const plat::View& { return *panel.button(key)->view; };
    EXPECT_EQ(view("mode").text, c.mode) << c.name;
    EXPECT_EQ(view("mode").tooltip, c.modeTip) << c.name;
    EXPECT_EQ(view("scheme").text, c.scheme) << c.name;
    EXPECT_EQ(view("scheme").enabled, c.schemeEnabled) << c.name;
    // The scheme tooltip is not a per-case field. It follows from the enabled flag, with one text
    // for each state.
    EXPECT_EQ(view("scheme").tooltip, c.schemeEnabled ? schemeOn : schemeOff) << c.name;
    EXPECT_EQ(view("width").text, c.width) << c.name;
    // The rotation sits on the button rather than its view, so it is read through button()
    // directly.
    EXPECT_EQ(panel.button("width")->glyphRotation, c.rotation) << c.name;
    EXPECT_EQ(view("punct").text, c.punct) << c.name;
    EXPECT_EQ(view("correct").text, c.correct) << c.name;
    EXPECT_EQ(view("correct").on, c.correctOn) << c.name;
    // The settings button keeps the same title and tooltip in every case.
    EXPECT_EQ(view("settings").text, "设置") << c.name;
    EXPECT_EQ(view("settings").tooltip, "设置：用户词库、关于") << c.name;
  }
}

// Colours are sampled from the drawn window, so the panel is refreshed and then shown before any
// pixel is read.
TEST(PanelButtons, DrawTheirStateAndTheUpdateDot) {
  auto& panel = freshPanel();
  panel.refreshButtons();
  panel.showPanel();
  // A point inside the shape, left of the centred title.
  auto fill = [&](const char* key) {
    const auto& f = panel.button(key)->view->frame;
    return pixelAt(panel, f.min_x() + 4, f.min_y() + 15);
  };
  // The shades checked are white(0.3) for enabled, white(0.2) for disabled and white(0.5) for
  // pressed. The correct button in its on state uses its own fill constant.
  expectColour(fill("mode"), plat::Color::white(0.3), "enabled");
  expectColour(fill("correct"), kCorrectOnFill, "annotation on");
  // Input mode 1 disables the scheme button, as the first test shows, which gives a disabled fill
  // to sample.
  VLStateSetInputMode(1);
  panel.refreshButtons();
  expectColour(fill("scheme"), plat::Color::white(0.2), "disabled");
  // The pixel is read right after the flag changes, with no refreshButtons in between.
  panel.button("mode")->view->highlighted = true;  // held down
  expectColour(fill("mode"), plat::Color::white(0.5), "pressed");

  const auto& settings = panel.button("settings")->view->frame;
  // The update dot is measured as a count of red pixels inside the settings frame: none without an
  // update, more than 10 with one, and none again once it is cleared.
  EXPECT_EQ(redPixels(panel, settings), 0);
  panel.setUpdateAvailable(true);
  EXPECT_GT(redPixels(panel, settings), 10);
  panel.setUpdateAvailable(false);
  EXPECT_EQ(redPixels(panel, settings), 0);
}

// Another window is made key and ordered front first, so the test can show that clicking the panel
// leaves that window key.
TEST(PanelButtons, ReportTheirKeysWithoutActivatingAnything) {
  auto& panel = freshPanel();
  auto other = plat::Window::make(plat::Rect{{600, 300}, {200, 200}}, plat::window_style::kTitled);
  other->is_key = true;
  other->order_front();
  panel.showPanel();
  std::vector<std::string> keys;
  // These clicks come before any callback is set, so keys must stay empty through them.
  for (const char* key : {"mode", "scheme", "width", "punct", "correct", "settings"})
    click(panel, *panel.button(key)->view);  // no callback yet: nothing happens
  panel.setOnButton([&](const std::string& key) { keys.push_back(key); });
  for (const char* key : {"mode", "scheme", "width", "punct", "correct", "settings"})
    click(panel, *panel.button(key)->view);
  // Keys arrive in click order, one per press.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"mode", "scheme", "width", "punct", "correct", "settings"}));
  // The panel never became key and the other window kept its key status, so a press does not
  // activate the panel.
  EXPECT_FALSE(panel.window()->is_key);
  EXPECT_TRUE(other->is_key);

  // A press that rewires the panel, as a newly activated session does, runs to its end.
  panel.setOnButton([&, token = std::make_shared<std::string>("!")](const std::string& key) {
    panel.setOnButton(nullptr);
    keys.push_back(key + *token);
  });
  click(panel, *panel.button("mode")->view);
  EXPECT_EQ(keys.back(), "mode!");

  VLStateSetInputMode(1);
  panel.refreshButtons();
  // keys is cleared so that the empty check covers only the next click.
  keys.clear();
  click(panel, *panel.button("scheme")->view);
  EXPECT_TRUE(keys.empty());
}

// Time runs on the main loop's virtual clock, where advance moves it forward and runs the ticks
// that come due.
TEST(PanelFade, HidesAfterAboutTwoSecondsAndComesBackOnInput) {
  auto& panel = freshPanel();
  auto& loop = plat::platform().main;
  // startFade on a hidden panel starts nothing.
  panel.startFade();  // hidden: nothing to fade
  EXPECT_FALSE(panel.isFading());

  // Advancing 5 s first makes the wall time nonzero, so a zero left in last_input_at could not
  // pass the next check.
  loop.advance(5);
  panel.showPanel();
  EXPECT_EQ(front_state().last_input_at, loop.wall_seconds());
  panel.startFade();
  // At 1.9 s the panel is still shown and fading, with alpha below 0.1. Another 0.2 s, 2.1 s in
  // all, hides it and ends the fade.
  loop.advance(1.9);
  EXPECT_TRUE(panel.isPanelVisible());
  EXPECT_TRUE(panel.isFading());
  EXPECT_LT(panel.window()->alpha(), 0.1);
  panel.showPanel();  // showing keeps a running fade going
  EXPECT_LT(panel.window()->alpha(), 0.1);
  loop.advance(0.2);
  EXPECT_FALSE(panel.isPanelVisible());
  EXPECT_FALSE(panel.isFading());
  // The first call reshows a panel that the fade hid, at full alpha. The second call finds nothing
  // to bring back and returns false.
  EXPECT_TRUE(panel.comeBackIfIdleHidden());
  EXPECT_TRUE(panel.isPanelVisible());
  EXPECT_EQ(panel.window()->alpha(), 1);
  EXPECT_FALSE(panel.comeBackIfIdleHidden());

  panel.startFade();
  loop.advance(1);
  // cancelFade restores alpha to 1 at once, and no later tick hides the panel, even 3 s on.
  panel.cancelFade();
  EXPECT_FALSE(panel.isFading());
  EXPECT_EQ(panel.window()->alpha(), 1);
  loop.advance(3);
  EXPECT_TRUE(panel.isPanelVisible());

  panel.startFade();
  loop.advance(1);
  // This hide comes from hidePanel, not the idle fade, so it ends the fade and
  // comeBackIfIdleHidden declines to show the panel.
  panel.hidePanel();
  loop.advance(3);
  EXPECT_FALSE(panel.isPanelVisible());
  EXPECT_FALSE(panel.isFading());
  EXPECT_FALSE(panel.comeBackIfIdleHidden());
  EXPECT_FALSE(panel.isPanelVisible());
}

// A fade schedules exactly one timer on the main loop, counted by pending.
TEST(PanelFade, StopsItsTimerOnceThePanelIsGone) {
  freshPanel().showPanel();
  auto& loop = plat::platform().main;
  ASSERT_EQ(loop.pending(), 0u);
  VorlenPanelWindow::sharedPanel()->startFade();
  ASSERT_EQ(loop.pending(), 1u);
  reset_front_state();
  loop.advance(0.1);  // the tick finds no panel and stops its timer
  EXPECT_EQ(loop.pending(), 0u);
}

}  // namespace
