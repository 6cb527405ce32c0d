// The status panel: creation, the six status buttons and their refresh from the UI state,
// showing and hiding, and the idle fade.
#include "VorlenPanelWindow.h"

#include <iterator>

#include "VLState.h"
#include "VLTrace.h"
#include "front_state.h"
#include "vorlen_ime.h"

namespace {

constexpr double kPanelHeight = 80;
constexpr double kFadeInterval = 0.04;
constexpr double kFadeStep = 0.02;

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

const char* key_of_tag(int tag) {
  for (const auto& b : kButtons)
    if (b.tag == tag) return b.key;
  return "correct";
}

}  // namespace

std::shared_ptr<VorlenPanelWindow> VorlenPanelWindow::sharedPanel() {
  auto& panel = front_state().panel;
  if (!panel) {
    panel.reset(new VorlenPanelWindow);
    panel->init();
  }
  return panel;
}

void VorlenPanelWindow::init() {
  window_ = plat::Window::make(plat::Rect{{0, 0}, {kPanelWidth, kPanelHeight}},
                               plat::window_style::kNonactivatingPanel);
  window_->level = plat::kFloatingWindowLevel;
  window_->opaque = false;
  window_->background_color = plat::Color::clear();
  window_->has_shadow = true;
  window_->movable_by_background = true;
  // Typing stays in the client: the panel never becomes the key window.
  window_->can_become_key = false;

  registerPlacementObservers();
  makeStrip();
  const auto& content = window_->content_view();
  const std::weak_ptr<VorlenPanelWindow> weak = weak_from_this();
  std::shared_ptr<VLPanelButton> made[std::size(kButtons)];
  for (std::size_t i = 0; i < std::size(kButtons); ++i) {
    const ButtonSpec& spec = kButtons[i];
    made[i] = VLPanelButton::make(plat::Rect{{spec.x, 4}, {58, 30}}, spec.title);
    made[i]->view->tag = spec.tag;
    made[i]->view->action = [weak](plat::View& v) {
      if (auto self = weak.lock()) self->buttonTapped(v.tag);
    };
    content->add_subview(made[i]->view);
  }
  modeBtn_ = made[0];
  schemeBtn_ = made[1];
  widthBtn_ = made[2];
  punctBtn_ = made[3];
  settingsBtn_ = made[4];
  correctBtn_ = made[5];
  widthBtn_->view->font = plat::system_font(19, plat::FontWeight::Regular);
  punctBtn_->view->font = plat::system_font(19, plat::FontWeight::Semibold);
  widthBtn_->glyphRotation = 30;
  correctBtn_->onFill = kCorrectOnFill;
  // These do not change with the UI state; the mode and scheme tooltips do (refreshButtons).
  widthBtn_->view->tooltip = "全角/半角（也可 Shift+空格）";
  punctBtn_->view->tooltip = "中文标点/英文标点（也可 ^.）";
  correctBtn_->view->tooltip = "纠音：开=上屏带拼音标注，关=上屏纯汉字";
  settingsBtn_->view->tooltip = "设置：用户词库、关于";
}

const VLPanelButton* VorlenPanelWindow::button(std::string_view key) const {
  const std::pair<std::string_view, const std::shared_ptr<VLPanelButton>&> all[] = {
      {"mode", modeBtn_},   {"scheme", schemeBtn_},   {"width", widthBtn_},
      {"punct", punctBtn_}, {"correct", correctBtn_}, {"settings", settingsBtn_},
  };
  for (const auto& [k, b] : all)
    if (k == key) return b.get();
  return nullptr;
}

void VorlenPanelWindow::buttonTapped(int tag) {
  // A copy: the callback may replace itself (a new session wiring the panel).
  const auto callback = onButton_;
  if (callback) callback(key_of_tag(tag));
}

