// The panel's strip layout: one-line cutting of long texts, the label's size, the action
// buttons' places and the panel's height.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "VLTrace.h"
#include "VorlenPanelStrip.h"
#include "VorlenPanelWindow.h"
#include "platform.h"

namespace {

// The label's widest span: from x 10 to 370, the same right edge as the action buttons.
constexpr double kLabelMaxWidth = 360;
constexpr double kButtonsRight = 370;
constexpr double kButtonGap = 5;
// With the panel height of 34 + strip + 6, these bounds give panels of 80 to 150 points.
constexpr double kStripMinHeight = 40;
constexpr double kStripMaxHeight = 110;
constexpr std::int64_t kSlowRelayoutUs = 3000;

plat::Font default_strip_font() {
  return plat::system_font(20, plat::FontWeight::Regular);
}

// A UTF-16 lead unit; the unit after it completes the character.
bool is_high_surrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}

}  // namespace

void VorlenPanelWindow::makeStrip() {
  const auto& content = _window->content_view();
  _strip = VLStripView::make(content->bounds());
  content->add_subview(_strip->view);
  _stripLabel =
      plat::View::make(plat::Rect{{10, 34}, {kLabelMaxWidth, 30}}, plat::ViewKind::TextField);
  // A font set before the label existed is stored in _stripFont and picked up here.
  _stripLabel->font = _stripFont ? _stripFont : default_strip_font();
  _stripLabel->text_color = plat::Color::white(1);
  _stripLabel->align = plat::TextAlign::Left;
  _stripLabel->line_break = plat::LineBreak::WordWrap;
  _stripLabel->tooltip = kStripTooltip;
  _strip->view->add_subview(_stripLabel);
}

void VorlenPanelWindow::setStripText(std::string_view text) {
  if (!_stripLabel || text == _stripText) return;
  _stripText = text;
  relayoutStrip();
}

void VorlenPanelWindow::setStripFont(std::optional<plat::Font> font) {
  _stripFont = std::move(font);
  // Without a label the font is only stored; makeStrip applies it later.
  if (!_stripLabel) return;
  _stripLabel->font = _stripFont ? _stripFont : default_strip_font();
  relayoutStrip();
}

void VorlenPanelWindow::setStripActions(std::vector<VLStripAction> actions) {
  // The defaulted == compares title, key and highlighted, so an identical list keeps the existing
  // buttons.
  if (actions == _stripActions) return;
  _stripActions = std::move(actions);
  for (const auto& b : _actionBtns) b->view->remove_from_superview();
  _actionBtns.clear();
  const std::weak_ptr<VorlenPanelWindow> weak = weak_from_this();
  for (const auto& action : _stripActions) {
    // An empty frame; relayoutStrip gives each button its place and width.
    auto b = VLPanelButton::make(plat::Rect{}, action.title);
    b->view->font = plat::system_font(11, plat::FontWeight::Semibold);
    b->view->tag = 10;
    b->actionKey = action.key;
    b->view->on = action.highlighted;
    if (action.highlighted) b->onFill = kStripHighlightFill;
    // Both captures are weak: the button's view holds this lambda, so a strong capture of the
    // button or the panel would form a cycle.
    b->view->action = [weak, weak_button = std::weak_ptr<VLPanelButton>(b)](plat::View&) {
      auto self = weak.lock();
      auto button = weak_button.lock();
      if (self && button) self->actionButtonTapped(*button);
    };
    _window->content_view()->add_subview(b->view);
    _actionBtns.push_back(std::move(b));
  }
  relayoutStrip();
}

void VorlenPanelWindow::actionButtonTapped(const VLPanelButton& button) {
  // A copy: the callback may replace itself (a new session wiring the panel).
  const auto callback = _onStripAction;
  // Buttons whose action has an empty key report nothing.
  if (callback && !button.actionKey.empty()) callback(button.actionKey);
}

