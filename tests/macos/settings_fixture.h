// The settings window in a test: opened on the virtual platform, with clicks delivered at a
// view's place on screen and buttons found by their titles.
#pragma once

#include <functional>
#include <string>

#include "VorlenSettingsWindow.h"
#include "VorlenUserData.h"
#include "frontend_fixture.h"

namespace settings_fixture {

// The first view in the tree with this text, or null.
inline std::shared_ptr<plat::View> find_view(const std::shared_ptr<plat::View>& root,
                                             const std::string& text) {
  if (root->text == text) return root;
  for (const auto& sub : root->subviews())
    if (auto found = find_view(sub, text)) return found;
  return nullptr;
}

class SettingsWindow : public frontend_fixture::FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    p->screens = {plat::Screen{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}, 1, 1}};
    p->default_center.add_observer(VorlenUserDataChangedNotification, nullptr,
                                   [this](const plat::Notification&) { ++notified; });
  }

  // Opens the window on the tab with this identifier.
  VorlenSettingsWindow& open(const std::string& tab) {
    VorlenSettingsWindow::showSettings();
    auto& w = *VorlenSettingsWindow::shared();
    w._tabs->select_tab(tab);
    return w;
  }
  // A mouse-down in the middle of the view, delivered as the window server would.
  void click(const plat::View& view) {
    const auto window = view.window();
    ASSERT_TRUE(window);
    const plat::Rect r = view.convert_to_window(view.bounds());
    const plat::Point at{window->frame().origin.x + r.min_x() + r.size.width / 2,
                         window->frame().origin.y + r.min_y() + r.size.height / 2};
    plat::Event e;
    e.type = plat::EventType::LeftMouseDown;
    e.location = at;
    ASSERT_TRUE(plat::send_mouse_event(e));
  }
  void click(const std::string& title) {
    auto& w = *VorlenSettingsWindow::shared();
    auto b = find_view(w._tabs, title);
    ASSERT_TRUE(b) << title;
    click(*b);
  }

  int notified = 0;
};

}  // namespace settings_fixture
