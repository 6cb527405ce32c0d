// The candidate window: one floating, non-activating panel per process that shows the current
// page of candidates next to the caret, one numbered row per candidate, and reports clicks on a
// row. Shared by every input controller and driven by the active one; it never calls the engine.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VLCandRowView.h"
#include "runloop.h"
#include "views.h"

struct VorlenCandWindow : std::enable_shared_from_this<VorlenCandWindow> {
  // The one window of the process, created on first use.
  static std::shared_ptr<VorlenCandWindow> sharedPanel();

  // Shows `rows` (display texts of the page, with their badge `tags`; a missing tag is empty)
  // with row `selectedLine` (1-based) highlighted, next to the caret rectangle `anchor` (screen
  // coordinates; all zero when the caret is unknown: above the status panel). An empty page
  // hides the window 0.15 s later instead. Runs at every keystroke: a page equal to the last
  // one only moves the highlight and the window; new texts that keep the window's size update
  // the rows in place; anything else rebuilds the rows.
  void showRows(const std::vector<std::string>& rows, const std::vector<std::string>& tags,
                std::int64_t selectedLine, plat::Rect anchor);
  // Highlights the row numbered `line` and no other.
  void setSelectedLine(std::int64_t line);
  // Hides the window 0.15 s later unless a page is shown before.
  void hideSoon();
  void cancelHideSoon();
  void hidePanel();
  bool isPanelVisible() const { return _window->visible(); }

  // Called with the 0-based index of a clicked row.
  const std::function<void(std::int64_t)>& onRowPick() const { return _onRowPick; }
  void setOnRowPick(std::function<void(std::int64_t)> pick) { _onRowPick = std::move(pick); }

  const std::shared_ptr<plat::Window>& window() const { return _window; }
  const std::vector<std::shared_ptr<VLCandRowView>>& rows() const { return _rows; }

  VorlenCandWindow();

 private:
  void rebuild(const std::vector<std::string>& rows, const std::vector<std::string>& tags,
               double width, double height, double row_height, plat::Rect anchor,
               std::int64_t start_us);
  void syncFillView();
  void placeNearAnchor(plat::Rect anchor, double height, double width);
  void orderFrontIfHidden();
  void remember(const std::vector<std::string>& rows, const std::vector<std::string>& tags);

  std::shared_ptr<plat::Window> _window;
  std::vector<std::shared_ptr<VLCandRowView>> _rows;  // top to bottom
  std::int64_t _selectedLine = 0;
  std::shared_ptr<VLCandFillView> _fillView;  // survives rebuilds, moving onto the new card
  // The last page shown: the fast path and the in-place update compare against it.
  std::vector<std::string> _lastRows;
  std::vector<std::string> _lastTags;
  std::int64_t _lastSelectedLine = 0;
  plat::Rect _lastAnchor;
  double _lastW = 0;
  double _lastH = 0;
  std::optional<plat::Timer> _hideSoonTimer;
  std::function<void(std::int64_t)> _onRowPick;
};
