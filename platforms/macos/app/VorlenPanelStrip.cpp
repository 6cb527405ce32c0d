// The strip view's background and clicks, and the height of its wrapped text.
#include "VorlenPanelStrip.h"

#include <cmath>

#include "platform.h"

double VLStripTextBlockHeight(std::string_view text, const std::optional<plat::Font>& font,
                              double width) {
  if (width < kStripLabelMinWidth || !font || text.empty()) return 0;
  plat::TextStyle style;
  style.font = *font;
  style.line_break = plat::LineBreak::WordWrap;
  return std::ceil(plat::text_block_height(text, style, width));
}

std::shared_ptr<VLStripView> VLStripView::make(plat::Rect frame) {
  auto strip = std::make_shared<VLStripView>();
  auto view = plat::View::make(frame);
  view->autoresizing = plat::autoresize::kWidth | plat::autoresize::kHeight;
  view->draw = [](plat::View& v, plat::Graphics& g) {
    const plat::Rect b = v.bounds();
    const plat::Rect shape{{0.5, 0.5}, {b.size.width - 1, b.size.height - 1}};
    g.set_color(plat::Color::white(0.13, 0.8));
    g.fill_rounded_rect(shape, 8);
    g.set_color(plat::Color::white(1, 0.15));
    g.stroke_rounded_rect(shape, 8, 1);
  };
  const std::weak_ptr<VLStripView> weak = strip;
  // A left click is reported and then passed on, so that the panel can still be dragged by
  // its background.
  view->mouse_down = [weak](plat::View&, const plat::Event&) {
    auto self = weak.lock();
    if (auto block = self ? self->clickBlock : nullptr) block();
    return false;
  };
  view->right_mouse_down = [weak](plat::View& v, const plat::Event& e) {
    auto self = weak.lock();
    auto block = self ? self->menuBlock : nullptr;
    if (!block) return false;
    block(e, v);
    return true;
  };
  strip->view = std::move(view);
  return strip;
}
