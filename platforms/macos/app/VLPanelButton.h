// The status panel's own button: a flipped, program-drawn button with a rounded dark shape,
// an optional fill for its "on" state, a title that may be turned about its centre, and a
// red dot that marks a known update. Strip actions use it too, with the key they report.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "views.h"

struct VLPanelButton {
  // A button view at `frame` titled `title`, not bordered, in the system font at 12 pt
  // semibold; the view draws itself from this record as long as the record lives.
  static std::shared_ptr<VLPanelButton> make(plat::Rect frame, std::string title);

  std::shared_ptr<plat::View> view;
  // Fill while the state is on; none: no on look.
  std::optional<plat::Color> onFill;
  // The key a strip action button reports; empty for the status buttons.
  std::string actionKey;
  // Degrees the title turns about the centre, clockwise on screen; 0 for none.
  double glyphRotation = 0;
  bool badge = false;
};

// Fills used by the panel's buttons.
inline constexpr plat::Color kCorrectOnFill{0.13, 0.52, 0.3, 1};
inline constexpr plat::Color kBadgeColor{0.84, 0.19, 0.19, 1};

// Draws `button` into its view's flipped space.
void VLPanelButtonDraw(const VLPanelButton& button, plat::Graphics& g);
