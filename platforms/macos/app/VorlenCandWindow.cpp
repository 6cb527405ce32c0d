// The candidate window's page display, highlight, placement and delayed hide.
//
// Paths of showRows, cheapest first; each leaves the last page (texts, tags, line, anchor,
// size) recorded for the next call:
//   same texts and tags as last time -> fast path: re-highlight, re-place, order front.
//   same row count and window size   -> in place: new texts and tags on the existing rows.
//   otherwise                        -> rebuild: a new card with new rows.
// Nothing clears the record, so a page equal to the last one takes the fast path even after the
// window was hidden.
#include "VorlenCandWindow.h"

#include <algorithm>
#include <cmath>

#include "VLInk.h"
#include "VLTrace.h"
#include "VorlenPanelWindow.h"
#include "front_state.h"
#include "platform.h"

namespace {

constexpr plat::Size kInitialSize{140, 50};
constexpr double kMinWidth = 140;
constexpr double kMaxWidth = 420;
constexpr double kTextRightRoom = 16;
constexpr double kMinRowHeight = 40;
constexpr double kInkRoom = 8;      // added to the tallest ink of the page
constexpr double kCardPadding = 5;  // above the first row and below the last
constexpr double kCaretGap = 2;
constexpr double kScreenMargin = 2;
constexpr double kHideDelaySecs = 0.15;
constexpr std::uint64_t kSlowUs = 3000;

std::uint64_t elapsed_us(std::int64_t start_us) {
  return std::uint64_t(std::max<std::int64_t>(plat::platform().main.now_us() - start_us, 0));
}

// An entry beyond the end of a shorter list is the empty text.
const std::string& entry(const std::vector<std::string>& list, std::size_t i) {
  static const std::string kEmpty;
  return i < list.size() ? list[i] : kEmpty;
}

plat::Point centre(plat::Rect r) {
  return {r.min_x() + r.size.width / 2, r.min_y() + r.size.height / 2};
}

// The full frame of the first screen holding `p`; none when no screen does.
std::optional<plat::Rect> screen_holding(plat::Point p) {
  for (const auto& screen : plat::platform().screens)
    if (plat::contains_point(screen.frame, p)) return screen.frame;
  return std::nullopt;
}

// The screen under the anchor's centre, else the main screen, else a zero frame.
plat::Rect anchor_screen(plat::Rect anchor) {
  if (auto frame = screen_holding(centre(anchor))) return *frame;
  if (const plat::Screen* main = plat::main_screen()) return main->frame;
  const auto& screens = plat::platform().screens;
  return screens.empty() ? plat::Rect{} : screens.front().frame;
}

// The window's left edge at `x`, kept 2 points inside the screen's sides.
double left_edge(double x, double width, plat::Rect screen) {
  const double lowest = screen.min_x() + kScreenMargin;
  const double highest = screen.max_x() - width - kScreenMargin;
  if (x < lowest || highest < lowest) return lowest;
  return std::min(x, highest);
}

}  // namespace

std::shared_ptr<VorlenCandWindow> VorlenCandWindow::sharedPanel() {
  auto& window = front_state().cand_window;
  if (!window) window = std::make_shared<VorlenCandWindow>();
  return window;
}

VorlenCandWindow::VorlenCandWindow()
    : _window(plat::Window::make(plat::Rect{{0, 0}, kInitialSize},
                                 plat::window_style::kNonactivatingPanel)) {
  _window->level = plat::kFloatingWindowLevel;
  _window->opaque = false;
  _window->background_color = plat::Color::clear();
  _window->has_shadow = true;
  _window->set_content_view(VLCandCardView::make(plat::Rect{{0, 0}, kInitialSize}));
}

