// View trees, windows, mouse delivery, rendering and the window-image capture.
#include "views.h"

#include <algorithm>
#include <cmath>

#include "platform.h"

namespace plat {

namespace {

// Height of a tab view's tab strip: the selected item's view gets the view's height less this, and
// the drawn box starts half of it below the top edge.
constexpr double kTabBarHeight = 36;
// Width kept free at a scroll view's right edge, both where the knob is drawn and when a document
// view's width is set.
constexpr double kScrollerWidth = 15;

// One axis of autoresizing: the flexible parts share the change of the superview's size.
void resize_axis(double& origin, double& size, double delta, bool flex_min, bool flex_size,
                 bool flex_max) {
  // With delta 30 and a flexible left margin and width, parts is 2, so origin and size each grow
  // by 15. A flexible far margin counts as a part but moves nothing: its share goes to the margin
  // by leaving origin and size alone.
  const int parts = int(flex_min) + int(flex_size) + int(flex_max);
  // No flexible part keeps the frame as it is, and returning here also avoids dividing by zero.
  if (parts == 0 || delta == 0) return;
  const double share = delta / parts;
  if (flex_min) origin += share;
  // A shrinking superview can drive the size below zero; it is held at 0, while the origin has
  // already taken its share.
  if (flex_size) size = std::max(0.0, size + share);
}

// Builds a control's text style from the view's font, colour, alignment, line breaking and
// spacing, falling back to the 13-point system font.
TextStyle control_text_style(const View& v) {
  TextStyle s;
  s.font = v.font ? *v.font : system_font(13);
  s.color = v.text_color;
  // A disabled control keeps its colour but draws at 35 percent of its alpha.
  if (!v.enabled) s.color.alpha *= 0.35;
  s.align = v.align;
  s.line_break = v.line_break;
  s.line_spacing = v.line_spacing;
  return s;
}

// The title centred on its line box height within `r`.
void draw_centred_title(Graphics& g, const View& v, Rect r, TextAlign align) {
  TextStyle s = control_text_style(v);
  s.align = align;
  // Titles stay on one line, cut at the end when too wide.
  s.line_break = LineBreak::TruncateTail;
  // The measured text height sets the line box: a 16-point line in a 24-point-high rect starts 4
  // points down.
  const double th = text_size(v.text, s).height;
  draw_text(g, v.text, s,
            Rect{{r.min_x(), r.min_y() + (r.size.height - th) / 2}, {r.size.width, th}});
}

// Draws a view's stock look in its own bounds, inside the translation, flip and clip render_view
// has set up; Plain views draw nothing, and a custom draw function replaces this call.
void draw_kind(View& v, Graphics& g) {
  const Rect b = v.bounds();
  switch (v.kind) {
    case ViewKind::Plain:
      return;
    case ViewKind::Button: {
      if (v.bordered) {
        // Inset half a point so the 1-point outline, centred on the path, stays inside the bounds
        // on whole pixels.
        const Rect shape{{0.5, 0.5}, {b.size.width - 1, b.size.height - 1}};
        // Pressed or on buttons fill darker (0.8 white) than resting ones (0.98).
        g.set_color(Color::white(v.highlighted || v.on ? 0.8 : 0.98));
        g.fill_rounded_rect(shape, 5);
        g.set_color(Color::white(0.6));
        g.stroke_rounded_rect(shape, 5, 1);
      }
      // The title keeps 4 points clear on each side.
      draw_centred_title(g, v, Rect{{4, 0}, {b.size.width - 8, b.size.height}}, TextAlign::Center);
      return;
    }
    case ViewKind::Checkbox: {
      const double box = 14;
      // A 13-point square at x 1.5, centred vertically: in a 20-high view it starts at y 3.
      const Rect square{{1.5, (b.size.height - box) / 2}, {box - 1, box - 1}};
      g.set_color(v.on ? Color{0.2, 0.44, 0.85, 1} : Color::white(1));
      g.fill_rounded_rect(square, 3);
      g.set_color(Color::white(0.55));
      g.stroke_rounded_rect(square, 3, 1);
      if (v.on) {
        g.set_color(Color::white(1));
        g.fill_oval(Rect{{square.min_x() + 4, square.min_y() + 4}, {5, 5}});
      }
      // The title starts 6 points past the 14-point box, at x 20.
      draw_centred_title(g, v, Rect{{box + 6, 0}, {b.size.width - box - 6, b.size.height}},
                         TextAlign::Left);
      return;
    }
    case ViewKind::TextField:
    case ViewKind::TextView: {
      if (v.draws_background) {
        g.set_color(v.background_color);
        g.fill_rect(b);
      }
      if (v.bordered) {
        g.set_color(Color::white(0.6));
        g.stroke_rect(Rect{{0.5, 0.5}, {b.size.width - 1, b.size.height - 1}}, 1);
      }
      // Text views get a 5-point inset and fields 2; the text width is held at 0 for views
      // narrower than twice the inset.
      const double inset = v.kind == ViewKind::TextView ? 5 : 2;
      TextStyle s = control_text_style(v);
      // Only text views wrap words; fields keep the control's own line break.
      if (v.kind == ViewKind::TextView) s.line_break = LineBreak::WordWrap;
      draw_text(g, v.text, s,
                Rect{{inset, 0}, {std::max(0.0, b.size.width - 2 * inset), b.size.height}});
      return;
    }
    case ViewKind::TabView: {
      // The tabs straddle the top edge of the box that holds the selected item's view.
      const double box_h = b.size.height - kTabBarHeight / 2 - 1;
      // In a flipped context the box starts below the upper half of the tab strip; otherwise it
      // starts at the bottom and ends that far below the top. A 300-high view gets a box 300 - 18
      // - 1 = 281 points high.
      const Rect box{{0.5, g.flipped() ? kTabBarHeight / 2 + 0.5 : 0.5}, {b.size.width - 1, box_h}};
      g.set_color(Color::white(0.9));
      g.fill_rounded_rect(box, 6);
      g.set_color(Color::white(0.7));
      g.stroke_rounded_rect(box, 6, 1);
      if (v.tabs.empty()) return;
      const double tab_w = 96;
      // Tabs are 96 points wide and centred as a row: three tabs in a 400-wide view start at (400
      // - 288) / 2 = 56.
      double x = (b.size.width - tab_w * double(v.tabs.size())) / 2;
      // The row sits 4 points below the top edge: y 4 when flipped, height - 28 otherwise.
      const double y = g.flipped() ? 4 : b.size.height - 4 - 24;
      for (std::size_t i = 0; i < v.tabs.size(); ++i, x += tab_w) {
        // Each tab is drawn as a throwaway Button, on when selected, so it shares the button look;
        // it is not a subview, so hit testing never finds it.
        View tab;
        tab.kind = ViewKind::Button;
        tab.text = v.tabs[i].label;
        tab.on = i == v.selected_tab;
        tab.font = v.font;
        // Saving and restoring around each tab keeps the translations from adding up across the
        // loop.
        g.save();
        g.translate(x, y);
        // In an unflipped context the tab's 24-point rect is flipped, so the button draws in the
        // same orientation as in a flipped one.
        if (!g.flipped()) g.flip(24);
        tab.frame = Rect{{0, 0}, {tab_w, 24}};
        draw_kind(tab, g);
        g.restore();
      }
      return;
    }
    case ViewKind::ScrollView: {
      g.set_color(v.background_color);
      g.fill_rect(b);
      if (v.has_vertical_scroller) {
        g.set_color(Color::white(0.75));
        // The knob is a 7-point-wide bar 4 points inside the scroller strip and 4 points from top
        // and bottom; radius 3.5 rounds its ends fully.
        g.fill_rounded_rect(Rect{{b.size.width - kScrollerWidth + 4, 4}, {7, b.size.height - 8}},
                            3.5);
      }
      if (v.bordered) {
        g.set_color(Color::white(0.6));
        g.stroke_rect(Rect{{0.5, 0.5}, {b.size.width - 1, b.size.height - 1}}, 1);
      }
      return;
    }
  }
}

// Draws a view, then its subviews in list order over it, so later subviews appear on top; each
// view draws in its own coordinates.
void render_view(Graphics& g, View& v) {
  // A hidden view hides its whole subtree.
  if (v.hidden) return;
  g.save();
  g.translate(v.frame.origin.x, v.frame.origin.y);
  // The context is flipped only when the view's orientation differs from the one in force, so
  // nested views of the same orientation flip nothing.
  if (v.flipped != g.flipped()) g.flip(v.frame.size.height);
  // Clipping to the bounds also confines every subview to this view's area.
  g.clip(v.bounds());
  if (v.draw)
    v.draw(v, g);
  else
    draw_kind(v, g);
  v.needs_display = false;
  for (const auto& sub : v.subviews()) render_view(g, *sub);
  // Restoring undoes the translation, flip and clip before the next sibling draws.
  g.restore();
}

}  // namespace

void type_text(View& v, std::string_view typed) {
  if (!v.editable) return;
  // The selection counts UTF-16 units, so the edit is made on a UTF-16 copy of the text.
  std::u16string text = to_utf16(v.text);
  const std::u16string insert = to_utf16(typed);
  // A selection past the end is clamped: with text "abc" and selection {5, 2}, start is 3 and
  // length 0, so the typed text is appended. Since start never exceeds the size, the subtraction
  // below cannot wrap.
  const std::size_t start = std::min<std::uint64_t>(v.selected_range.location, text.size());
  const std::size_t length = std::min<std::uint64_t>(v.selected_range.length, text.size() - start);
  text.replace(start, length, insert);
  v.text = to_utf8(text);
  // The caret lands after the inserted units with an empty selection.
  v.selected_range = Range{start + insert.size(), 0};
  v.needs_display = true;
  // The delegate runs last, so it sees the new text and selection.
  if (v.text_did_change) v.text_did_change(v);
}

double overlap_area(Rect a, Rect b) {
  const double w = std::min(a.max_x(), b.max_x()) - std::max(a.min_x(), b.min_x());
  const double h = std::min(a.max_y(), b.max_y()) - std::max(a.min_y(), b.min_y());
  return w > 0 && h > 0 ? w * h : 0;
}

bool contains_point(Rect r, Point p) {
  // Half-open, so a point on the edge two adjacent rectangles share belongs to only one of them.
  return p.x >= r.min_x() && p.x < r.max_x() && p.y >= r.min_y() && p.y < r.max_y();
}

std::shared_ptr<View> View::make(Rect frame, ViewKind kind) {
  auto v = std::make_shared<View>();
  v->frame = frame;
  v->kind = kind;
  // Text fields and text views made here start without a border; views built directly keep the
  // struct's default of bordered.
  if (kind == ViewKind::TextField || kind == ViewKind::TextView) v->bordered = false;
  return v;
}

std::shared_ptr<Window> View::window() const {
  return window_.lock();
}

bool View::superview_flipped() const {
  auto s = superview();
  return s && s->flipped;  // the window's content area counts from the bottom
}

void View::set_window(const std::weak_ptr<Window>& w) {
  window_ = w;
  // The window is pushed through the whole subtree so every view's window() agrees with its
  // root's.
  for (const auto& sub : subviews_) sub->set_window(w);
}

void View::add_subview(const std::shared_ptr<View>& v, const View* below) {
  // A null view, or adding a view to itself, is ignored.
  if (!v || v.get() == this) return;
  // Detaching first takes the view out of any old superview, this one included, so it never
  // appears twice in the list.
  v->remove_from_superview();
  // When `below` is null or not a subview, find_if gives end and the view goes last, on top;
  // otherwise it is inserted before `below`, so it draws before it and is hit after it.
  auto at = std::find_if(subviews_.begin(), subviews_.end(),
                         [&](const auto& s) { return s.get() == below; });
  subviews_.insert(at, v);
  v->superview_ = weak_from_this();
  // The added subtree takes this view's window, which may be none.
  v->set_window(window_);
  needs_display = true;
}

void View::remove_from_superview() {
  auto s = superview();
  // The links are cleared before the erase, and the window is cleared even for a view with no
  // superview, such as a window's content view.
  superview_.reset();
  set_window({});
  if (!s) return;
  auto self = shared_from_this();  // keeps this view alive while it leaves the list
  std::erase(s->subviews_, self);
  s->needs_display = true;
}

void View::set_frame(Rect r) {
  const Size old = frame.size;
  frame = r;
  // Only a change of size runs autoresizing; a pure move leaves the subviews' frames alone.
  if (!(old == r.size)) resize_subviews(old);
  needs_display = true;
}

void View::resize_subviews(Size old_size) {
  const double dw = frame.size.width - old_size.width;
  const double dh = frame.size.height - old_size.height;
  for (const auto& sub : subviews_) {
    // The mask bits choose each axis's flexible parts; a subview's set_frame recurses into its own
    // subviews.
    const unsigned m = sub->autoresizing;
    Rect f = sub->frame;
    resize_axis(f.origin.x, f.size.width, dw, m & autoresize::kMinXMargin, m & autoresize::kWidth,
                m & autoresize::kMaxXMargin);
    resize_axis(f.origin.y, f.size.height, dh, m & autoresize::kMinYMargin, m & autoresize::kHeight,
                m & autoresize::kMaxYMargin);
    // Frames that stay the same are skipped, so unaffected subviews are not marked for display.
    if (!(f == sub->frame)) sub->set_frame(f);
  }
}

Rect View::convert_to_window(Rect r) const {
  // Climbs from this view to the root, turning `r` into each superview's coordinates in turn.
  for (const View* v = this; v; v = v->superview().get()) {
    // A view whose orientation differs from its superview's mirrors the rect within its height: in
    // a flipped 100-high view inside an unflipped one, y 10 with height 20 becomes 100 - 10 - 20 =
    // 70.
    if (v->flipped != v->superview_flipped())
      r.origin.y = v->frame.size.height - r.origin.y - r.size.height;
    // The frame origin then moves the rect into the superview; after the root, which has no
    // superview, the rect is in content coordinates.
    r.origin.x += v->frame.origin.x;
    r.origin.y += v->frame.origin.y;
  }
  return r;
}

std::shared_ptr<View> View::hit_test(Point p, bool superview_is_flipped) {
  // `frame` and `p` are both in the superview's coordinates, so the test needs no conversion; a
  // hidden view hides its subtree from clicks too.
  if (hidden || !contains_point(frame, p)) return nullptr;
  Point local{p.x - frame.origin.x, p.y - frame.origin.y};
  // A point mirrors without a height: y 10 in a flipped 100-high view becomes 90.
  if (flipped != superview_is_flipped) local.y = frame.size.height - local.y;
  // Subviews are tried last first, the order render_view draws on top, so the front-most view
  // under the point wins.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
    if (auto hit = (*it)->hit_test(local, flipped)) return hit;
  // With no subview under the point, this view is the hit.
  return shared_from_this();
}

void View::add_tab(TabItem item) {
  tabs.push_back(std::move(item));
  // The first tab becomes selected; later ones leave the selection where it is.
  if (tabs.size() == 1) selected_tab = 0;
  show_selected_tab();
}

void View::remove_all_tabs() {
  // Views of the removed tabs are detached so none stays on screen.
  for (const auto& t : tabs)
    if (t.view) t.view->remove_from_superview();
  tabs.clear();
  selected_tab = 0;
}

bool View::select_tab(std::string_view id) {
  // The first tab with a matching identifier is selected; an unknown identifier leaves selection
  // and views unchanged.
  for (std::size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i].identifier == id) {
      selected_tab = i;
      show_selected_tab();
      return true;
    }
  return false;
}

