#pragma once
// The window procedure shared by the windows this back end makes itself.

#include <windows.h>

#include "gui/backends/win32/win32_user_data.h"
#include "gui/core/backend.h"
#include "gui/core/error.h"

namespace gui::win32 {

// Routes the messages of a window to the object of type T that handles it.
// CreateWindowEx's last argument is the object: WM_NCCREATE keeps it in
// GWLP_USERDATA, where later messages find it; messages before that, and
// after the object lets go of the window (GWLP_USERDATA cleared), get the
// default handling. T provides
//   void Attach(HWND window);                 // the window now exists
//   LRESULT HandleMessage(UINT, WPARAM, LPARAM);
//   Backend& OwnerBackend();                  // outlives the object
// No C++ exception leaves a window procedure: Windows code is on the stack
// below it. A failure goes to the back end, which shows it.
template <class T>
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  T* self = nullptr;
  if (message == WM_NCCREATE) {
    // WM_NCCREATE's LPARAM is a pointer to the window's creation data.
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);  // NOLINT(performance-no-int-to-ptr)
    self = static_cast<T*>(creation->lpCreateParams);
    SetUserData(window, self);
    if (self != nullptr) self->Attach(window);
  } else {
    self = UserData<T>(window);
  }
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  // Taken first: a handler may end with `self` destroyed.
  Backend& backend = self->OwnerBackend();
  try {
    return self->HandleMessage(message, wparam, lparam);
  } catch (...) {
    backend.ShowError(DescribeCurrentException());
    return 0;
  }
}

}  // namespace gui::win32
