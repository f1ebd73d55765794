#pragma once
// A window class registered for as long as this object lives.

#include <windows.h>

namespace gui::win32 {

class WindowClass {
 public:
  // Throws Error when the class cannot be registered.
  WindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HBRUSH background);
  ~WindowClass();
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;

  const wchar_t* Name() const { return name_; }

 private:
  HINSTANCE instance_;
  const wchar_t* name_;
};

}  // namespace gui::win32