void View::show_selected_tab() {
  // Unselected tabs' views are detached; the selected one is attached and sized. Tabs without a
  // view are skipped.
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const auto& v = tabs[i].view;
    if (!v) continue;
    if (i != selected_tab) {
      v->remove_from_superview();
      continue;
    }
    // The selected view fills the width and the height outside the tab strip: from y 36 down in a
    // flipped view, from y 0 up in an unflipped one.
    Rect content{{0, 0}, {frame.size.width, frame.size.height - kTabBarHeight}};
    if (flipped) content.origin.y = kTabBarHeight;
    // A view already in place is not re-added, so its place among the subviews stays.
    if (v->superview().get() != this) add_subview(v);
    v->set_frame(content);
  }
  needs_display = true;
}

void View::set_document_view(const std::shared_ptr<View>& document) {
  // The previous document, held only weakly here, leaves the tree; the subview list is what keeps
  // a document alive.
  if (auto old = document_.lock()) old->remove_from_superview();
  document_ = document;
  if (!document) return;
  // Shown from its top: in this plain view the top is the high end.
  const double w = frame.size.width - (has_vertical_scroller ? kScrollerWidth : 0) - 2;
  Rect f = document->frame;
  f.size.width = std::max(0.0, w);
  // Its top edge sits 1 point below this view's top: in a 200-high view a 500-high document gets y
  // 200 - 1 - 500 = -301.
  f.origin = {1, frame.size.height - 1 - f.size.height};
  document->set_frame(f);
  add_subview(document);
}

