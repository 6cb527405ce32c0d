// Windows and views: window frames in screen coordinates, view trees with flipped and hidden
// views, autoresizing, the stock controls the front end uses (buttons, text fields, text
// views, tab and scroll views), mouse-down delivery with hit testing, rendering of a window
// and of a screen into bitmaps, and the window-image capture looked up by name. Windows need
// an installed platform, which lists them; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events.h"
#include "fonts.h"
#include "foundation.h"
#include "graphics.h"

namespace plat {

struct Window;
struct View;

// Which of a view's margins and sizes follow its superview's size.
namespace autoresize {
inline constexpr unsigned kMinXMargin = 1;
inline constexpr unsigned kWidth = 2;
inline constexpr unsigned kMaxXMargin = 4;
inline constexpr unsigned kMinYMargin = 8;
inline constexpr unsigned kHeight = 16;
inline constexpr unsigned kMaxYMargin = 32;
}  // namespace autoresize

enum class ViewKind { Plain, Button, Checkbox, TextField, TextView, TabView, ScrollView };

struct TabItem {
  std::string identifier;
  std::string label;
  std::shared_ptr<View> view;
};

struct View : std::enable_shared_from_this<View> {
  static std::shared_ptr<View> make(Rect frame, ViewKind kind = ViewKind::Plain);

  ViewKind kind = ViewKind::Plain;
  Rect frame;  // in the superview's coordinates
  bool flipped = false;
  bool hidden = false;
  bool accepts_first_mouse = false;
  unsigned autoresizing = 0;
  int tag = 0;
  std::string identifier;
  std::string tooltip;
  bool needs_display = true;

  // Controls: the title or string value and how it is shown.
  std::string text;
  std::optional<Font> font;  // none: the system font at 13 pt
  Color text_color = {0, 0, 0, 1};
  TextAlign align = TextAlign::Left;
  LineBreak line_break = LineBreak::Clip;
  bool enabled = true;
  bool highlighted = false;  // pressed
  bool on = false;           // the control's state
  bool bordered = true;
  bool editable = false;
  bool draws_background = false;
  Color background_color = Color::white(1);
  std::function<void(View&)> action;  // a button press
  std::string key_equivalent;         // a button's keyboard shortcut with Command
  double line_spacing = 0;            // extra points between the lines of a text

  // Text views: the selection in UTF-16 units, and the delegate told after each edit by the
  // user (never after the program sets `text`).
  Range selected_range{0, 0};
  std::function<void(View&)> text_did_change;

  // Tab views hold their items and show the selected item's view; scroll views hold a
  // document view, shown from its top.
  std::vector<TabItem> tabs;
  std::size_t selected_tab = 0;
  bool has_vertical_scroller = false;

  // A custom look replaces the kind's own. Mouse handlers answer true when they took the event
  // and false to pass it on to the superview.
  std::function<void(View&, Graphics&)> draw;
  std::function<bool(View&, const Event&)> mouse_down;
  std::function<bool(View&, const Event&)> right_mouse_down;

  Rect bounds() const { return {{0, 0}, frame.size}; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  std::shared_ptr<Window> window() const;

  // Adds `v` on top of the subviews, or just below `below` when that is one of them.
  void add_subview(const std::shared_ptr<View>& v, const View* below = nullptr);
  void remove_from_superview();
  // Moves and resizes the view; its subviews follow their autoresizing masks.
  void set_frame(Rect r);
  void set_needs_display() { needs_display = true; }

  // `r` in this view's coordinates, in its window's content coordinates (bottom-left origin).
  Rect convert_to_window(Rect r) const;
  // The deepest visible view under `p` (in the superview's coordinates), this one included.
  std::shared_ptr<View> hit_test(Point p, bool superview_flipped);

  void add_tab(TabItem item);
  void remove_all_tabs();
  bool select_tab(std::string_view identifier);
  void set_document_view(const std::shared_ptr<View>& document);
  std::shared_ptr<View> document_view() const { return document_.lock(); }
  // Scroll views: shows the document from `offset` points below its top, as the user scrolls;
  // limited to the document's extent (0 shows its top).
  void scroll_document_to(double offset);

 private:
  friend struct Window;
  bool superview_flipped() const;
  void set_window(const std::weak_ptr<Window>& w);
  void resize_subviews(Size old_size);
  void show_selected_tab();

  std::weak_ptr<View> superview_;
  std::weak_ptr<Window> window_;
  std::weak_ptr<View> document_;
  std::vector<std::shared_ptr<View>> subviews_;
};

namespace window_style {
inline constexpr unsigned kBorderless = 0;
inline constexpr unsigned kTitled = 1;
inline constexpr unsigned kClosable = 2;
inline constexpr unsigned kMiniaturizable = 4;
inline constexpr unsigned kResizable = 8;
inline constexpr unsigned kNonactivatingPanel = 1u << 7;
}  // namespace window_style

inline constexpr int kFloatingWindowLevel = 3;
inline constexpr double kTitleBarHeight = 28;

struct Window : std::enable_shared_from_this<Window> {
  // A window with the content rectangle in screen coordinates, known to the platform and
  // numbered from creation on.
  static std::shared_ptr<Window> make(Rect content_rect, unsigned style);

