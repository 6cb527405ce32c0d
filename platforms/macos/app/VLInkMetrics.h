// The ink metrics record that the ink measurement caches per font, text and size. Data only, so
// that the front-end state can hold the cache.
#pragma once

// Ink metrics of one text in one font, in points from the baseline.
struct VLInkMetrics {
  double above = 0;       // ink height above the baseline, > 0
  double below = 0;       // ink depth below the baseline, >= 0
  double body_top = 0;    // where the character body begins; `above` when none is found
  double body_below = 0;  // equal to `below`
};