void VorlenCandWindow::showRows(const std::vector<std::string>& rows,
                                const std::vector<std::string>& tags, std::int64_t selectedLine,
                                plat::Rect anchor) {
  const std::int64_t start = plat::platform().main.now_us();
  cancelHideSoon();
  if (rows.empty()) return hideSoon();
  _selectedLine = selectedLine;

  bool same_page = rows.size() == _lastRows.size() && tags.size() == _lastTags.size();
  for (std::size_t i = 0; same_page && i < rows.size(); ++i)
    same_page = entry(_lastRows, i) == rows[i] && entry(_lastTags, i) == entry(tags, i);
  if (same_page) {
    if (selectedLine != _lastSelectedLine) setSelectedLine(selectedLine);
    if (!(anchor == _lastAnchor)) {
      _lastAnchor = anchor;
      placeNearAnchor(anchor, _lastH, _lastW);
    }
    orderFrontIfHidden();
    if (const auto us = elapsed_us(start); us > kSlowUs)
      VLTrace("cand win: FAST path took %llu us -- the fast path is not fast", us);
    return;
  }

  // Rows are as tall as the tallest ink of the page needs, so that a reading drawn above its
  // character stays inside the row.
  const plat::Font face = VLCandFace();
  double widest = 0, tallest = 0;
  bool all_measured = true;
  for (const auto& text : rows) {
    widest = std::max(widest, plat::text_size(text, face).width);
    double above = 0, below = 0;
    if (VLCandInk(text, &face, &above, &below, nullptr, nullptr))
      tallest = std::max(tallest, above + below);
    else
      all_measured = false;
  }
  const double width =
      std::max(std::min(widest + kCandTextX + kTextRightRoom, kMaxWidth), kMinWidth);
  const double row_height =
      all_measured ? std::max(std::ceil(tallest) + kInkRoom, kMinRowHeight) : kMinRowHeight;
  const double height = double(rows.size()) * row_height + 2 * kCardPadding;

  if (_rows.size() != rows.size() || width != _lastW || height != _lastH)
    return rebuild(rows, tags, width, height, row_height, anchor, start);

  for (std::size_t i = 0; i < rows.size(); ++i) {
    VLCandRowView& row = *_rows[i];
    row._text = rows[i];
    row._packTag = entry(tags, i);
    row._selected = row._number == selectedLine;
    row.set_needs_display();
  }
  remember(rows, tags);
  syncFillView();
  if (!(anchor == _lastAnchor)) {
    _lastAnchor = anchor;
    placeNearAnchor(anchor, height, width);
  }
  orderFrontIfHidden();
  VLTrace("cand win: repage in place, %lu rows, %llu us", rows.size(), elapsed_us(start));
}

void VorlenCandWindow::rebuild(const std::vector<std::string>& rows,
                               const std::vector<std::string>& tags, double width, double height,
                               double row_height, plat::Rect anchor, std::int64_t start) {
  for (const auto& row : _rows) row->remove_from_superview();
  _rows.clear();
  auto card = VLCandCardView::make(plat::Rect{{0, 0}, {width, height}});
  _window->set_content_view(card);

  double y = kCardPadding;
  for (std::size_t i = 0; i < rows.size(); ++i, y += row_height) {
    auto row = VLCandRowView::make(plat::Rect{{0, y}, {width, row_height}});
    row->_text = rows[i];
    row->_number = std::int64_t(i) + 1;
    row->_selected = row->_number == _selectedLine;
    // Called from a copy: the controller answers a pick by showing the next page and setting
    // the callback again, which would free the one running.
    row->_onPick = [weak = weak_from_this(), i] {
      if (auto self = weak.lock())
        if (auto pick = self->_onRowPick) pick(std::int64_t(i));
    };
    row->_packTag = entry(tags, i);
    card->add_subview(row);
    _rows.push_back(std::move(row));
  }

  syncFillView();
  _window->set_content_size(plat::Size{width, height});
  placeNearAnchor(anchor, height, width);
  _window->order_front();

  remember(rows, tags);
  _lastAnchor = anchor;
  _lastW = width;
  _lastH = height;
  VLTrace("cand win: rebuild %lu rows, w=%.0f h=%.0f (ink rowH)=%ld selected=%ld, %llu us",
          rows.size(), width, height, std::int64_t(row_height), _selectedLine, elapsed_us(start));
}

