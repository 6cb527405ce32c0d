// Drawing on cairo image surfaces that share the bitmap's pixels.
#include "graphics.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plat {

namespace {

// Wraps the image's own bytes without copying them, so drawing on the surface writes straight into
// `image.bytes`. The image must outlive the surface. The const_cast is there because write_png and
// draw_image take the image as const.
cairo_surface_t* surface_on(const Image& image) {
  // Cairo's ARGB32 is premultiplied native-endian: blue, green, red, alpha on this machine.
  return cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(image.bytes.data()),
                                             CAIRO_FORMAT_ARGB32, image.width, image.height,
                                             image.bytes_per_row());
}

void rounded_rect_path(cairo_t* cr, Rect r, double radius) {
  // Limits the radius to half the shorter side and to at least 0. A 100×20 rectangle with radius
  // 15 gets radius 10, so its short ends become semicircles.
  radius = std::max(0.0, std::min({radius, r.size.width / 2, r.size.height / 2}));
  const double x0 = r.min_x(), y0 = r.min_y(), x1 = r.max_x(), y1 = r.max_y();
  // Starting a new sub-path stops a line being drawn from the current point to the first arc.
  // After that, cairo_arc joins each quarter arc to the end of the previous one with a straight
  // line, and those lines are the rectangle's sides.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace

namespace {

// The first and last of `lines` lines (rows or columns) with a pixel above the threshold.
template <class AlphaAt>
std::pair<int, int> ink_span(int lines, int length, AlphaAt alpha_at, std::uint8_t threshold) {
  // The outer index is the line and the inner index runs along it. The `break` moves on to the
  // next line after the first pixel found. `first` is set once and `last` moves to each line with
  // ink, so an image with no ink gives {-1, -1}.
  int first = -1, last = -1;
  for (int line = 0; line < lines; ++line)
    for (int i = 0; i < length; ++i)
      if (alpha_at(line, i) > threshold) {
        if (first < 0) first = line;
        last = line;
        break;
      }
  return {first, last};
}

}  // namespace

std::pair<int, int> Image::ink_rows(std::uint8_t threshold) const {
  // The rows are the outer lines, so the lambda swaps its (line, i) arguments into alpha(x, y).
  return ink_span(
      height, width, [&](int y, int x) { return alpha(x, y); }, threshold);
}

std::pair<int, int> Image::ink_columns(std::uint8_t threshold) const {
  return ink_span(
      width, height, [&](int x, int y) { return alpha(x, y); }, threshold);
}

bool write_png(const Image& image, const std::filesystem::path& path) {
  // An empty image is refused before any surface is made. The Image constructor clamps negative
  // sizes to 0, so this covers them too.
  if (image.width <= 0 || image.height <= 0) return false;
  cairo_surface_t* s = surface_on(image);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

Graphics::Graphics(Image& target, double scale) : target_(target) {
  cairo_surface_t* s = surface_on(target_);
  // Cairo's default user space has y growing down from the top left, which matches `flipped_`
  // starting as true. The scale set below makes one point equal `scale` pixels.
  cr_ = cairo_create(s);
  cairo_surface_destroy(s);  // the context keeps its own reference
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) std::abort();
  cairo_scale(cr_, scale, scale);
}

Graphics::~Graphics() {
  // The flush makes sure all pending drawing is in `target_.bytes` before the context is
  // destroyed.
  cairo_surface_flush(cairo_get_target(cr_));
  cairo_destroy(cr_);
}

void Graphics::save() {
  cairo_save(cr_);
  // `saved_flips_` grows and shrinks together with cairo's save stack, so restore() brings back
  // the flipped state along with the transform. A restore() with no matching save() aborts.
  saved_flips_.push_back(flipped_);
}

void Graphics::restore() {
  if (saved_flips_.empty()) std::abort();
  cairo_restore(cr_);
  flipped_ = saved_flips_.back();
  saved_flips_.pop_back();
}

void Graphics::translate(double dx, double dy) {
  cairo_translate(cr_, dx, dy);
}
void Graphics::scale(double sx, double sy) {
  cairo_scale(cr_, sx, sy);
}
void Graphics::rotate_degrees(double degrees) {
  cairo_rotate(cr_, degrees * M_PI / 180);
}

// Translating before scaling maps user y to height − y. With height 100, y = 10 lands 90 points
// from the old origin, and each call toggles `flipped_`.
void Graphics::flip(double height) {
  cairo_translate(cr_, 0, height);
  cairo_scale(cr_, 1, -1);
  flipped_ = !flipped_;
}

// Each call intersects the current clip with `r`. Only restore() can widen the clip again.
void Graphics::clip(Rect r) {
  cairo_rectangle(cr_, r.min_x(), r.min_y(), r.size.width, r.size.height);
  cairo_clip(cr_);
}

void Graphics::set_color(Color c) {
  cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha);
}

void Graphics::fill_rect(Rect r) {
  cairo_rectangle(cr_, r.min_x(), r.min_y(), r.size.width, r.size.height);
  cairo_fill(cr_);
}

void Graphics::stroke_rect(Rect r, double line_width) {
  cairo_rectangle(cr_, r.min_x(), r.min_y(), r.size.width, r.size.height);
  cairo_set_line_width(cr_, line_width);
  cairo_stroke(cr_);
}

void Graphics::fill_rounded_rect(Rect r, double radius) {
  rounded_rect_path(cr_, r, radius);
  cairo_fill(cr_);
}

void Graphics::stroke_rounded_rect(Rect r, double radius, double line_width) {
  rounded_rect_path(cr_, r, radius);
  cairo_set_line_width(cr_, line_width);
  cairo_stroke(cr_);
}

void Graphics::fill_oval(Rect r) {
  // An empty or negative size returns early, because scaling by 0 would leave cairo with a matrix
  // that cannot be inverted. The path is recorded in device space while the ellipse transform is
  // in effect, so restoring the transform before the fill keeps the ellipse's shape.
  if (r.size.width <= 0 || r.size.height <= 0) return;
  cairo_save(cr_);
  cairo_translate(cr_, r.min_x() + r.size.width / 2, r.min_y() + r.size.height / 2);
  cairo_scale(cr_, r.size.width / 2, r.size.height / 2);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr_);
  cairo_fill(cr_);
}

void Graphics::draw_image(const Image& image, double image_scale, Point at, double alpha) {
  if (image.width <= 0 || image.height <= 0) return;
  cairo_surface_t* s = surface_on(image);
  cairo_save(cr_);
  cairo_translate(cr_, at.x, at.y);
  // Scaling by 1/image_scale makes an image of `image_scale` pixels per point cover its size in
  // points: a 200-pixel-wide image at scale 2 spans 100 points.
  cairo_scale(cr_, 1 / image_scale, 1 / image_scale);
  cairo_set_source_surface(cr_, s, 0, 0);
  cairo_paint_with_alpha(cr_, alpha);
  cairo_restore(cr_);
  cairo_surface_destroy(s);
}

}  // namespace plat
