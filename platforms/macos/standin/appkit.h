// The application-level services the front end calls besides drawing: pasteboard, context
// menus, alerts, open and save panels (answered by a script in tests), the workspace
// (frontmost application, opening URLs), screens and the window server's window list.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation.h"

namespace plat {

struct Pasteboard {
  std::optional<std::string> text;
  std::int64_t change_count = 0;
  void clear_contents() {
    text.reset();
    ++change_count;
  }
  void set_string(std::string s) {
    text = std::move(s);
    ++change_count;
  }
};

struct MenuItem {
  std::string title;  // empty: a separator
  bool enabled = true;
  bool checked = false;
  std::function<void()> action;
};

struct Menu {
  std::vector<MenuItem> items;
  std::string title = {};
};

struct Alert {
  std::string message;
  std::string informative;
  std::vector<std::string> buttons;
};

struct FilePanel {
  bool save = false;  // a save panel; otherwise an open panel
  std::string title;
  std::string suggested_name;
  std::vector<std::string> allowed_types;
};

// Modal user interface answered by a script: tests queue the answers, the front end's calls
// take them in order and every request is recorded.
struct ScriptedUi {
  std::deque<int> alert_answers;  // 0-based button index; none queued: the first button
  std::deque<std::optional<std::filesystem::path>> panel_answers;  // none queued: cancelled
  std::deque<std::string> menu_answers;  // title of the item chosen; none queued: dismissed
  std::vector<Alert> alerts;
  std::vector<FilePanel> panels;
  std::vector<Menu> menus;

  int run_alert(const Alert& alert);
  std::optional<std::filesystem::path> run_panel(const FilePanel& panel);
  // Runs the chosen item's action when it is enabled.
  void pop_up_menu(const Menu& menu, Point at);
};

struct RunningApp {
  std::string bundle_id;
  std::string name;
  std::int64_t pid = 0;
};

struct Workspace {
  std::optional<RunningApp> frontmost;
  std::vector<std::string> opened_urls;
  bool open_url(const std::string& url) {
    opened_urls.push_back(url);
    return true;
  }
};

// Screen frames are in screen coordinates: origin at the bottom left of the primary (first)
// screen, y up.
struct Screen {
  Rect frame;
  Rect visible_frame;                   // the frame without the menu bar and the Dock
  std::optional<std::uint32_t> number;  // the display number; a screen may have none
  double backing_scale = 1;             // pixels per point
};

// One entry of the window server's list of on-screen windows (desktop elements left out).
// Bounds are the window server's: origin at the top left of the primary screen, y down.
struct WindowInfo {
  std::int64_t number = 0;
  std::int64_t owner_pid = 0;
  std::string owner_name;
  int layer = 0;
  std::optional<Rect> bounds;  // none: the bounds cannot be read
};

}  // namespace plat