void View::scroll_document_to(double offset) {
  auto document = document_.lock();
  if (!document) return;
  // One point of border above and below the document's visible part.
  const double visible = frame.size.height - 2;
  // The largest offset puts the document's bottom on the lower border: a 500-high document in a
  // 200-high view allows 500 - 198 = 302; a document shorter than the visible part allows none.
  const double most = std::max(0.0, document->frame.size.height - visible);
  Rect f = document->frame;
  // The offset raises the document from its top-aligned place: offset 302 in the example gives
  // -301 + 302 = 1, the lower border; offsets below 0 or above 302 are clamped.
  f.origin.y = frame.size.height - 1 - f.size.height + std::clamp(offset, 0.0, most);
  document->set_frame(f);
  needs_display = true;
}

std::shared_ptr<Window> Window::make(Rect content_rect, unsigned style) {
  auto w = std::make_shared<Window>();
  w->style = style;
  // The frame adds the title bar above the content rect, so both share the bottom-left corner.
  const double title = w->title_bar_height();
  w->frame_ =
      Rect{content_rect.origin, {content_rect.size.width, content_rect.size.height + title}};
  Platform& p = platform();
  // Each window made takes the counter's next value, which later picks it out for capture.
  w->number_ = p.next_window_number++;
  // The platform's list holds the window weakly, at the back until it is ordered front; it is not
  // visible before that.
  p.app_windows.push_back(w);
  // weak_from_this inside set_content_view works here because `w` already owns the window.
  w->set_content_view(View::make(Rect{{0, 0}, content_rect.size}));
  return w;
}

