// The status panel: creation, the six status buttons and their refresh from the UI state,
// showing and hiding, and the idle fade.
#include "VorlenPanelWindow.h"

#include <iterator>

#include "VLState.h"
#include "VLTrace.h"
#include "front_state.h"
#include "vorlen_ime.h"

namespace {

// The panel's starting height, which is also the smallest height relayoutStrip gives it (34 + 40 +
// 6).
constexpr double kPanelHeight = 80;
// From full opacity a fade takes about 49 ticks: ticks keep lowering the opacity by 0.02 until the
// next value would be 0.02 or less, so it lasts roughly 2 s.
constexpr double kFadeInterval = 0.04;
constexpr double kFadeStep = 0.02;

// The tag is stored on the button's view, and key_of_tag maps the pressed view's tag back to the
// key reported to _onButton.
struct ButtonSpec {
  const char* key;
  int tag;
  double x;
  const char* title;
};
// In the order they are made.
constexpr ButtonSpec kButtons[] = {
    {"mode", 1, 8.5, "中"},    {"scheme", 2, 69.5, "拼音"},    {"width", 3, 130.5, "☾"},
    {"punct", 4, 191.5, ",."}, {"settings", 6, 313.5, "设置"}, {"correct", 5, 252.5, "纠音开"},
};

// Linear scan of kButtons; an unknown tag falls back to "correct".
const char* key_of_tag(int tag) {
  for (const auto& b : kButtons)
    if (b.tag == tag) return b.key;
  return "correct";
}

}  // namespace

std::shared_ptr<VorlenPanelWindow> VorlenPanelWindow::sharedPanel() {
  auto& panel = front_state().panel;
  if (!panel) {
    // reset(new …) because the constructor is private, and init runs only after the panel is owned
    // by a shared_ptr, since init needs weak_from_this.
    panel.reset(new VorlenPanelWindow);
    panel->init();
  }
  return panel;
}

void VorlenPanelWindow::init() {
  _window = plat::Window::make(plat::Rect{{0, 0}, {kPanelWidth, kPanelHeight}},
                               plat::window_style::kNonactivatingPanel);
  _window->level = plat::kFloatingWindowLevel;
  _window->opaque = false;
  _window->background_color = plat::Color::clear();
  _window->has_shadow = true;
  _window->movable_by_background = true;
  // Typing stays in the client: the panel never becomes the key window.
  _window->can_become_key = false;

  registerPlacementObservers();
  // The strip fills the content view and is added before the status buttons, so they come after it
  // among the content view's subviews.
  makeStrip();
  const auto& content = _window->content_view();
  const std::weak_ptr<VorlenPanelWindow> weak = weak_from_this();
  std::shared_ptr<VLPanelButton> made[std::size(kButtons)];
  for (std::size_t i = 0; i < std::size(kButtons); ++i) {
    const ButtonSpec& spec = kButtons[i];
    // Each button is 58 × 30 at y 4, and their x values step by 61; the last one ends at 371.5,
    // inside the 380-point width.
    made[i] = VLPanelButton::make(plat::Rect{{spec.x, 4}, {58, 30}}, spec.title);
    made[i]->view->tag = spec.tag;
    // A weak capture: the view is held by the panel's window, so a strong capture of the panel
    // would form a cycle.
    made[i]->view->action = [weak](plat::View& v) {
      if (auto self = weak.lock()) self->buttonTapped(v.tag);
    };
    content->add_subview(made[i]->view);
  }
  // The indices follow kButtons' order, where "settings" comes before "correct"; reordering the
  // table means changing these lines too.
  _modeBtn = made[0];
  _schemeBtn = made[1];
  _widthBtn = made[2];
  _punctBtn = made[3];
  _settingsBtn = made[4];
  _correctBtn = made[5];
  _widthBtn->view->font = plat::system_font(19, plat::FontWeight::Regular);
  _punctBtn->view->font = plat::system_font(19, plat::FontWeight::Semibold);
  // 30° is the off look that refreshButtons also uses for the half-width moon glyph.
  _widthBtn->glyphRotation = 30;
  _correctBtn->onFill = kCorrectOnFill;
  // These do not change with the UI state; the mode and scheme tooltips do (refreshButtons).
  _widthBtn->view->tooltip = "全角/半角（也可 Shift+空格）";
  _punctBtn->view->tooltip = "中文标点/英文标点（也可 ^.）";
  _correctBtn->view->tooltip = "纠音：开=上屏带拼音标注，关=上屏纯汉字";
  _settingsBtn->view->tooltip = "设置：用户词库、关于";
}

const VLPanelButton* VorlenPanelWindow::button(std::string_view key) const {
  // Built on each call from references to the members, so it always reflects the current buttons.
  const std::pair<std::string_view, const std::shared_ptr<VLPanelButton>&> all[] = {
      {"mode", _modeBtn},   {"scheme", _schemeBtn},   {"width", _widthBtn},
      {"punct", _punctBtn}, {"correct", _correctBtn}, {"settings", _settingsBtn},
  };
  for (const auto& [k, b] : all)
    if (k == key) return b.get();
  return nullptr;
}

