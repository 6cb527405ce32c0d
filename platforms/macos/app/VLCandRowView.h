// The views of the candidate window: one row per candidate (its number, the text in the
// annotation font placed from its measured ink, the pack badge; white on the blue highlight when
// selected), the white card the rows lie on, and the highlight behind the selected row.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "views.h"

inline constexpr const char* kAnnotationFontName = "Selmaru-Pinyin-Kai-Simplified";
// Where a row's text begins, after its number.
inline constexpr double kCandTextX = 34;

// The face of candidate texts, for measuring and drawing alike: the annotation font at 20 pt,
// or the system font at 20 pt when the annotation font is not available.
plat::Font VLCandFace();

// The blue of the selected row's highlight.
plat::Color vlSelectionBlue();

// One candidate row, flipped, taking the first click. The window sets the fields and marks the
// row for redraw; a mouse-down anywhere in the row calls `_onPick` and goes no further.
struct VLCandRowView : plat::View {
  static std::shared_ptr<VLCandRowView> make(plat::Rect frame);

  std::string _lastDrawKey;       // the face, row height, ink and scale of the last traced draw
  bool _biasProbeQueued = false;  // this row has asked for its calibration probe
  std::string _text;
  std::int64_t _number = 0;  // 1-based
  bool _selected = false;
  std::string _packTag;  // empty: the candidate comes from no pack
  std::function<void()> _onPick;

  void drawRow(plat::Graphics& g);
};

// The window's content: a white rounded card with a light grey border, flipped so that the rows
// count from its top.
struct VLCandCardView : plat::View {
  static std::shared_ptr<VLCandCardView> make(plat::Rect frame);
};

// The selection highlight, given the selected row's frame: a blue rounded rectangle 3 points
// inside it.
struct VLCandFillView : plat::View {
  static std::shared_ptr<VLCandFillView> make(plat::Rect frame);
};