void Window::set_content_view(const std::shared_ptr<View>& view) {
  // The old content view loses its window but stays otherwise untouched.
  if (content_) content_->set_window({});
  content_ = view;
  if (!content_) return;
  // Detaching has to come before setting the window, because removal clears the view's window.
  content_->remove_from_superview();
  // Assigned directly, so the new content's subviews are not autoresized to this size.
  content_->frame = Rect{{0, 0}, {frame_.size.width, frame_.size.height - title_bar_height()}};
  content_->set_window(weak_from_this());
  content_->needs_display = true;
}

void Window::set_frame(Rect f) {
  // Compared before the frame changes, so a pure resize posts nothing.
  const bool moved = !(f.origin == frame_.origin);
  frame_ = f;
  // Going through View::set_frame lets the content's subviews autoresize.
  if (content_)
    content_->set_frame(Rect{{0, 0}, {f.size.width, f.size.height - title_bar_height()}});
  // Posted after frame and content are updated, so observers read the new frame.
  if (moved) platform().default_center.post(kWindowDidMove, this);
}

void Window::set_frame_origin(Point origin) {
  set_frame(Rect{origin, frame_.size});
}

void Window::set_frame_top_left(Point top_left) {
  // Screen y grows upward, so the origin lies one frame height below the top: top 800 with height
  // 300 gives y 500.
  set_frame_origin(Point{top_left.x, top_left.y - frame_.size.height});
}