void VorlenPanelWindow::refreshButtons() {
  const int mode = VLStateInputMode();
  plat::View& modeView = *modeBtn_->view;
  modeView.text = mode == VORLEN_IME_MODE_ENGLISH       ? "EN"
                  : mode == VORLEN_IME_MODE_TONE_PINYIN ? "pīnyīn"
                                                        : "中";

  plat::View& schemeView = *schemeBtn_->view;
  schemeView.text = VLStateScheme() == VORLEN_IME_SCHEME_WUBI86 ? "五笔" : "拼音";
  schemeView.enabled =
      vorlen_ime_scheme_allowed(static_cast<std::uint32_t>(mode)) && !VLStateSchemeLocked();

  const bool full = VLStateFullWidth();
  widthBtn_->view->text = full ? "●" : "☾";
  widthBtn_->glyphRotation = full ? 0 : 30;

  punctBtn_->view->text = VLStateCnPunct() ? "，。" : ",.";

  const bool correct = VLStateCorrect();
  correctBtn_->view->text = correct ? "纠音开" : "纠音关";
  correctBtn_->view->on = correct;

  for (const auto* b :
       {&modeBtn_, &schemeBtn_, &widthBtn_, &punctBtn_, &correctBtn_, &settingsBtn_})
    (*b)->view->set_needs_display();

  modeView.tooltip = mode == VORLEN_IME_MODE_TONE_PINYIN
                         ? "拼音状态：直接输入拼音+声调数字（pin1 → pīn）。点按钮回到 中"
                         : "输入模式 中/EN/pīnyīn 循环：再点一次或轻按 Shift 切下一个";
  schemeView.tooltip = schemeView.enabled ? "输入方案：拼音/五笔 循环（也可 ^p）"
                                          : "拼音状态：方案切换不可用（拼音直接输入字母+声调数字）";
}

void VorlenPanelWindow::setUpdateAvailable(bool available) {
  updateAvailable_ = available;
  settingsBtn_->badge = available;
  settingsBtn_->view->set_needs_display();
}

void VorlenPanelWindow::showPanel() {
  followFocusedScreen();
  VLNotePanelShown();
  // A fade in progress keeps its opacity: the next tick carries on from there.
  if (!isFading()) window_->set_alpha(1);
  hiddenByIdleFade_ = false;
  window_->order_front();
}

void VorlenPanelWindow::hidePanel() {
  cancelFade();
  hiddenByIdleFade_ = false;
  window_->order_out();
}

bool VorlenPanelWindow::isPanelVisible() const {
  return window_->visible();
}

void VorlenPanelWindow::startFade() {
  if (!isPanelVisible() || isFading()) return;
  // Common modes: the fade goes on while the user drags the panel or tracks a menu.
  fadeTimer_ =
      plat::platform().main.schedule_timer(kFadeInterval, true, plat::LoopMode::Common,
                                           [weak = weak_from_this()](const plat::Timer& timer) {
                                             if (auto self = weak.lock())
                                               self->fadeTick(timer);
                                             else
                                               timer.invalidate();
                                           });
}

void VorlenPanelWindow::fadeTick(const plat::Timer& timer) {
  const double next = window_->alpha() - kFadeStep;
  if (next > kFadeStep) {
    window_->set_alpha(next);
    return;
  }
  timer.invalidate();
  fadeTimer_.reset();
  window_->set_alpha(1);
  window_->order_out();
  hiddenByIdleFade_ = true;
  VLTrace("float fade: done (idle)");
}

void VorlenPanelWindow::cancelFade() {
  if (!fadeTimer_) return;
  fadeTimer_->invalidate();
  fadeTimer_.reset();
  if (isPanelVisible()) window_->set_alpha(1);
  hiddenByIdleFade_ = false;
  VLTrace("float fade: cancelled (input)");
}

bool VorlenPanelWindow::comeBackIfIdleHidden() {
  if (!hiddenByIdleFade_) return false;
  hiddenByIdleFade_ = false;
  showPanel();
  VLTrace("float fade: revived by input");
  return true;
}
