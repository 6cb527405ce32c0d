// The settings window: About (versions, privacy note, the manual version check), Options
// (schemes, input aids, the panel's auto-hide delay, word packs) and the user lexicon. It works
// on an engine handle of its own: it reloads the user data file before each change, saves the
// file and tells every session to reload it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "views.h"
#include "vorlen_ime.h"

class VorlenSettingsWindow : public std::enable_shared_from_this<VorlenSettingsWindow> {
 public:
  // Hides the status panel, builds every tab afresh from the window's handle and shows the
  // window in front, key.
  static void showSettings();
  // The one window controller of the process, built on first use.
  static std::shared_ptr<VorlenSettingsWindow> shared();
  // The window's engine handle, made once per process from the bundle's dictionary files and
  // the enabled packs, with the user data loaded; null when it could not be made.
  static ImeHandle* scratchHandle();
  // The bundle's short version, or "?" when it is missing or empty.
  static std::string bundleVersion();
  // The annotation font's version text, "未找到字库" without a font file, "无法读取" when its
  // name table gives no version.
  static std::string fontVersion();
  // "Version 1.240315" shows as "24.03.15"; "" as "未知"; anything else trimmed, as it is.
  static std::string fontVersionDisplay(const std::string& version);
  // Every "，" and then every "、" replaced by ",".
  static std::string foldFullWidthCommas(const std::string& text);

  void init();
  void buildWindow();
  void rebuildTabs();
  void refreshAll();
  plat::TabItem aboutTab();
  plat::TabItem optionsTab();
  plat::TabItem lexiconTab();

  // The About tab's button: disabled while the request runs.
  void checkForNewVersion(plat::View& sender);
  void optionsChanged();
  void saveOptions();
  static void notifySessionsUserDataChanged();
  // Saves the handle's user data into the user data folder; the status text to show when the
  // file was not written (no folder, or the write failed), none when it holds the data.
  static std::optional<std::string> saveUserData(ImeHandle* handle);

  void refreshLexicon();
  void setLexiconStatus(const std::optional<std::string>& text);
  void textDidChange();
  void importLexicon();
  void exportLexicon();
  void clearLexicon();
  void saveLexicon();

  // Layout in a tab's coordinates (origin at the bottom left); `y` runs down the tab.
  std::shared_ptr<plat::View> labelInto(plat::View& tab, double& y, const std::string& text);
  std::shared_ptr<plat::View> paragraphInto(plat::View& tab, double& y, const std::string& text);
  std::shared_ptr<plat::View> fieldAt(double x, double y, double width, const std::string& text);
  std::shared_ptr<plat::View> button(const std::string& title, plat::View& into, double x, double y,
                                     std::function<void(plat::View&)> action);
  // The word packs' grid from `top` down to just above the status line, for `rows` rows of
  // two: a scroll view, scrolling when they do not all fit. Returns the view to put them in.
  std::shared_ptr<plat::View> packGrid(plat::View& tab, double top, std::size_t rows);

  std::shared_ptr<plat::Window> _win;
  std::shared_ptr<plat::View> _tabs;
  std::shared_ptr<plat::View> _optPinyin, _optWubi;
  std::shared_ptr<plat::View> _optSuggest, _optTypo, _optFuzzy;
  std::shared_ptr<plat::View> _autoHideField;
  std::vector<std::shared_ptr<plat::View>> _packSwitches;
  std::shared_ptr<plat::View> _packGrid;  // the scroll view that holds them; none without packs
  std::shared_ptr<plat::View> _optionsStatus;
  std::shared_ptr<plat::View> _lexiconView, _lexiconStatus;
  // The stored lexicon the view's edits are measured from: the text the view was last filled
  // with, or "" once the lexicon was emptied under unsaved edits (a clear, or a save of an emptied
  // view). A save removes the words of it that the view no longer lists and stores the lines that
  // are not lines of it.
  std::string _lexiconBase;
  bool _lexiconDirty = false;
  bool _lexiconLoading = false;

 private:
  // Stores the lines of the text as learned words and saves the file, then tells the sessions:
  // in place of every learned word (an import), or, given what the view showed, as an edit of
  // it (a save). False, with the status shown, when every line was refused (`refused_status`
  // gets their number and the first message) or the file was not written. `taken` is the
  // engine's result, `message` its first refusal or empty.
  bool storeLexicon(ImeHandle* h, const std::string& text, const std::string* shown,
                    const char* refused_status, int& taken, std::string& message);
  // An action that calls `method` on this window while it lives.
  std::function<void(plat::View&)> target(void (VorlenSettingsWindow::*method)());
};
