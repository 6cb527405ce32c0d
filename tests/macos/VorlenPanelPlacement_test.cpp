// Panel placement: the focused screen found from the frontmost application's windows, the
// default corner, stored positions per screen and the older global pair, drags stored and
// program moves not, and the notices that make the panel follow the user.
#include "VorlenPanelPlacement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "panel_test_util.h"

namespace {

constexpr std::int64_t kFrontPid = 42;

// The frontmost application with one window at `bounds` (window server coordinates: y down
// from the primary screen's top).
void frontAppWithWindowAt(plat::Rect bounds) {
  auto& p = plat::platform();
  p.workspace.frontmost = plat::RunningApp{"com.example.app", "App", kFrontPid};
  p.windows = {{1, kFrontPid, "App", 0, bounds}};
}

// A drag by the user: the panel's own move notice with the program's mark clear.
void dragTo(VorlenPanelWindow& panel, plat::Point origin) {
  panel.window()->set_frame_origin(origin);
}

TEST(Placement, ScreenKeysAndClamping) {
  freshPanel();
  const auto& screens = plat::platform().screens;
  plat::Screen unnumbered = screens[0];
  unnumbered.number.reset();
  EXPECT_EQ(VLScreenKey(&screens[1]), "id2");
  EXPECT_EQ(VLScreenKey(&unnumbered), "fr0,0,1440,900");
  EXPECT_EQ(VLScreenKey(nullptr), "fr0,0,0,0");

  struct Case {
    const char* name;
    plat::Rect r;
    plat::Point want;
  } cases[] = {
      {"inside", {{100, 100}, {380, 80}}, {100, 100}},
      {"past the menu bar", {{100, 860}, {380, 80}}, {100, 795}},
      {"mostly on the second screen, in its Dock", {{1400, 10}, {380, 80}}, {1440, 60}},
      {"off every screen: the first one", {{-5000, -5000}, {380, 80}}, {0, 0}},
      {"wider than the screen: the left edge wins", {{-100, 500}, {2000, 80}}, {0, 500}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VLClampToVisible(c.r.min_x(), c.r.min_y(), c.r.size.width, c.r.size.height), c.want)
        << c.name;
}

TEST(Placement, FreshInstallShowsAtTheBottomRightOfTheFocusedScreen) {
  struct Case {
    const char* name;
    std::optional<plat::Rect> window;  // none: no frontmost application
    plat::Point want;
  } cases[] = {
      {"window on the primary screen", plat::Rect{{100, 100}, {800, 600}}, {1440 - 392, 0}},
      {"window mostly on the second screen", plat::Rect{{1300, 100}, {800, 600}}, {3360 - 392, 60}},
      {"no frontmost application: the main screen", std::nullopt, {1440 - 392, 0}},
  };
  for (const auto& c : cases) {
    auto& panel = freshPanel();
    if (c.window) frontAppWithWindowAt(*c.window);
    panel.showPanel();
    EXPECT_EQ(panel.window()->frame().origin, c.want) << c.name;
    EXPECT_TRUE(panel.isPanelVisible()) << c.name;
  }

  // Two screens stacked: the upper one (y 900..1800) holds the window.
  auto& panel = freshPanel();
  auto& screens = plat::platform().screens;
  screens[1] = {plat::Rect{{0, 900}, {1440, 900}}, plat::Rect{{0, 900}, {1440, 900}}, 2, 1};
  frontAppWithWindowAt(plat::Rect{{100, -800}, {600, 400}});
  panel.showPanel();
  EXPECT_EQ(panel.window()->frame().origin, (plat::Point{1440 - 392, 900}));
}

TEST(Placement, DragsAreStoredPerScreenFromTheSecondOn) {
  auto& panel = freshPanel();
  frontAppWithWindowAt(plat::Rect{{100, 100}, {800, 600}});
  panel.showPanel();
  auto& defaults = plat::platform().defaults;
  EXPECT_TRUE(defaults.values.empty()) << "placing is not a drag";

  dragTo(panel, {300, 200});
  EXPECT_EQ(defaults.double_value(kPanelOriginXKey), 300);
  EXPECT_EQ(defaults.double_value(kPanelOriginYKey), 200);
  EXPECT_EQ(defaults.dictionary_value(kPanelOriginByScreenKey),
            (std::map<std::string, std::string>{}));

  reset_front_state();  // a new process: the default corner again
  VorlenPanelWindow::sharedPanel()->showPanel();
  EXPECT_EQ(VorlenPanelWindow::sharedPanel()->window()->frame().origin,
            (plat::Point{1440 - 392, 0}));

  auto& again = *VorlenPanelWindow::sharedPanel();
  dragTo(again, {400, 1000});  // past the menu bar: stored clamped
  EXPECT_EQ(defaults.dictionary_value(kPanelOriginByScreenKey),
            (std::map<std::string, std::string>{{"id1", "400,795"}}));
  EXPECT_EQ(defaults.double_value(kPanelOriginYKey), 795);

  reset_front_state();
  VorlenPanelWindow::sharedPanel()->showPanel();
  EXPECT_EQ(VorlenPanelWindow::sharedPanel()->window()->frame().origin, (plat::Point{400, 795}));
}

TEST(Placement, FollowsTheFrontmostApplicationBetweenScreens) {
  auto& panel = freshPanel();
  auto& p = plat::platform();
  p.defaults.set_dictionary(kPanelOriginByScreenKey, {{"id1", "200,300"}, {"id2", "x,y,z"}});
  frontAppWithWindowAt(plat::Rect{{100, 100}, {800, 600}});
  panel.showPanel();
  EXPECT_EQ(panel.window()->frame().origin, (plat::Point{200, 300}));

  dragTo(panel, {250, 350});
  panel.showPanel();  // already on the focused screen: stays, whatever is stored
  EXPECT_EQ(panel.window()->frame().origin, (plat::Point{250, 350}));

  frontAppWithWindowAt(plat::Rect{{2000, 100}, {800, 600}});
  p.workspace_center.post(plat::kWorkspaceDidActivateApplication);
  EXPECT_EQ(panel.window()->frame().origin, (plat::Point{3360 - 392, 60})) << "malformed entry";

  frontAppWithWindowAt(plat::Rect{{100, 100}, {800, 600}});
  p.workspace_center.post(plat::kWorkspaceActiveSpaceDidChange);
  EXPECT_EQ(panel.window()->frame().origin, (plat::Point{250, 350}));

  // A hidden panel does not follow; a stored entry partly off screen is pulled in.
  p.defaults.set_dictionary(kPanelOriginByScreenKey, {{"id2", "3300,1050"}});
  panel.hidePanel();
  frontAppWithWindowAt(plat::Rect{{2000, 100}, {800, 600}});
  p.default_center.post(plat::kApplicationDidChangeScreenParameters);
  EXPECT_EQ(panel.window()->frame().origin, (plat::Point{250, 350}));
  panel.showPanel();
  EXPECT_EQ(panel.window()->frame().origin, (plat::Point{3360 - 380, 1080 - 80}));
}

TEST(Placement, StoredPositionsThatAreNotFiniteCountAsMissing) {
  const plat::Point corner{1440 - 392, 0};
  auto& panel = freshPanel();
  auto& defaults = plat::platform().defaults;
  defaults.set_dictionary(kPanelOriginByScreenKey, {{"id1", "nan,300"}});
  frontAppWithWindowAt(plat::Rect{{100, 100}, {800, 600}});
  panel.showPanel();
  EXPECT_EQ(panel.window()->frame().origin, corner) << "per screen";

  for (const double bad : {std::nan(""), HUGE_VAL}) {
    auto& again = freshPanel();
    plat::platform().defaults.set_double(kPanelOriginXKey, bad);
    plat::platform().defaults.set_double(kPanelOriginYKey, 300);
    again.showPanel();  // no frontmost application: the global pair
    EXPECT_EQ(again.window()->frame().origin, corner) << bad;
    dragTo(again, {300, 200});
    EXPECT_EQ(plat::platform().defaults.dictionary_value(kPanelOriginByScreenKey),
              (std::map<std::string, std::string>{}))
        << bad << ": no older position to move into the map";
  }
}

TEST(Placement, GrowingTheStripStoresNoPosition) {
  auto& panel = freshPanel();
  frontAppWithWindowAt(plat::Rect{{100, 100}, {800, 600}});
  panel.showPanel();
  panel.setStripText(std::string(400, 'x'));
  EXPECT_GT(panel.window()->frame().size.height, 80);
  EXPECT_TRUE(plat::platform().defaults.values.empty());
}

}  // namespace
