#pragma once
// The object a window of this back end stands for, kept in the window's
// GWLP_USERDATA while it lives (cleared, it is null).

#include <windows.h>

namespace gui::win32 {

template <class T>
void SetUserData(HWND window, T* object) {
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
}

template <class T>
T* UserData(HWND window) {
  // Windows keeps the pointer as an integer: this is the one place it is one again.
  return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace gui::win32
