#pragma once
// Sizes and places on the screen, and where a centred window goes.

namespace gui {

struct Size {
  int width = 0;
  int height = 0;
};

struct Point {
  int left = 0;
  int top = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// The top left corner of a window of outer size `frame` centred on a screen of
// size `screen`; a window larger than the screen overhangs it equally.
Point CentredOn(Size screen, Size frame);

}  // namespace gui
