#pragma once
// The font the system uses for messages, which all controls show their text in.

#include <windows.h>

namespace gui::win32 {

class MessageFont {
 public:
  // Throws Error when the system does not say which font it is
  // or it cannot be made.
  MessageFont();
  ~MessageFont();
  MessageFont(const MessageFont&) = delete;
  MessageFont& operator=(const MessageFont&) = delete;

  HFONT Handle() const { return font_; }

 private:
  HFONT font_ = nullptr;
};

}  // namespace gui::win32