void VorlenCandWindow::remember(const std::vector<std::string>& rows,
                                const std::vector<std::string>& tags) {
  _lastRows = rows;
  _lastTags = tags;
  _lastSelectedLine = _selectedLine;
}

void VorlenCandWindow::setSelectedLine(std::int64_t line) {
  _selectedLine = line;
  _lastSelectedLine = line;
  for (const auto& row : _rows) {
    const bool selected = row->_number == line;
    if (row->_selected == selected) continue;
    row->_selected = selected;
    row->set_needs_display();
  }
  syncFillView();
}

void VorlenCandWindow::syncFillView() {
  const auto selected =
      std::find_if(_rows.begin(), _rows.end(), [](const auto& row) { return row->_selected; });
  if (selected == _rows.end()) {
    if (_fillView) _fillView->hidden = true;
    return;
  }
  const VLCandRowView& row = **selected;
  if (!_fillView) _fillView = VLCandFillView::make(row.frame);
  const auto card = row.superview();
  // Below the first row, so that it lies behind every row.
  if (_fillView->superview() != card && card) card->add_subview(_fillView, _rows.front().get());
  _fillView->hidden = false;
  if (!(_fillView->frame == row.frame)) _fillView->set_frame(row.frame);
  _fillView->set_needs_display();
}

void VorlenCandWindow::orderFrontIfHidden() {
  if (!_window->visible()) _window->order_front();
}

void VorlenCandWindow::placeNearAnchor(plat::Rect anchor, double height, double width) {
  const std::int64_t start = plat::platform().main.now_us();
  plat::Rect screen = anchor_screen(anchor);
  double x = 0, top = 0;
  if (anchor.size.width > 0 || anchor.size.height > 0) {
    x = left_edge(anchor.min_x(), width, screen);
    if (anchor.min_y() - kCaretGap - height >= screen.min_y()) {
      top = anchor.min_y() - kCaretGap;  // hanging below the caret
    } else if (screen.max_y() >= anchor.max_y() + kCaretGap + height) {
      top = anchor.max_y() + kCaretGap + height;  // standing above it
    } else {
      // A line too tall for either side: the window covers it from its bottom, on the screen.
      top = std::max(std::min(anchor.min_y() - kCaretGap, screen.max_y()), screen.min_y() + height);
    }
  } else {
    // The caret is unknown: the page stands on the status panel, aligned with its left edge.
    const plat::Rect panel = VorlenPanelWindow::sharedPanel()->window()->frame();
    if (auto panel_screen = screen_holding(centre(panel))) screen = *panel_screen;
    x = left_edge(panel.min_x(), width, screen);
    top = panel.max_y() + kCaretGap + height;
    if (top > screen.max_y()) top = std::min(screen.max_y(), panel.max_y() + height);
  }
  _window->set_frame_top_left(plat::Point{x, top});
  if (const auto us = elapsed_us(start); us > kSlowUs)
    VLTrace("cand win: place took %llu us -- the host is backing up placements", us);
}

void VorlenCandWindow::hidePanel() {
  if (!_window->visible()) return;
  const std::int64_t start = plat::platform().main.now_us();
  _window->order_out();
  if (const auto us = elapsed_us(start); us > kSlowUs)
    VLTrace("cand win: orderOut %llu us -- the hard one", us);
}

void VorlenCandWindow::hideSoon() {
  if (!_window->visible()) return cancelHideSoon();
  if (_hideSoonTimer) return;
  _hideSoonTimer = plat::platform().main.schedule_timer(
      kHideDelaySecs, false, plat::LoopMode::Common,
      plat::weakly(shared_from_this(), [](VorlenCandWindow& self, const plat::Timer&) {
        self._hideSoonTimer.reset();
        self.hidePanel();
      }));
}

void VorlenCandWindow::cancelHideSoon() {
  if (_hideSoonTimer) _hideSoonTimer->invalidate();
  _hideSoonTimer.reset();
}
