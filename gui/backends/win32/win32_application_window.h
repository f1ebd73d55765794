#pragma once
// The application window: a captioned window of no size that carries the
// application's title in the taskbar and owns the forms. Owned windows get no
// taskbar entry of their own, so the program shows one entry, titled by the
// application, whatever its forms' captions are.

#include <windows.h>

#include <string>

#include "gui/backends/win32/win32_icon.h"
#include "gui/core/backend.h"
#include "gui/core/bitmap.h"

namespace gui::win32 {

class Win32Backend;
class WindowClass;

class ApplicationWindow {
 public:
  // Throws Error when the window cannot be created.
  ApplicationWindow(Win32Backend& backend, const WindowClass& window_class, const std::string& title);
  ~ApplicationWindow();
  ApplicationWindow(const ApplicationWindow&) = delete;
  ApplicationWindow& operator=(const ApplicationWindow&) = delete;

  HWND Handle() const { return handle_; }
  void SetTitle(const std::string& title);
  // The taskbar entry's icon.
  void SetIcon(const Bitmap& picture);
  // The system's default application icon.
  void SetDefaultIcon();
  // Puts the entry on the taskbar without taking the activation from the forms.
  void Show();
  // Only the taskbar entry, minimised (by `show_command`, as the program was
  // started): restoring it shows the main window, which the back end has
  // left hidden.
  void ShowMinimized(int show_command);
  void Minimize();
  // Something minimised the main window itself (not through its minimise
  // command): the application follows it to the taskbar, once the
  // minimising is over.
  void MainWindowMinimized();
  // Has the back end show its waiting failures once the message loop is back.
  void ShowPendingErrorsLater();

  // For the window procedure.
  void Attach(HWND window) { handle_ = window; }
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  Backend& OwnerBackend();

 private:
  void ActivateMainWindow();
  void FollowMainWindow();
  void HideMainWindow();

  Win32Backend& backend_;
  HWND handle_ = nullptr;
  WindowIcons icons_;
  // The main window was showing when the application was minimised.
  bool main_window_hidden_ = false;
};

}  // namespace gui::win32
