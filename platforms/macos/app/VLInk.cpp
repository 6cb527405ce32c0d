// Ink measurement: the text is drawn in black at scale 2 on a transparent canvas of W × 120
// points with its baseline near the middle, and the canvas's pixel lines are scanned for ink
// from the top. With `VLINK_DEBUG` set in the environment each measurement that finds ink is
// written to the system log.
#include "VLInk.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "VLTrace.h"
#include "front_state.h"
#include "platform.h"

namespace {

constexpr double kScale = 2;
constexpr double kCanvasHeight = 120;  // points
constexpr int kLines = 240;            // pixel lines: kCanvasHeight × kScale
constexpr double kMargin = 4;          // points left and right of the text
constexpr plat::Point kTextOrigin{kMargin, 60};
constexpr double kInkAlpha = 0.05;
// Ink may seem to end a little above the baseline, as the bottom is read at the top of the last
// ink line ("H" ends 0.28 points up at 20 pt); a text that ends higher, such as "-", has no
// depth to measure.
constexpr double kMaxRise = 1.5;
// Without a gap under a reading the body is taken to begin at this share of the point size
// (16.44 points at 20 pt), or at the top of the ink when that is lower.
constexpr double kBodyShareOfSize = 0.8219921875;
constexpr double kMinBodyTop = 4;

plat::Cache<VLInkMetrics>& VLInkCache() {
  return front_state().ink_cache;
}

void copy_out(const VLInkMetrics& m, double* above, double* below, double* body_top,
              double* body_below) {
  if (above) *above = m.above;
  if (below) *below = m.below;
  if (body_top) *body_top = m.body_top;
  if (body_below) *body_below = m.body_below;
}

// Which pixel lines of `image` hold a pixel whose alpha exceeds 0.05.
std::vector<bool> ink_lines(const plat::Image& image) {
  std::vector<bool> ink(std::size_t(image.height), false);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.alpha(x, y) / 255.0 > kInkAlpha) {
        ink[std::size_t(y)] = true;
        break;
      }
  return ink;
}

// Height above the baseline of the ink line that ends the longest run of empty lines between
// two ink lines (the earliest of equal runs), when that run is at least 2 lines: the top of
// the character under its reading. None when the ink has no such gap.
std::optional<double> top_after_widest_gap(const std::vector<bool>& ink, int first, int last,
                                           double baseline) {
  int best_run = 0, best_end = -1, previous = first;
  for (int y = first + 1; y <= last; ++y) {
    if (!ink[std::size_t(y)]) continue;
    const int run = y - previous - 1;
    if (run > best_run) best_run = run, best_end = y;
    previous = y;
  }
  if (best_run < 2) return std::nullopt;
  return kCanvasHeight - best_end / kScale - baseline;
}

}  // namespace

bool VLCandInk(std::string_view text, const plat::Font* font, double* above, double* below,
               double* body_top, double* body_below) {
  if (!font || text.empty()) return false;
  const std::string key = plat::format("%@|%@|%.1f", font->postscript_name, text, font->point_size);
  if (auto hit = VLInkCache().get(key)) {
    copy_out(*hit, above, below, body_top, body_below);
    return true;
  }

  const double width = plat::text_size(text, *font).width;
  if (!(std::isfinite(width) && width > 0)) return false;
  const double canvas_width = std::ceil(width) + 2 * kMargin;
  // A text many thousand points wide cannot be drawn on one bitmap.
  if (canvas_width * kScale > plat::kMaxDrawableSide) return false;
  plat::Image canvas(int(canvas_width * kScale), kLines);
  {
    plat::Graphics g(canvas, kScale);
    g.flip(kCanvasHeight);  // origin at the bottom left, as the text's point is given
    plat::draw_text(g, text, plat::TextStyle{.font = *font}, kTextOrigin);
  }

  const std::vector<bool> ink = ink_lines(canvas);
  int first = -1, last = -1;
  for (int y = 0; y < kLines; ++y)
    if (ink[std::size_t(y)]) {
      if (first < 0) first = y;
      last = y;
    }
  if (first < 0) return false;

  // Heights in points upward from the canvas bottom.
  const double baseline = kTextOrigin.y + std::fabs(font->descender);
  const double ink_top = kCanvasHeight - first / kScale;
  const double ink_bottom = kCanvasHeight - last / kScale;
  VLInkMetrics m;
  m.above = ink_top - baseline;
  m.below = baseline - ink_bottom;
  plat::Platform& p = plat::platform();
  if (p.environment.contains("VLINK_DEBUG"))
    plat::log("VLCandInk: %lu units base %.2f ink %.2f..%.2f -> above %.2f below %.2f",
              VLUtf16Length(text), baseline, ink_bottom, ink_top, m.above, m.below);
  if (!(m.above > 0) || m.below < -kMaxRise) return false;

  m.body_top = m.above;
  const auto gap_top = top_after_widest_gap(ink, first, last, baseline);
  // The ink under the widest gap is the character body when it is the larger part of the
  // ink: under the reading of an annotated glyph, or under the dot of "i"; the lower dot of
  // ":" is not.
  if (gap_top && *gap_top > 0 && *gap_top > m.above - *gap_top && *gap_top >= kMinBodyTop) {
    m.body_top = *gap_top;
  } else {
    const double body = std::min(kBodyShareOfSize * font->point_size, m.above);
    if (body >= kMinBodyTop) m.body_top = body;
  }
  m.below = std::max(m.below, 0.0);
  m.body_below = m.below;

  VLInkCache().set(key, m);
  copy_out(m, above, below, body_top, body_below);
  return true;
}
