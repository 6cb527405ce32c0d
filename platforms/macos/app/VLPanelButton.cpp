// Drawing of the panel's buttons.
#include "VLPanelButton.h"

#include <algorithm>

// Returns a shared record whose view holds only a weak pointer back to it, so the record alone
// decides how long the drawing lasts.
std::shared_ptr<VLPanelButton> VLPanelButton::make(plat::Rect frame, std::string title) {
  auto button = std::make_shared<VLPanelButton>();
  auto view = plat::View::make(frame, plat::ViewKind::Button);
  view->flipped = true;
  view->bordered = false;
  view->text = std::move(title);
  view->font = plat::system_font(12, plat::FontWeight::Semibold);
  // The closure captures the record weakly because the record owns the view; a strong capture
  // would make a cycle that keeps both alive. Once the record is freed, the view draws nothing.
  view->draw = [weak = std::weak_ptr<VLPanelButton>(button)](plat::View&, plat::Graphics& g) {
    if (auto b = weak.lock()) VLPanelButtonDraw(*b, g);
  };
  button->view = std::move(view);
  return button;
}

void VLPanelButtonDraw(const VLPanelButton& button, plat::Graphics& g) {
  const plat::View& v = *button.view;
  const double w = v.frame.size.width, h = v.frame.size.height;
  // The shape is inset 1 point on every side, so the 1-point stroke around it stays within the
  // view's bounds.
  const plat::Rect shape{{1, 1}, {w - 2, h - 2}};
  // Fills are chosen in this order: disabled, then highlighted, then on with an onFill. A button
  // that is on but has no onFill keeps the plain 0.3 white.
  plat::Color fill = plat::Color::white(0.3);
  if (!v.enabled)
    fill = plat::Color::white(0.2);
  else if (v.highlighted)
    fill = plat::Color::white(0.5);
  else if (v.on && button.onFill)
    fill = *button.onFill;
  g.set_color(fill);
  g.fill_rounded_rect(shape, 7);
  g.set_color(plat::Color::white(1, v.enabled ? 0.55 : 0.18));
  g.stroke_rounded_rect(shape, 7, 1);

  plat::TextStyle style;
  style.font = v.font ? *v.font : plat::system_font(12, plat::FontWeight::Semibold);
  style.color = plat::Color::white(1, v.enabled ? 1 : 0.35);
  style.align = plat::TextAlign::Center;
  style.line_break = plat::LineBreak::TruncateTail;
  // The title is turned about the view's centre by moving the origin there, rotating, and moving
  // back. The shape is already drawn, so only the title and the badge turn.
  if (button.glyphRotation != 0) {
    g.translate(w / 2, h / 2);
    g.rotate_degrees(button.glyphRotation);
    g.translate(-w / 2, -h / 2);
  }
  const plat::Size title = plat::text_size(v.text, style);
  const double title_top = (h - title.height) / 2;
  plat::draw_text(g, v.text, style, plat::Rect{{2, title_top}, {w - 4, title.height}});
  if (button.badge) {
    // The dot sits 1 point right of the centred title's end, but never past w - 8, so the 7-point
    // dot stays inside. For example, with w 60 and a title 30 wide, x is min(46, 52), which is 46.
    const double x = std::min((w + title.width) / 2 + 1, w - 8);
    const double y = std::max(title_top - 2, 1.0);
    g.set_color(kBadgeColor);
    g.fill_oval(plat::Rect{{x, y}, {7, 7}});
  }
}
