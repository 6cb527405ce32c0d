// The status panel: one small dark floating panel per process, shared by every input
// controller. Six buttons along its bottom show the UI state and report presses by key; the
// panel never takes keyboard focus or activates the process, fades out after an idle time and
// comes back on the next input.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VLPanelButton.h"
#include "VorlenPanelStrip.h"
#include "platform.h"

// The panel's width; its height grows with the strip from 80 to 150.
inline constexpr double kPanelWidth = 380;

// Panel states and what moves between them:
//   hidden             -- showPanel -->             visible
//   visible            -- startFade -->             fading (opacity falls 0.02 every 0.04 s)
//   fading             -- cancelFade -->            visible at full opacity
//   fading             -- last tick -->             hidden, hiddenByIdleFade
//   hidden by idle     -- comeBackIfIdleHidden -->  visible
//   any                -- hidePanel -->             hidden, not by idle
// A fade runs exactly while _fadeTimer is set; _hiddenByIdleFade is cleared by showing or
// hiding the panel.
struct VorlenPanelWindow : std::enable_shared_from_this<VorlenPanelWindow> {
  using KeyCallback = std::function<void(const std::string& key)>;

  // The one panel of the process, created on first use.
  static std::shared_ptr<VorlenPanelWindow> sharedPanel();

  // Button titles, enabled states, on looks and tooltips from the UI state.
  void refreshButtons();
  // A newer version is known: the red dot on the settings button.
  void setUpdateAvailable(bool available);
  bool updateAvailable() const { return _updateAvailable; }

  void showPanel();
  void hidePanel();
  bool isPanelVisible() const;
  void startFade();
  void cancelFade();
  bool isFading() const { return _fadeTimer.has_value(); }
  // True when the last idle fade hid the panel; it is shown again.
  bool comeBackIfIdleHidden();

  // Called with "mode", "scheme", "width", "punct", "correct" or "settings".
  void setOnButton(KeyCallback callback) { _onButton = std::move(callback); }
  const KeyCallback& onButton() const { return _onButton; }
  // Called with the key of a pressed strip action.
  void setOnStripAction(KeyCallback callback) { _onStripAction = std::move(callback); }
  const KeyCallback& onStripAction() const { return _onStripAction; }

  // Strip: its text (none and empty alike), action buttons, font (none: the system font at
  // 20 pt) and click callbacks. Each change lays the strip out again; equal texts and equal
  // action lists change nothing.
  void setStripText(std::string_view text);
  void setStripActions(std::vector<VLStripAction> actions);
  const std::vector<VLStripAction>& stripActions() const { return _stripActions; }
  void setStripFont(std::optional<plat::Font> font);
  void setStripMenuBlock(VLStripView::MenuBlock block) { _strip->menuBlock = std::move(block); }
  const VLStripView::MenuBlock& stripMenuBlock() const { return _strip->menuBlock; }
  void setStripClickBlock(VLStripView::ClickBlock block) { _strip->clickBlock = std::move(block); }
  const VLStripView::ClickBlock& stripClickBlock() const { return _strip->clickBlock; }
  // Sizes the label, places the action buttons and grows or shrinks the panel to fit.
  void relayoutStrip();

  // Placement: puts the panel on the focused screen, at the position stored for it or in
  // its bottom right corner; stores a position the user dragged the panel to.
  void followFocusedScreen();
  void saveOrigin(plat::Point origin);

  const std::shared_ptr<plat::Window>& window() const { return _window; }
  // The status button of `key`; null for an unknown key.
  const VLPanelButton* button(std::string_view key) const;
  const plat::View& stripView() const { return *_strip->view; }
  const plat::View& stripLabel() const { return *_stripLabel; }
  const std::vector<std::shared_ptr<VLPanelButton>>& actionButtons() const { return _actionBtns; }

 private:
  VorlenPanelWindow() = default;
  void init();
  void makeStrip();
  void buttonTapped(int tag);
  void actionButtonTapped(const VLPanelButton& button);
  void fadeTick(const plat::Timer& timer);
  void registerPlacementObservers();
  void windowDidMove();
  void refollowSpaces();
  // `text_height`: the text's block height at `width` when the caller has measured it.
  std::string stripStringByTruncating(const std::string& text, double width,
                                      std::optional<double> text_height = std::nullopt) const;
  // Sets the frame for a move of the program's own, which is not the user's position.
  void setFrameUnsaved(plat::Rect frame);

  std::shared_ptr<plat::Window> _window;
  std::optional<plat::Timer> _fadeTimer;
  bool _hiddenByIdleFade = false;
  std::shared_ptr<VLStripView> _strip;
  std::shared_ptr<plat::View> _stripLabel;
  std::string _stripText;
  std::shared_ptr<VLPanelButton> _modeBtn, _schemeBtn, _widthBtn, _punctBtn, _correctBtn,
      _settingsBtn;
  std::vector<VLStripAction> _stripActions;
  std::vector<std::shared_ptr<VLPanelButton>> _actionBtns;
  std::optional<plat::Font> _stripFont;
  bool _suppressPositionSave = false;
  bool _positioned = false;
  bool _updateAvailable = false;
  KeyCallback _onButton;
  KeyCallback _onStripAction;
};