void Window::set_content_size(Size size) {
  // The origin stays, so a size change moves the top edge.
  set_frame(Rect{frame_.origin, {size.width, size.height + title_bar_height()}});
}

void Window::set_alpha(double a) {
  alpha_ = std::clamp(a, 0.0, 1.0);
}

void Window::order_front() {
  // A window kept off screen stays invisible and keeps its place in the list.
  if (!can_be_shown) return;
  visible_ = true;
  auto& list = platform().app_windows;
  auto self = weak_from_this();
  // This window's old entry goes, along with expired ones, before it is put first; ordered_windows
  // then sorts by level only, so within its level it comes first.
  std::erase_if(list, [&](const auto& w) { return w.lock().get() == this || w.expired(); });
  list.insert(list.begin(), self);
}

void Window::order_out() {
  // The window stays in the list at its place; only its visibility changes.
  visible_ = false;
}

std::optional<std::size_t> Window::screen() const {
  const auto& screens = platform().screens;
  std::optional<std::size_t> best;
  double best_area = 0;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const double a = overlap_area(frame_, screens[i].frame);
    // The strict comparison keeps the lower index on a tie and leaves the result empty when no
    // screen overlaps.
    if (a > best_area) best_area = a, best = i;
  }
  return best;
}

double Window::backing_scale() const {
  const auto& p = platform();
  // Falls back from the overlapped screen to the main screen, then to the first screen, then to 1.
  if (auto s = screen()) return p.screens[*s].backing_scale;
  if (const Screen* s = main_screen()) return s->backing_scale;
  return p.screens.empty() ? 1 : p.screens.front().backing_scale;
}

