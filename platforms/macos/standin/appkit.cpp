// Scripted modal user interface.
#include "appkit.h"

namespace plat {

// Records the alert, then takes the next queued button index; with none queued it returns 0, the
// first button.
int ScriptedUi::run_alert(const Alert& alert) {
  alerts.push_back(alert);
  if (alert_answers.empty()) return 0;
  int answer = alert_answers.front();
  alert_answers.pop_front();
  return answer;
}

// Records the panel; with no answer queued it returns nullopt, as if the panel were cancelled.
std::optional<std::filesystem::path> ScriptedUi::run_panel(const FilePanel& panel) {
  panels.push_back(panel);
  if (panel_answers.empty()) return std::nullopt;
  auto answer = panel_answers.front();
  panel_answers.pop_front();
  return answer;
}

void ScriptedUi::pop_up_menu(const Menu& menu, Point) {
  menus.push_back(menu);
  if (menu_answers.empty()) return;
  std::string title = menu_answers.front();
  menu_answers.pop_front();
  // Runs only the first enabled item with an action whose title matches; if none matches, nothing
  // runs, but the queued answer is still used up.
  for (const auto& item : menu.items)
    if (item.title == title && item.enabled && item.action) {
      item.action();
      return;
    }
}

}  // namespace plat
