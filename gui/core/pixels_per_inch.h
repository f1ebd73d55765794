#pragma once
// The pixels per inch a layout passes together, of three kinds, each a type
// of its own so that one given for another does not compile: the screen's,
// the text's (the screen's, grown for a taller message font) and the
// layout's (the text's, or less so that the window fits the screen).

namespace gui {

template <class Kind>
struct PixelsPerInch {
  int value = 0;
};

using ScreenDpi = PixelsPerInch<struct ScreenKind>;
using TextDpi = PixelsPerInch<struct TextKind>;
using LayoutDpi = PixelsPerInch<struct LayoutKind>;

}  // namespace gui
