#pragma once
// The font the system uses for messages, which all controls show their text
// in, as made for a screen of a given resolution.

#include <windows.h>

namespace gui::win32 {

class MessageFont {
 public:
  // Throws Error when the system does not say which font it is
  // or it cannot be made.
  explicit MessageFont(int pixels_per_inch);
  ~MessageFont();
  MessageFont(const MessageFont&) = delete;
  MessageFont& operator=(const MessageFont&) = delete;

  HFONT Handle() const { return font_; }
  int PixelsPerInch() const { return pixels_per_inch_; }

 private:
  HFONT font_ = nullptr;
  int pixels_per_inch_;
};

}  // namespace gui::win32
