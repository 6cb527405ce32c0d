// The calibration probe. Face and row height move from unprobed to pending (key in the probed
// set, probe scheduled by queueCalibrationProbeWithFace), then to calibrated (bias stored, key
// kept, never probed again in this process) or back to unprobed (key removed by a failed
// run_probe: no window, no capture, no glyphs found, or an implausible residual).
#include "VLCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "VLTrace.h"
#include "front_state.h"
#include "platform.h"

namespace {

constexpr double kProbeDelaySecs = 0.080;
constexpr std::uint32_t kListThisWindowOnly = 8;
constexpr std::uint32_t kImageIgnoreFramingNominal = 17;  // one image pixel per point
constexpr int kTextColumn = 34;                           // where the row's text begins
constexpr int kRightMargin = 8;     // the badge ends this far from the row's right edge
constexpr int kInkDifference = 13;  // of a byte: the measurement's alpha threshold, 0.05 × 255
constexpr double kMaxResidual = 3;

plat::Cache<float>& VLCalibrationCache() {
  return front_state().calibration_cache;
}

std::string calibration_key(std::string_view face, double row_height) {
  return plat::format("%@|%.1f", face, row_height);
}

// The system's window capture, looked up by name once per process; null when it is absent.
plat::WindowImageFunction VLWindowListCreateImage() {
  FrontState& s = front_state();
  s.window_image_lookup.call(
      [&] { s.window_image = plat::find_window_image_function(plat::kWindowImageFunctionName); });
  return s.window_image;
}

// The probe looks for the row's glyphs, not for any painted pixel: the card behind the rows is
// opaque, so every pixel of a row has alpha and an alpha test would find the whole row. A pixel
// is ink when one of its bytes differs by 13 or more from the pixel just left of the text on
// the same line, which shows the row's background (the white card, or the blue highlight of
// the selected row). The scan stops 8 points before the right edge, past the badge, where only
// the rounded edges of the highlight and the card lie.
bool differs(const std::uint8_t* pixel, const std::uint8_t* background) {
  for (int c = 0; c < 4; ++c)
    if (std::abs(int(pixel[c]) - int(background[c])) >= kInkDifference) return true;
  return false;
}

// The first and last lines of [start, end) that carry glyphs; none when no line does.
std::optional<std::pair<int, int>> glyph_lines(const plat::Image& image, int start, int end) {
  const int scan_end = image.width - kRightMargin;
  if (scan_end <= kTextColumn) return std::nullopt;
  std::optional<std::pair<int, int>> lines;
  for (int y = start; y < end; ++y) {
    const std::uint8_t* line = image.bytes.data() + std::size_t(y) * image.bytes_per_row();
    const std::uint8_t* background = line + (kTextColumn - 1) * 4;
    for (int x = kTextColumn; x < scan_end; ++x)
      if (differs(line + x * 4, background)) {
        if (!lines) lines = std::pair{y, y};
        lines->second = y;
        break;
      }
  }
  return lines;
}

struct Probe {
  std::shared_ptr<plat::View> row;
  std::string key;
  std::string face;
  double row_height = 0;
  double effective_baseline = 0;
  double above = 0;
  double below = 0;
};

void release(const Probe& probe) {
  front_state().probed_keys.erase(probe.key);
}

void run_probe(const Probe& probe) {
  const auto window = probe.row->window();
  if (!window || window->number() <= 0) return release(probe);

  // The window server counts from the top of the primary screen, y down.
  const plat::Rect frame = window->frame();
  const auto& screens = plat::platform().screens;
  const double primary_height = screens.empty() ? 0 : screens.front().frame.size.height;
  const plat::Rect bounds{{frame.min_x(), primary_height - frame.max_y()}, frame.size};
  const auto capture = VLWindowListCreateImage();
  const auto image = capture ? capture(bounds, kListThisWindowOnly, std::uint32_t(window->number()),
                                       kImageIgnoreFramingNominal)
                             : std::nullopt;
  if (!image) {
    VLTrace("cand calib: capture nil -- math only");
    return release(probe);
  }

  // Image lines count from the window's top; the row's rectangle from its bottom.
  const plat::Rect row = probe.row->convert_to_window(probe.row->bounds());
  const int row_first_line = int(std::floor(frame.size.height - row.max_y()));
  const int row_lines = int(std::ceil(row.size.height));
  std::optional<std::pair<int, int>> found;
  int start = 0;
  static_assert(plat::Image::bits_per_pixel == 32);
  if (image->height > 0 &&
      image->bytes.size() >= std::size_t(image->bytes_per_row()) * std::size_t(image->height)) {
    start = std::max(std::min(row_first_line, image->height - 1), 0);
    const int end = std::min(row_first_line + row_lines, image->height);
    if (end > start) found = glyph_lines(*image, start, end);
  }
  if (!found) {
    VLTrace("cand calib: scan empty -- retry later");
    return release(probe);
  }

  // Lines below the row's top; the residual is how far the ink must move down to sit where
  // the layout expected it.
  const double measured_top = found->first - start;
  const double measured_bottom = found->second - start;
  const double expected_top = probe.effective_baseline - probe.above;
  const double expected_bottom = probe.effective_baseline + probe.below;
  const double residual = ((expected_top - measured_top) + (expected_bottom - measured_bottom)) / 2;
  if (std::fabs(residual) > kMaxResidual) {
    VLTrace("cand calib: residual %.2f out of range -- discarded", residual);
    return release(probe);
  }
  const double bias = VLCalibrationBias(probe.face, probe.row_height) + residual;
  VLCalibrationCache().set(probe.key, float(bias));
  VLTrace("cand calib: face=%@ rowH=%.1f dy=%.2f", probe.face, probe.row_height, bias);
  if (const auto& content = window->content_view()) content->set_needs_display();
}

}  // namespace

double VLCalibrationBias(std::string_view face, double row_height) {
  const auto bias = VLCalibrationCache().get(calibration_key(face, row_height));
  return bias ? double(*bias) : 0;
}

void queueCalibrationProbeWithFace(const std::shared_ptr<plat::View>& row, std::string_view face,
                                   double row_height, double effective_baseline, double above,
                                   double below) {
  std::string key = calibration_key(face, row_height);
  auto& probed = front_state().probed_keys;
  if (!probed.insert(key).second) return;
  const auto window = row ? row->window() : nullptr;
  if (!window || window->number() <= 0) return;  // the key stays taken
  Probe probe{row, std::move(key), std::string(face), row_height, effective_baseline, above, below};
  plat::platform().main.after(kProbeDelaySecs, [probe = std::move(probe)] { run_probe(probe); });
}
