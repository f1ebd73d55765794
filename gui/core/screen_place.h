#pragma once
// Places and sizes on the screen: where a centred window goes, and a stored
// layout, made at 96 pixels per inch, scaled to the screen it is shown on.

#include "gui/core/backend.h"
#include "gui/core/pixels_per_inch.h"

namespace gui {

// The top left corner of a window of outer size `frame` centred on a screen of
// size `screen`; a window larger than the screen overhangs it equally.
Point CentredOn(Size screen, Size frame);

// Whether a window of outer size `frame` at `place` lies wholly inside `area`.
bool Inside(const Bounds& area, Point place, Size frame);

// `place` moved the least distance that puts a window of outer size `frame`
// inside `area`; a window larger than the area keeps its top left corner in it.
Point MovedInside(const Bounds& area, Point place, Size frame);

// The pixels per inch stored layouts are made at.
constexpr int kDesignPixelsPerInch = 96;

// `value` stored pixels on a screen of `pixels_per_inch`: value * ppi / 96,
// rounded to the nearest whole pixel, halves away from zero (as MulDiv does).
// Throws Error for a result past the range of int.
int ScaledToScreen(int value, int pixels_per_inch);
Bounds ScaledToScreen(const Bounds& bounds, int pixels_per_inch);
Size ScaledToScreen(Size size, int pixels_per_inch);

// The pixels per inch to lay out a window at, on a screen of
// `pixels_per_inch` whose work area is `area`: the screen's own, unless the
// stored client size `client` scaled for it and the frame around it
// (`frame_extra`, what the frame adds to the client size) do not fit; then
// the largest that fits, so that the whole window and every control stay in
// sight. At least 1.
int FittingPixelsPerInch(Size client, Size frame_extra, Size area, int pixels_per_inch);

// The em of the message font stored layouts are made for: 12 pixels at 96
// pixels per inch (Windows' Segoe UI 9 pt).
constexpr int kDesignFontHeight = 12;

// The pixels per inch to lay out at on a screen of `screen` pixels per inch
// whose message font has an em of `font_height` pixels, as a dialog's units
// do: where the font is taller than the design font scaled to that screen,
// every place and size grows in the ratio of the two; never below the
// screen's own.
TextDpi TextPixelsPerInch(ScreenDpi screen, int font_height);

// The pixels per inch to make the message font for, for a layout at `layout`
// on a screen of `screen` whose text asks for `text`: the screen's, scaled
// down as the layout is.
int FontPixelsPerInch(LayoutDpi layout, ScreenDpi screen, TextDpi text);

}  // namespace gui
