#pragma once
// The Win32 back end: real windows, on the thread that runs the program.
// Only this folder includes it; the core knows the back end as gui::Backend.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/backends/win32/win32_window_class.h"
#include "gui/core/backend.h"

namespace gui::win32 {

class ApplicationWindow;
class FormWindow;

class Win32Backend final : public Backend {
 public:
  // Shows a failure instead of the message box (tests watch failures with it).
  using ErrorDisplay = std::function<void(const std::string& message)>;

  // Throws Error when the window classes cannot be made.
  explicit Win32Backend(ErrorDisplay error_display = nullptr);
  ~Win32Backend() override;

  void SetApplicationTitle(const std::string& title) override;
  Size ScreenSize() const override;
  // The system's, as this program sees it: 96 for a program that has not
  // declared itself aware of the screen's DPI, which Windows stretches.
  int ScreenPixelsPerInch() const override;
  void SetApplicationIcon(const Bitmap* picture) override;
  std::unique_ptr<FormPeer> CreateForm(const FormDescription& form, FormEvents& events) override;
  void Run(FormPeer& main_window, ApplicationEvents& events) override;
  void ShowError(const std::string& message, const FormPeer* owner = nullptr) noexcept override;

  // ---- for the windows of this back end

  HINSTANCE Instance() const { return instance_; }
  // The window that carries the application's title and owns the main form's.
  HWND ApplicationHandle() const;
  // The window Run shows, while it exists.
  FormWindow* MainWindow() const { return main_window_; }
  // The form window whose dialog manager takes a message for `target`.
  HWND DialogWindow(HWND target) const;
  // Minimising a form minimises the application: its taskbar entry stands for all forms.
  void MinimizeApplication();
  // The main window was minimised by something other than its minimise command.
  void MainWindowMinimized();
  void FormDestroyed(const FormWindow& window) noexcept;

  // Reports a form's activation. A failure shown meanwhile waits until the
  // activation is over: a message box is a modal loop of its own, and one
  // inside WM_ACTIVATE would run before the activation is complete.
  void Activated(FormEvents& form) noexcept;
  // The session is ending (WM_ENDSESSION): the program closes and the
  // process ends, before the message returns. Outside Run there is no
  // program to close yet, and the system ends the process.
  void SessionEnded() noexcept;
  // Shows the failures that waited for an activation to end.
  void ShowPendingErrors() noexcept;
  // A failure's box is showing, owned by `window`: the activation it takes
  // from its owner and gives back is the back end's own, not the person's.
  bool ShowsFailureOwnedBy(HWND window) const { return failure_box_owner_ != nullptr && failure_box_owner_ == window; }

 private:
  ApplicationWindow& EnsureApplicationWindow();
  struct Failure {
    std::string message;
    HWND owner;  // the window asked to own its box; checked before use
  };
  // Owned by `owner` where it shows, else by the main window.
  void DisplayError(const std::string& message, HWND owner) noexcept;

  HINSTANCE instance_;
  ErrorDisplay error_display_;
  std::string title_;
  WindowClass application_class_;
  WindowClass form_class_;
  // Destroyed before the classes and the font it uses.
  std::unique_ptr<ApplicationWindow> application_window_;
  FormWindow* main_window_ = nullptr;
  ApplicationEvents* application_events_ = nullptr;  // while Run runs
  int activations_running_ = 0;
  std::vector<Failure> pending_errors_;
  HWND failure_box_owner_ = nullptr;  // while a failure's box shows
};

}  // namespace gui::win32