// Cuts `text` to the longest prefix that, followed by "…", fits on one line of the label.
// The search measures O(log n) prefixes, in UTF-16 units as the label counts them.
std::string VorlenPanelWindow::stripStringByTruncating(const std::string& text, double width,
                                                       std::optional<double> text_height) const {
  const auto& font = _stripLabel->font;
  if (width < kStripLabelMinWidth || text.empty() || !font) return text;
  const std::u16string units = plat::to_utf16(text);
  // The line height of the first character; an emoji's two units are measured together.
  const std::size_t first = units.size() > 1 && is_high_surrogate(units[0]) ? 2 : 1;
  const double line = VLStripTextBlockHeight(plat::to_utf8(units.substr(0, first)), font, width);
  // If the text is no taller than one line, it already fits and is returned uncut.
  if (line <= 0 || (text_height ? *text_height : VLStripTextBlockHeight(text, font, width)) <= line)
    return text;
  if (units.size() == 1) return text;
  auto cut = [&](std::size_t n) { return plat::to_utf8(units.substr(0, n)) + "…"; };
  std::size_t best = 0;
  // Binary search over prefix lengths 1 to n − 1. For "你好世界" (n 4): middle 2 tries "你好…"; if that
  // fits, best 2 and middle 3 then tries "你好世…".
  std::int64_t low = 1, high = std::int64_t(units.size()) - 1;
  while (low <= high) {
    std::int64_t middle = (low + high) / 2;
    if (low + high >= 4)
      while (middle >= 2 && is_high_surrogate(units[middle - 1])) --middle;
    // Stepping back passed the lower bound: every remaining length would split a pair.
    if (middle < low) break;
    // A prefix ending inside a surrogate pair would show half an emoji as U+FFFD: it never
    // counts as fitting.
    const bool splits_pair = is_high_surrogate(units[middle - 1]);
    if (!splits_pair && VLStripTextBlockHeight(cut(middle), font, width) <= line) {
      best = std::size_t(middle);
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  // If no prefix fits, the whole text is returned and the label wraps it.
  return best > 0 ? cut(best) : text;
}

void VorlenPanelWindow::relayoutStrip() {
  if (!_stripLabel) return;
  const auto started = std::chrono::steady_clock::now();

  std::vector<double> widths;
  double actionsWidth = 0;
  for (const auto& b : _actionBtns) {
    // Text width rounded up, plus 16 points of padding, and at least 34: a 20-point title gives
    // 36.
    const double w =
        std::max(std::ceil(plat::text_size(b->view->text, *b->view->font).width) + 16, 34.0);
    widths.push_back(w);
    actionsWidth += w;
  }
  // Gaps between the buttons plus 10 points before the label: buttons of 36 and 34 need 36 + 34 +
  // 5 + 10 = 85, which leaves a label 275 wide.
  if (!widths.empty()) actionsWidth += kButtonGap * double(widths.size() - 1) + 10;
  // Never below 20, so with many buttons the label keeps the width at which text still shows.
  const double labelWidth = std::max(kLabelMaxWidth - actionsWidth, kStripLabelMinWidth);

  const auto& font = _stripLabel->font;
  std::string shown = _stripText;
  std::optional<double> shownHeight;
  if (!widths.empty()) {
    // With action buttons, the text is kept to one line.
    shown = stripStringByTruncating(_stripText, labelWidth);
  } else if (const double whole = VLStripTextBlockHeight(_stripText, font, labelWidth);
             whole + 8 + 10 > kStripMaxHeight) {
    // Measuring a long selection is the costly part: the cut reuses this height.
    shown = stripStringByTruncating(_stripText, labelWidth, whole);
  } else {
    shownHeight = whole;  // the whole text is shown: no second measurement
  }
  const double textHeight =
      shownHeight ? *shownHeight : VLStripTextBlockHeight(shown, font, labelWidth);
  // 8 points of label padding plus 10, clamped: a 24-point line gives 42, and empty text gives 40.
  const double wantH = std::clamp(textHeight + 8 + 10, kStripMinHeight, kStripMaxHeight);

  _stripLabel->text = shown;
  _stripLabel->set_frame(plat::Rect{{10, 45}, {labelWidth, textHeight + 8}});
  _stripLabel->set_needs_display();
  const plat::Rect label = _stripLabel->frame;
  VLTrace(
      "strip frame: wantH=%.0f label=(%.0f,%.0f %.0fx%.0f) top-down=%.0f blockH=%.0f "
      "actions=%lu text=%lu units",
      wantH, label.min_x(), label.min_y(), label.size.width, label.size.height,
      34 + wantH + 6 - (45 + label.size.height), textHeight, _actionBtns.size(),
      VLUtf16Length(shown));

  double x = kButtonsRight;
  // Placed right to left from x 370 at y 49: widths 36 and 34 put the last button at 336–370 and
  // the first at 295–331.
  for (std::size_t i = _actionBtns.size(); i-- > 0;) {
    x -= widths[i];
    _actionBtns[i]->view->set_frame(plat::Rect{{x, 49}, {widths[i], 30}});
    x -= kButtonGap;
  }

  const plat::Rect frame = _window->frame();
  const double newHeight = 34 + wantH + 6;
  // Changes under half a point leave the frame alone, so an unchanged height causes no resize.
  if (std::abs(newHeight - frame.size.height) > 0.5) {
    const auto& screens = plat::platform().screens;
    const std::optional<std::size_t> index = _window->screen();
    // Uses the window's screen, or else the main screen; with neither, the bounds are an empty
    // rectangle.
    const plat::Screen* screen = index ? &screens[*index] : plat::main_screen();
    const plat::Rect vis = screen ? screen->visible_frame : plat::Rect{};
    // The panel grows upwards from its bottom edge, but never past the top of the visible
    // area, and stays inside it on the right.
    double y = frame.min_y();
    // Example: visible top 900, bottom edge 850 and height 80 would reach 930, so y becomes 820.
    if (y + newHeight > vis.max_y()) y = std::max(vis.max_y() - newHeight, vis.min_y());
    if (y < vis.min_y()) y = vis.min_y();
    double x0 = frame.min_x();
    if (x0 + kPanelWidth > vis.max_x()) x0 = std::max(vis.max_x() - kPanelWidth, vis.min_x());
    // A resize of the program's own, so it is not stored as the user's chosen position.
    setFrameUnsaved(plat::Rect{{x0, y}, {kPanelWidth, newHeight}});
    VLTrace("relayout h %.0f->%.0f  x=%.0f y=%.0f  vis=%.0f,%.0f %.0fx%.0f", frame.size.height,
            newHeight, x0, y, vis.min_x(), vis.min_y(), vis.size.width, vis.size.height);
  }

  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
  // Timing is only traced, and only above 3 ms.
  if (took > kSlowRelayoutUs)
    VLTrace("strip: relayout took %llu us -- the host is backing up resizes",
            static_cast<unsigned long long>(took));
}

void VorlenPanelWindow::setFrameUnsaved(plat::Rect frame) {
  // The flag is true only while set_frame runs, so it covers only what happens synchronously
  // inside that call.
  _suppressPositionSave = true;
  _window->set_frame(frame);
  _suppressPositionSave = false;
}
