// Drawing: colours, ARGB bitmaps that can be written as PNG, and a graphics context on a
// bitmap with rectangles, rounded rectangles, ovals, rotation and clipping. A context's user
// space is a view's: y grows down in a flipped view and up in a plain one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "foundation.h"

typedef struct _cairo cairo_t;

namespace plat {

// Calibrated RGB with alpha, each 0..1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  static Color white(double level, double alpha = 1) { return {level, level, level, alpha}; }
  static Color clear() { return {0, 0, 0, 0}; }
  bool operator==(const Color&) const = default;
};

// A bitmap of premultiplied pixels, rows from the top, 4 bytes per pixel in the order
// blue, green, red, alpha: the fourth byte of every pixel is its alpha.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;

  Image() = default;
  Image(int w, int h)
      : width(std::max(w, 0)), height(std::max(h, 0)), bytes(std::size_t(width) * height * 4, 0) {}
  int bytes_per_row() const { return width * 4; }
  static constexpr int bits_per_pixel = 32;
  std::uint8_t alpha(int x, int y) const { return bytes[(std::size_t(y) * width + x) * 4 + 3]; }
  // Rows [first, last] that hold a pixel with alpha above `threshold`; none: {-1, -1}.
  std::pair<int, int> ink_rows(std::uint8_t threshold = 0) const;
  // Columns [first, last] likewise.
  std::pair<int, int> ink_columns(std::uint8_t threshold = 0) const;
};

// Writes `image` as a PNG file; false when the file cannot be written.
bool write_png(const Image& image, const std::filesystem::path& path);

// The longest side, in pixels, of an image a Graphics can draw on (the drawing library's
// limit); a larger image can be held but not drawn on.
inline constexpr int kMaxDrawableSide = 32767;

// A drawing context on an image. At creation 1 point is `scale` pixels and user space is
// flipped (origin at the top left of the image).
struct Graphics {
  Graphics(Image& target, double scale);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  bool flipped() const { return flipped_; }
  void save();
  void restore();
  void translate(double dx, double dy);
  void scale(double sx, double sy);
  // Positive angles turn clockwise on screen in a flipped space, counter-clockwise otherwise.
  void rotate_degrees(double degrees);
  // Turns the user space upside down within a band of `height` points from the origin, so that
  // a plain view can sit in a flipped one and the other way round.
  void flip(double height);
  void clip(Rect r);

  void set_color(Color c);
  void fill_rect(Rect r);
  void stroke_rect(Rect r, double line_width);
  void fill_rounded_rect(Rect r, double radius);
  void stroke_rounded_rect(Rect r, double radius, double line_width);
  void fill_oval(Rect r);
  // Composites `image` (of `scale` pixels per point) at `at` with `alpha`.
  void draw_image(const Image& image, double image_scale, Point at, double alpha);

  cairo_t* cairo() const { return cr_; }

 private:
  Image& target_;
  cairo_t* cr_ = nullptr;
  bool flipped_ = true;
  std::vector<bool> saved_flips_;
};

}  // namespace plat
