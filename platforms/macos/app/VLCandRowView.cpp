// Drawing of the candidate rows, the card and the highlight. A row centres the character body
// of its text (measured ink, below the reading the annotation font draws above each character)
// and adds the calibrated bias of its face and height; its first draw of a text asks for the
// calibration probe that finds that bias.
#include "VLCandRowView.h"

#include <algorithm>

#include "VLCalibration.h"
#include "VLInk.h"
#include "VLTrace.h"
#include "fonts.h"

namespace {

constexpr double kFaceSize = 20;
constexpr double kNumberX = 10;
constexpr double kNumberLineHeight = 14.4;    // of the 12 pt number
constexpr double kUnmeasuredTextHeight = 24;  // a text without ink metrics is centred as this
constexpr double kBadgeRightMargin = 8;
constexpr double kCardRadius = 6;
constexpr double kFillInset = 3;
constexpr double kFillRadius = 3;

}  // namespace

plat::Font VLCandFace() {
  if (auto font = plat::font_named(kAnnotationFontName, kFaceSize)) return *font;
  return plat::system_font(kFaceSize);
}

plat::Color vlSelectionBlue() {
  return {0.2, 0.44, 0.75, 1};
}

std::shared_ptr<VLCandRowView> VLCandRowView::make(plat::Rect frame) {
  auto row = std::make_shared<VLCandRowView>();
  row->frame = frame;
  row->flipped = true;
  // The candidate window never becomes active: without this the first click would only try to
  // activate it.
  row->accepts_first_mouse = true;
  row->draw = [](plat::View& v, plat::Graphics& g) { static_cast<VLCandRowView&>(v).drawRow(g); };
  row->mouse_down = [](plat::View& v, const plat::Event&) {
    if (auto pick = static_cast<VLCandRowView&>(v)._onPick) pick();
    return true;
  };
  return row;
}

void VLCandRowView::drawRow(plat::Graphics& g) {
  using plat::Color;
  const plat::Font face = VLCandFace();
  const double row_height = bounds().size.height;
  const double number_y = (row_height - kNumberLineHeight) / 2;
  const double bias = VLCalibrationBias(face.postscript_name, row_height);

  // The body under the reading sits in the middle of the row, unless that would push the top of
  // the reading closer than 1 point to the row's top. Unmeasured ink counts as 0 above and below.
  double above = 0, below = 0, body_top = 0, body_below = 0;
  double text_y = (row_height - kUnmeasuredTextHeight) / 2;
  if (VLCandInk(_text, &face, &above, &below, &body_top, &body_below)) {
    const double baseline =
        std::max(above + 1, (row_height - body_top - body_below) / 2 + body_top);
    text_y = bias + baseline - face.ascender;
  }

  plat::draw_text(g, plat::format("%ld", _number),
                  plat::TextStyle{.font = plat::system_font(12),
                                  .color = _selected ? Color::white(1) : Color::white(0.42)},
                  plat::Point{kNumberX, number_y});
  plat::draw_text(
      g, _text,
      plat::TextStyle{.font = face, .color = _selected ? Color::white(1) : Color::white(0.13)},
      plat::Point{kCandTextX, text_y});
  if (!_packTag.empty()) {
    const plat::TextStyle badge{.font = plat::system_font(10),
                                .color = _selected ? Color::white(1, 0.85) : Color::white(0.55)};
    const double badge_x =
        bounds().size.width - plat::text_size(_packTag, badge).width - kBadgeRightMargin;
    plat::draw_text(g, _packTag, badge, plat::Point{badge_x, text_y});
  }

  if (_text.empty()) return;
  if (!_biasProbeQueued) {
    _biasProbeQueued = true;
    queueCalibrationProbeWithFace(shared_from_this(), face.postscript_name, row_height,
                                  face.ascender + text_y, above, below);
  }
  const std::string face_name = face.postscript_name.empty() ? "?" : face.postscript_name;
  const auto win = window();
  const double scale = win ? win->backing_scale() : 0;
  std::string key =
      plat::format("%@|%.1f|%.2f|%.2f|%.1f", face_name, row_height, above, below, scale);
  if (key == _lastDrawKey) return;
  _lastDrawKey = std::move(key);
  VLTrace(
      "cand row draw: sel=%d font=%@ rowH=%.1f inkTop=%.2f inkBot=%.2f textY=%.2f numY=%.2f "
      "scale=%.1f",
      int(_selected), face_name, row_height, above, below, text_y, number_y, scale);
}

std::shared_ptr<VLCandCardView> VLCandCardView::make(plat::Rect frame) {
  auto card = std::make_shared<VLCandCardView>();
  card->frame = frame;
  card->flipped = true;
  card->draw = [](plat::View& v, plat::Graphics& g) {
    const plat::Rect r{{0.5, 0.5}, {v.frame.size.width - 1, v.frame.size.height - 1}};
    g.set_color(plat::Color::white(1));
    g.fill_rounded_rect(r, kCardRadius);
    g.set_color(plat::Color::white(0.78));
    g.stroke_rounded_rect(r, kCardRadius, 1);
  };
  return card;
}

std::shared_ptr<VLCandFillView> VLCandFillView::make(plat::Rect frame) {
  auto fill = std::make_shared<VLCandFillView>();
  fill->frame = frame;
  fill->draw = [](plat::View& v, plat::Graphics& g) {
    g.set_color(vlSelectionBlue());
    g.fill_rounded_rect(
        plat::Rect{{kFillInset, kFillInset},
                   {v.frame.size.width - 2 * kFillInset, v.frame.size.height - 2 * kFillInset}},
        kFillRadius);
  };
  return fill;
}