void VorlenPanelWindow::buttonTapped(int tag) {
  // A copy: the callback may replace itself (a new session wiring the panel).
  const auto callback = _onButton;
  if (callback) callback(key_of_tag(tag));
}

void VorlenPanelWindow::refreshButtons() {
  const int mode = VLStateInputMode();
  plat::View& modeView = *_modeBtn->view;
  modeView.text = mode == VORLEN_IME_MODE_ENGLISH       ? "EN"
                  : mode == VORLEN_IME_MODE_TONE_PINYIN ? "pīnyīn"
                                                        : "中";

  plat::View& schemeView = *_schemeBtn->view;
  schemeView.text = VLStateScheme() == VORLEN_IME_SCHEME_WUBI86 ? "五笔" : "拼音";
  // The mode decides whether a scheme switch is allowed at all; a locked scheme also disables the
  // button.
  schemeView.enabled =
      vorlen_ime_scheme_allowed(static_cast<std::uint32_t>(mode)) && !VLStateSchemeLocked();

  const bool full = VLStateFullWidth();
  _widthBtn->view->text = full ? "●" : "☾";
  _widthBtn->glyphRotation = full ? 0 : 30;

  _punctBtn->view->text = VLStateCnPunct() ? "，。" : ",.";

  const bool correct = VLStateCorrect();
  _correctBtn->view->text = correct ? "纠音开" : "纠音关";
  _correctBtn->view->on = correct;

  // Every button is marked for redraw because texts, rotations and on looks may all have changed.
  for (const auto* b :
       {&_modeBtn, &_schemeBtn, &_widthBtn, &_punctBtn, &_correctBtn, &_settingsBtn})
    (*b)->view->set_needs_display();

  modeView.tooltip = mode == VORLEN_IME_MODE_TONE_PINYIN
                         ? "拼音状态：直接输入拼音+声调数字（pin1 → pīn）。点按钮回到 中"
                         : "输入模式 中/EN/pīnyīn 循环：再点一次或轻按 Shift 切下一个";
  schemeView.tooltip = schemeView.enabled ? "输入方案：拼音/五笔 循环（也可 ^p）"
                                          : "拼音状态：方案切换不可用（拼音直接输入字母+声调数字）";
}

void VorlenPanelWindow::setUpdateAvailable(bool available) {
  _updateAvailable = available;
  _settingsBtn->badge = available;
  _settingsBtn->view->set_needs_display();
}

void VorlenPanelWindow::showPanel() {
  followFocusedScreen();
  VLNotePanelShown();
  // A fade in progress keeps its opacity: the next tick carries on from there.
  if (!isFading()) _window->set_alpha(1);
  _hiddenByIdleFade = false;
  _window->order_front();
}

void VorlenPanelWindow::hidePanel() {
  // Stops a running fade so that its last tick cannot order the panel out again or set the idle
  // flag.
  cancelFade();
  // cancelFade clears the flag only when a timer was running; this covers the case with no fade.
  _hiddenByIdleFade = false;
  _window->order_out();
}

bool VorlenPanelWindow::isPanelVisible() const {
  return _window->visible();
}

void VorlenPanelWindow::startFade() {
  // At most one fade timer: a hidden panel or a fade already under way leaves things as they are.
  if (!isPanelVisible() || isFading()) return;
  // Common modes: the fade goes on while the user drags the panel or tracks a menu.
  _fadeTimer =
      plat::platform().main.schedule_timer(kFadeInterval, true, plat::LoopMode::Common,
                                           [weak = weak_from_this()](const plat::Timer& timer) {
                                             // Once the panel is gone, the timer stops itself
                                             // instead of firing forever.
                                             if (auto self = weak.lock())
                                               self->fadeTick(timer);
                                             else
                                               timer.invalidate();
                                           });
}

void VorlenPanelWindow::fadeTick(const plat::Timer& timer) {
  const double next = _window->alpha() - kFadeStep;
  if (next > kFadeStep) {
    _window->set_alpha(next);
    return;
  }
  timer.invalidate();
  // Clearing the timer ends isFading(), keeping "a fade runs exactly while _fadeTimer is set".
  _fadeTimer.reset();
  // Full opacity is restored while the panel is hidden, so the next time it is ordered front it is
  // not transparent.
  _window->set_alpha(1);
  _window->order_out();
  _hiddenByIdleFade = true;
  VLTrace("float fade: done (idle)");
}

void VorlenPanelWindow::cancelFade() {
  if (!_fadeTimer) return;
  _fadeTimer->invalidate();
  _fadeTimer.reset();
  if (isPanelVisible()) _window->set_alpha(1);
  _hiddenByIdleFade = false;
  VLTrace("float fade: cancelled (input)");
}

bool VorlenPanelWindow::comeBackIfIdleHidden() {
  // Only a panel hidden by the idle fade comes back; one hidden by hidePanel stays hidden.
  if (!_hiddenByIdleFade) return false;
  _hiddenByIdleFade = false;
  showPanel();
  VLTrace("float fade: revived by input");
  return true;
}