Image Window::render(double scale) const {
  // Pixel sizes round up: a width of 100.25 points at scale 2 gives 201 pixels.
  Image image(int(std::ceil(frame_.size.width * scale)),
              int(std::ceil(frame_.size.height * scale)));
  Graphics g(image, scale);
  const double title_h = title_bar_height();
  // A window that is not opaque gets no background fill.
  if (opaque) {
    g.set_color(background_color);
    g.fill_rect(Rect{{0, 0}, frame_.size});
  }
  // This context counts from the top, so the title strip at y 0 draws above the content.
  if (title_h > 0) {
    g.set_color(Color::white(0.86));
    g.fill_rect(Rect{{0, 0}, {frame_.size.width, title_h}});
    TextStyle s{.font = bold_system_font(13), .align = TextAlign::Center};
    // The 16-point title line is centred in the strip: a 28-point bar puts it at y 6.
    draw_text(g, title, s, Rect{{0, (title_h - 16) / 2}, {frame_.size.width, 16}});
  }
  if (content_) {
    g.save();
    g.translate(0, title_h);
    // Moved below the title bar and flipped, the content's y then counts upward from the window's
    // bottom, as view frames assume.
    g.flip(frame_.size.height - title_h);  // the content area counts from its bottom
    render_view(g, *content_);
    g.restore();
  }
  return image;
}

std::vector<std::shared_ptr<Window>> ordered_windows() {
  std::vector<std::shared_ptr<Window>> out;
  // Only live, visible windows; expired entries are skipped.
  for (const auto& w : platform().app_windows)
    if (auto s = w.lock(); s && s->visible()) out.push_back(s);
  // A stable sort by level, highest first, keeps the list's order (front-most first after
  // order_front) within each level.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a->level > b->level; });
  return out;
}

bool send_mouse_event(const Event& e) {
  const bool right = e.type == EventType::RightMouseDown;
  // Only left and right mouse-downs are delivered; other events report false.
  if (!right && e.type != EventType::LeftMouseDown) return false;
  // Windows are tried front to back; the first whose frame contains the point takes the event,
  // even when nothing in it responds.
  for (const auto& window : ordered_windows()) {
    const Rect f = window->frame();
    if (!contains_point(f, e.location)) continue;
    const auto content = window->content_view();
    // The point relative to the window's bottom-left corner; the content's frame starts there with
    // the content height, so clicks in the title bar miss it.
    const Point p{e.location.x - f.origin.x, e.location.y - f.origin.y};
    // false is the orientation of screen coordinates, which count y upward.
    auto hit = content ? content->hit_test(p, false) : nullptr;
    if (!hit) return true;  // the title bar
    // A click on an inactive window only activates it, unless the view takes the first mouse;
    // a non-activating panel never becomes active and takes every click.
    const bool panel = window->style & window_style::kNonactivatingPanel;
    if (!window->is_key && !panel && !hit->accepts_first_mouse) {
      // The activating click makes the window key only if it allows that, and is consumed either
      // way.
      window->is_key = window->can_become_key;
      return true;
    }
    // The chain is held here, so that a handler that replaces the clicked view, its
    // superviews or the window's content does not free what is running.
    std::vector<std::shared_ptr<View>> chain;
    // From the clicked view up to the content view, the order in which the click is offered.
    for (auto v = hit; v; v = v->superview()) chain.push_back(v);
    for (const auto& v : chain) {
      auto handler = right ? v->right_mouse_down : v->mouse_down;  // a copy: it may be replaced
      if (handler) {
        // A handler answering false passes the click on to the superview.
        if (handler(*v, e)) return true;
        continue;
      }
      if (!right && (v->kind == ViewKind::Button || v->kind == ViewKind::Checkbox)) {
        // A click on a disabled button or checkbox is swallowed here rather than passed up.
        if (!v->enabled) return true;
        // The checkbox flips before the action runs, so the action reads the new state.
        if (v->kind == ViewKind::Checkbox) v->on = !v->on;
        auto action = v->action;
        // highlighted is true only while the action runs.
        v->highlighted = true;
        if (action) action(*v);
        v->highlighted = false;
        v->needs_display = true;
        return true;
      }
    }
    // No view took the click; it still counts as delivered, since it landed in this window.
    return true;
  }
  return false;
}

