/*
 * Registers a window class for the given instance, with its procedure, background brush and the
 * arrow cursor, and unregisters it by name and instance when destroyed; a failed registration
 * throws with the class name.
 */
#include "gui/backends/win32/win32_window_class.h"

#include <string>

#include "gui/backends/win32/win32_error.h"

namespace gui::win32 {

WindowClass::WindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HBRUSH background)
    : instance_(instance), name_(name) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.hbrBackground = background;
  window_class.lpszClassName = name;
  if (RegisterClassExW(&window_class) == 0) {
    std::string narrow;
    // Each UTF-16 unit is cast to char, so only an ASCII name shows as written.
    for (const wchar_t* c = name; *c; ++c) narrow += static_cast<char>(*c);
    ThrowLastError("window class '" + narrow + "': cannot be registered: RegisterClassEx failed");
  }
}

WindowClass::~WindowClass() { UnregisterClassW(name_, instance_); }

}  // namespace gui::win32
