#pragma once
// Window icons made from the pictures forms store.

#include <windows.h>

#include "gui/core/bitmap.h"

namespace gui::win32 {

// An icon handle, destroyed with this object.
class Icon {
 public:
  Icon() = default;
  explicit Icon(HICON handle) : handle_(handle) {}
  ~Icon();
  Icon(Icon&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Icon& operator=(Icon&& other) noexcept;

  HICON Handle() const { return handle_; }

 private:
  HICON handle_ = nullptr;
};

// A fully opaque icon showing `picture` at its own size. Throws
// Error when the window system cannot make it.
Icon MakeIcon(const Bitmap& picture);

// The big icon (the picture as stored: the system scales it down for every
// resolution) and the small one (scaled to the system's small-icon size for a
// screen of `pixels_per_inch`, which the title bar draws unscaled) of a window.
struct WindowIcons {
  Icon big;
  Icon small;
};
WindowIcons MakeWindowIcons(const Bitmap& picture, int pixels_per_inch);

// Gives `window` the icons; they must outlive it, or be replaced first.
void SetWindowIcons(HWND window, const WindowIcons& icons);

}  // namespace gui::win32