Image render_screen(std::size_t screen_index, double scale) {
  const auto& screens = platform().screens;
  // An index past the screens gives an empty image.
  if (screen_index >= screens.size()) return {};
  const Rect s = screens[screen_index].frame;
  Image image(int(std::ceil(s.size.width * scale)), int(std::ceil(s.size.height * scale)));
  Graphics g(image, scale);
  g.set_color(Color{0.23, 0.3, 0.38, 1});
  g.fill_rect(Rect{{0, 0}, s.size});
  auto windows = ordered_windows();
  // Back to front, so nearer windows paint over farther ones.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    const Rect f = (*it)->frame();
    // Screen frames count y upward while the image counts down: with a 900-high screen at the
    // origin, a window spanning y 100 to 400 lands 900 - 400 = 500 from the top. Each window
    // renders at the screen's scale and is blended with its alpha.
    g.draw_image((*it)->render(scale), scale, Point{f.min_x() - s.min_x(), s.max_y() - f.max_y()},
                 (*it)->alpha());
  }
  return image;
}

namespace {

std::optional<Image> capture_window(Rect bounds, std::uint32_t list_option,
                                    std::uint32_t window_number, std::uint32_t image_option) {
  constexpr std::uint32_t kIncludingWindow = 8;
  constexpr std::uint32_t kNominalResolution = 16;
  // Only a list option of exactly 8 is served; 8 combined with other bits gives none.
  if (list_option != kIncludingWindow) return std::nullopt;
  std::shared_ptr<Window> window;
  for (const auto& w : ordered_windows())
    if (w->number() == std::int64_t(window_number)) window = w;
  if (!window) return std::nullopt;
  // Bit 16 renders one pixel per point; otherwise the window's screen scale is used.
  const double scale = (image_option & kNominalResolution) ? 1 : window->backing_scale();
  const Image full = window->render(scale);
  // The window's bounds in the window server's coordinates, against the primary screen.
  const auto& screens = platform().screens;
  // With no screens the primary height is 0.
  const double primary_h = screens.empty() ? 0 : screens.front().frame.size.height;
  const Rect f = window->frame();
  // Origins round down and sizes up, so partly covered pixels at the edges are included.
  const int x0 = int(std::floor((bounds.min_x() - f.min_x()) * scale));
  // The window's top in top-down coordinates is primary_h - f.max_y: on a 900-high primary screen
  // a window spanning y 100 to 400 has top 500, so bounds starting at y 520 begin 20 points, 40
  // pixels at scale 2, into its image.
  const int y0 = int(std::floor((bounds.min_y() - (primary_h - f.max_y())) * scale));
  const int w = int(std::ceil(bounds.size.width * scale));
  const int h = int(std::ceil(bounds.size.height * scale));
  // Empty or negative bounds give none.
  if (w <= 0 || h <= 0) return std::nullopt;
  Image out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = x0 + x, sy = y0 + y;
      // Pixels of the requested area outside the window's image are skipped and keep the new
      // image's initial bytes.
      if (sx < 0 || sy < 0 || sx >= full.width || sy >= full.height) continue;
      for (int c = 0; c < 4; ++c) {
        const std::size_t from = (std::size_t(sy) * full.width + sx) * 4 + c;
        const std::size_t to = (std::size_t(y) * w + x) * 4 + c;
        // Four bytes per pixel; each byte, the alpha one included, is scaled by the window's
        // alpha, which render leaves out, and rounded.
        out.bytes[to] = std::uint8_t(std::lround(full.bytes[from] * window->alpha()));
      }
    }
  return out;
}

}  // namespace

WindowImageFunction find_window_image_function(std::string_view name) {
  // The name has to match exactly and the platform has to offer the capture; otherwise null.
  if (name != kWindowImageFunctionName || !platform().offers_window_image) return nullptr;
  return &capture_window;
}

}  // namespace plat
