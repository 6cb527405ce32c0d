// Calibration of the candidate rows against the screen: 80 ms after a row is first drawn the
// window's own image is captured, the row's glyphs are found in it, and the mean difference
// between where their ink was expected and where it shows becomes a vertical bias per face and
// row height, which the rows add when they are drawn. Without the system's window capture the
// bias stays 0. Main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "views.h"

// The stored bias in points for `face` (a PostScript name) and `row_height`; positive moves
// the text down in the flipped row. 0 until a calibration has been stored.
double VLCalibrationBias(std::string_view face, double row_height);

// Asked by a row view at its first draw of a non-empty text: schedules one probe of `row` per
// face and row height, 80 ms later on the main queue, when the row is in a window. The row
// drew its baseline `effective_baseline` points below its top (the bias included), with ink
// `above` and `below` that baseline as measured by `VLCandInk`. A face and row height that is
// already pending or calibrated asks for nothing; a failed probe releases it for a later row.
void queueCalibrationProbeWithFace(const std::shared_ptr<plat::View>& row, std::string_view face,
                                   double row_height, double effective_baseline, double above,
                                   double below);
