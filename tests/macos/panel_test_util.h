// Shared set-up of the status panel tests: a fresh platform with two screens and a fresh
// panel, clicks on the panel's views, and colours read from the panel's rendered pixels.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "VorlenPanelWindow.h"
#include "front_state.h"
#include "platform.h"

// Screen 0 (primary, display 1): 1440 × 900 with a 25-point menu bar; screen 1 (display 2) to
// its right: 1920 × 1080 with a 60-point Dock at its bottom.
inline VorlenPanelWindow& freshPanel() {
  reset_front_state();
  auto& p = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  p.screens = {{plat::Rect{{0, 0}, {1440, 900}}, plat::Rect{{0, 0}, {1440, 875}}, 1, 1},
               {plat::Rect{{1440, 0}, {1920, 1080}}, plat::Rect{{1440, 60}, {1920, 1020}}, 2, 1}};
  p.main_screen = 0;
  return *VorlenPanelWindow::sharedPanel();
}

// A left (or right) mouse-down at the centre of `view`, delivered through the window list.
inline bool click(const VorlenPanelWindow& panel, const plat::View& view,
                  plat::EventType type = plat::EventType::LeftMouseDown) {
  const plat::Rect r = view.convert_to_window(view.bounds());
  const plat::Point origin = panel.window()->frame().origin;
  plat::Event e;
  e.type = type;
  e.location = {origin.x + r.min_x() + r.size.width / 2, origin.y + r.min_y() + r.size.height / 2};
  return plat::send_mouse_event(e);
}

// The colour of the rendered panel at (x, y) of its content (origin at the bottom left).
inline plat::Color pixelAt(const VorlenPanelWindow& panel, double x, double y) {
  const plat::Image image = panel.window()->render(1);
  const int px = int(std::floor(x)), py = image.height - 1 - int(std::floor(y));
  const std::uint8_t* b = &image.bytes[(std::size_t(py) * image.width + px) * 4];
  return {b[2] / 255.0, b[1] / 255.0, b[0] / 255.0, b[3] / 255.0};
}

inline void expectColour(plat::Color got, plat::Color want, const std::string& what) {
  EXPECT_NEAR(got.red, want.red, 0.01) << what;
  EXPECT_NEAR(got.green, want.green, 0.01) << what;
  EXPECT_NEAR(got.blue, want.blue, 0.01) << what;
}

// Pixels in `r` (content coordinates) that are clearly red: the update dot.
inline int redPixels(const VorlenPanelWindow& panel, plat::Rect r) {
  const plat::Image image = panel.window()->render(1);
  int n = 0;
  for (int y = int(r.min_y()); y < int(r.max_y()); ++y)
    for (int x = int(r.min_x()); x < int(r.max_x()); ++x) {
      const std::uint8_t* b =
          &image.bytes[(std::size_t(image.height - 1 - y) * image.width + x) * 4];
      if (b[2] > 150 && b[1] < 100 && b[0] < 100) ++n;
    }
  return n;
}
