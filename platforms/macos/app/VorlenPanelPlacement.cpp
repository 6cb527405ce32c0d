// Placement of the status panel: following the frontmost application's screen, the stored
// positions per screen, and the observers that re-place the panel when the space, the active
// application or the screens change.
#include "VorlenPanelPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "VLTrace.h"
#include "VorlenPanelWindow.h"
#include "platform.h"

namespace {

constexpr double kDefaultRightMargin = 12;

// The lower end wins when the range is empty (a panel larger than the visible area).
plat::Point clamp_into(plat::Point p, double width, double height, plat::Rect vis) {
  return {std::max(std::min(p.x, vis.max_x() - width), vis.min_x()),
          std::max(std::min(p.y, vis.max_y() - height), vis.min_y())};
}

plat::Rect visible_frame(const plat::Screen* screen) {
  return screen ? screen->visible_frame : plat::Rect{};
}

plat::Point default_origin(plat::Rect vis, double width) {
  return {vis.max_x() - width - kDefaultRightMargin, vis.min_y()};
}

// The screen that shares the most area with one window of the frontmost application; none
// without a frontmost process or readable windows. Ties keep the earlier window and screen.
const plat::Screen* focused_screen() {
  const auto& p = plat::platform();
  const auto& front = p.workspace.frontmost;
  if (!front || front->pid <= 0 || p.screens.empty()) return nullptr;
  const double primary_h = p.screens.front().frame.size.height;
  const plat::Screen* target = nullptr;
  double target_area = 0;
  for (const auto& w : p.windows) {
    if (w.owner_pid != front->pid || !w.bounds) continue;
    // Window server bounds count y down from the primary screen's top.
    const plat::Rect b{{w.bounds->min_x(), primary_h - (w.bounds->min_y() + w.bounds->size.height)},
                       w.bounds->size};
    const plat::Screen* best = nullptr;
    double best_area = 0;
    for (const auto& s : p.screens)
      if (const double a = plat::overlap_area(b, s.frame); a > best_area) best_area = a, best = &s;
    if (best && best_area > target_area) target_area = best_area, target = best;
  }
  return target;
}

std::string origin_text(plat::Point p) {
  return plat::format("%.0f,%.0f", p.x, p.y);
}

// A stored "nan" or "inf" would put the panel nowhere: such a position counts as missing.
std::optional<plat::Point> finite(plat::Point p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  return p;
}

// "x,y" as two numbers, each read like a number's leading text (nothing numeric reads 0);
// none unless there are exactly two finite parts.
std::optional<plat::Point> parse_origin(const std::string& text) {
  const auto comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos)
    return std::nullopt;
  return finite(plat::Point{std::strtod(text.substr(0, comma).c_str(), nullptr),
                            std::strtod(text.substr(comma + 1).c_str(), nullptr)});
}

// The global pair that older versions stored; none when it is missing or not finite.
std::optional<plat::Point> global_origin(const plat::UserDefaults& defaults) {
  const auto x = defaults.double_value(kPanelOriginXKey);
  if (!x) return std::nullopt;
  return finite(plat::Point{*x, defaults.double_value(kPanelOriginYKey).value_or(0)});
}

}  // namespace

plat::Point VLClampToVisible(double x, double y, double width, double height) {
  const auto& screens = plat::platform().screens;
  const plat::Rect r{{x, y}, {width, height}};
  const plat::Screen* best = nullptr;
  double best_area = 0;
  for (const auto& s : screens) {
    const double a = plat::overlap_area(r, s.visible_frame);
    if (!best || a > best_area) best = &s, best_area = a;
  }
  return clamp_into({x, y}, width, height, visible_frame(best ? best : plat::main_screen()));
}

std::string VLScreenKey(const plat::Screen* screen) {
  if (screen && screen->number) return plat::format("id%@", std::to_string(*screen->number));
  const plat::Rect f = screen ? screen->frame : plat::Rect{};
  return plat::format("fr%.0f,%.0f,%.0f,%.0f", f.min_x(), f.min_y(), f.size.width, f.size.height);
}

