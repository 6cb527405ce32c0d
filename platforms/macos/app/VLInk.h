// Ink measurement of candidate texts: how far a text's ink reaches above and below its
// baseline, and where the character body begins under the reading that the annotation font
// draws above each character. Found by drawing the text offscreen and scanning its pixels;
// cached per font, text and size. Main thread only.
#pragma once

#include <string_view>

#include "VLInkMetrics.h"
#include "fonts.h"

// Measures `text` drawn in `font` and fills in the places given (each may be null). False, with
// the places untouched, for a missing font, an empty text, a text without width or without
// ink, ink that ends more than 1.5 points above the baseline, or a text too wide to draw;
// failures are not cached, so the same text is measured again next time.
bool VLCandInk(std::string_view text, const plat::Font* font, double* above, double* below,
               double* body_top, double* body_below);
