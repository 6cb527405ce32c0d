// Where the status panel stands: on the screen that holds the frontmost application's
// windows, at the position the user last dragged it to on that screen, else at the bottom
// right corner of the screen's visible area. Drags are remembered per screen in the user
// defaults; moves the program makes itself are not.
#pragma once

#include <string>

#include "appkit.h"

// User defaults keys: the last saved origin (older versions kept only this pair) and, per
// screen key, the origin as "x,y".
inline constexpr const char* kPanelOriginXKey = "VorlenPanelOriginX";
inline constexpr const char* kPanelOriginYKey = "VorlenPanelOriginY";
inline constexpr const char* kPanelOriginByScreenKey = "VorlenPanelOriginByScreen";

// (x, y) moved so that a rectangle of that size there lies inside the visible frame of the
// screen it overlaps most; where it cannot fit, the left and bottom edges win.
plat::Point VLClampToVisible(double x, double y, double width, double height);

// "id<display number>", or "fr<x>,<y>,<w>,<h>" of the frame for a screen without a number
// or for none.
std::string VLScreenKey(const plat::Screen* screen);