void VorlenPanelWindow::registerPlacementObservers() {
  auto& p = plat::platform();
  const std::weak_ptr<VorlenPanelWindow> weak = weak_from_this();
  p.default_center.add_observer(plat::kWindowDidMove, _window.get(),
                                [weak](const plat::Notification&) {
                                  if (auto self = weak.lock()) self->windowDidMove();
                                });
  auto refollow = [weak](const plat::Notification&) {
    if (auto self = weak.lock()) self->refollowSpaces();
  };
  p.workspace_center.add_observer(plat::kWorkspaceActiveSpaceDidChange, nullptr, refollow);
  p.workspace_center.add_observer(plat::kWorkspaceDidActivateApplication, nullptr, refollow);
  p.default_center.add_observer(plat::kApplicationDidChangeScreenParameters, nullptr, refollow);
}

void VorlenPanelWindow::windowDidMove() {
  if (!_suppressPositionSave) saveOrigin(_window->frame().origin);
}

void VorlenPanelWindow::refollowSpaces() {
  if (!isPanelVisible()) return;
  followFocusedScreen();
  _window->order_front();
}

void VorlenPanelWindow::followFocusedScreen() {
  const plat::Rect frame = _window->frame();
  const double pw = frame.size.width, ph = frame.size.height;
  const plat::Screen* target = focused_screen();
  const plat::Rect vis = visible_frame(target ? target : plat::main_screen());
  const bool same_screen = target && plat::overlap_area(frame, target->frame) > 0;
  VLTrace("follow: target=%@ vis=(%.0f,%.0f %.0fx%.0f) panel=(%.0f,%.0f %.0fx%.0f) sameScreen=%d",
          target && target->number ? std::to_string(*target->number) : std::string("nil"),
          vis.min_x(), vis.min_y(), vis.size.width, vis.size.height, frame.min_x(), frame.min_y(),
          pw, ph, same_screen);

  const plat::UserDefaults& defaults = plat::platform().defaults;
  plat::Point origin;
  if (target) {
    // Once placed, a panel already on the focused screen stays where the user left it.
    if (same_screen && _positioned) return;
    std::optional<plat::Point> stored;
    if (auto byScreen = defaults.dictionary_value(kPanelOriginByScreenKey)) {
      auto it = byScreen->find(VLScreenKey(target));
      if (it != byScreen->end()) stored = parse_origin(it->second);
    }
    origin = clamp_into(stored ? *stored : default_origin(vis, pw), pw, ph, vis);
  } else {
    origin = global_origin(defaults).value_or(default_origin(vis, pw));
    origin = VLClampToVisible(origin.x, origin.y, pw, ph);
  }
  setFrameUnsaved(plat::Rect{origin, frame.size});
  _positioned = true;
  VLTrace("follow: PLACED at (%.0f,%.0f) size %.0fx%.0f on screen %@", origin.x, origin.y, pw, ph,
          VLScreenKey(target ? target : plat::main_screen()));
}

void VorlenPanelWindow::saveOrigin(plat::Point origin) {
  const plat::Size size = _window->frame().size;
  const plat::Point p = VLClampToVisible(origin.x, origin.y, size.width, size.height);
  plat::UserDefaults& defaults = plat::platform().defaults;
  auto byScreen = defaults.dictionary_value(kPanelOriginByScreenKey)
                      .value_or(std::map<std::string, std::string>{});
  const auto& screens = plat::platform().screens;
  const auto index = _window->screen();
  const std::string key = VLScreenKey(index ? &screens[*index] : plat::main_screen());
  // A position stored by older versions moves into the per-screen map, so that only the
  // very first drag after installation leaves the map without an entry.
  if (!byScreen.count(key))
    if (const auto old = global_origin(defaults)) byScreen[key] = origin_text(*old);
  if (byScreen.count(key)) byScreen[key] = origin_text(p);
  defaults.set_dictionary(kPanelOriginByScreenKey, byScreen);
  defaults.set_double(kPanelOriginXKey, p.x);
  defaults.set_double(kPanelOriginYKey, p.y);
}