  unsigned style = 0;
  std::string title;
  int level = 0;
  bool opaque = true;
  Color background_color = Color::white(0.93);
  bool has_shadow = true;
  bool movable_by_background = false;
  bool can_become_key = true;
  bool is_key = false;
  // False: the system keeps this window off screen (a floating panel over a full-screen
  // space that does not let it in); ordering it front leaves it hidden.
  bool can_be_shown = true;

  std::int64_t number() const { return number_; }
  Rect frame() const { return frame_; }
  // Moves and resizes the window; a new origin posts the window's move notification.
  void set_frame(Rect frame);
  void set_frame_origin(Point origin);
  void set_frame_top_left(Point top_left);
  // Resizes the content; the bottom-left corner stays.
  void set_content_size(Size size);
  double title_bar_height() const { return (style & window_style::kTitled) ? kTitleBarHeight : 0; }

  const std::shared_ptr<View>& content_view() const { return content_; }
  void set_content_view(const std::shared_ptr<View>& view);

  double alpha() const { return alpha_; }
  void set_alpha(double a);
  bool visible() const { return visible_; }
  // Brings the window in front of the others of its level, whether or not the app is active.
  void order_front();
  void order_out();

  // The screen (index into the platform's screens) the window overlaps most; none off-screen.
  std::optional<std::size_t> screen() const;
  double backing_scale() const;

  // The window's pixels at `scale` pixels per point, without its alpha.
  Image render(double scale) const;

 private:
  Rect frame_;
  std::shared_ptr<View> content_;
  double alpha_ = 1;
  bool visible_ = false;
  std::int64_t number_ = 0;
};

// The user types `typed` into an editable text view: it replaces the selection, the caret
// goes after it and the view's `text_did_change` runs. Nothing for a view that is not editable.
void type_text(View& text_view, std::string_view typed);

// Whether `p` lies in `r`: the low edges count, the high ones do not.
bool contains_point(Rect r, Point p);
// The area `a` and `b` share; 0 when they only touch or lie apart.
double overlap_area(Rect a, Rect b);

// The visible windows of this process, front to back.
std::vector<std::shared_ptr<Window>> ordered_windows();
// Delivers a mouse-down (left or right) at its screen location to the front-most window under
// it; false when no window is there. The clicked view and its window stay alive until the
// handler returns, even when it replaces them.
bool send_mouse_event(const Event& e);
// The screen with the visible windows composited on it, back to front, each with its alpha.
Image render_screen(std::size_t screen_index, double scale);

// Capture of one window's image: bounds in the window server's coordinates (origin at the top
// left of the primary screen, y down); list option 8 takes the numbered window only; image
// option bit 16 asks for one pixel per point. None when the window is not on screen.
using WindowImageFunction = std::optional<Image> (*)(Rect bounds, std::uint32_t list_option,
                                                     std::uint32_t window_number,
                                                     std::uint32_t image_option);
inline constexpr const char* kWindowImageFunctionName = "CGWindowListCreateImage";
// The capture function by its exported name; null when the system does not offer it.
WindowImageFunction find_window_image_function(std::string_view name);

}  // namespace plat
