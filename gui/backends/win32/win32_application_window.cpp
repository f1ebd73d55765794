#include "gui/backends/win32/win32_application_window.h"

#include "gui/backends/win32/win32_backend.h"
#include "gui/backends/win32/win32_dpi.h"
#include "gui/backends/win32/win32_error.h"
#include "gui/backends/win32/win32_form.h"
#include "gui/backends/win32/win32_text.h"
#include "gui/backends/win32/win32_window_class.h"

namespace gui::win32 {
namespace {

// Posted to itself when activated: the main window takes over the activation
// once the activation that brought it here is complete.
constexpr UINT kActivateMainWindow = WM_APP + 1;
// Posted to itself when something minimised the main window directly.
constexpr UINT kFollowMainWindow = WM_APP + 2;
// Posted to itself when a failure waits to be shown.
constexpr UINT kShowPendingErrors = WM_APP + 3;

}  // namespace

ApplicationWindow::ApplicationWindow(Win32Backend& backend, const WindowClass& window_class, const std::string& title)
    : backend_(backend) {
  const std::wstring text = Widen(title);
  // Caption, system menu and minimise box: the taskbar entry's menu offers
  // what the window has. No size: the window itself is never seen.
  const DWORD style = WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  const int left = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int top = GetSystemMetrics(SM_CYSCREEN) / 2;
  const HWND window = CreateWindowExW(0, window_class.Name(), text.c_str(), style, left, top, 0, 0, nullptr, nullptr,
                                      backend.Instance(), this);
  if (window == nullptr) {
    ThrowLastError("application window '" + title + "': cannot be created: CreateWindowEx failed");
  }
}

ApplicationWindow::~ApplicationWindow() {
  if (handle_ == nullptr) return;
  SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
  DestroyWindow(handle_);
}

Backend& ApplicationWindow::OwnerBackend() { return backend_; }

void ApplicationWindow::SetTitle(const std::string& title) {
  if (!SetWindowTextW(handle_, Widen(title).c_str())) {
    ThrowLastError("application window: cannot take the title '" + title + "': SetWindowText failed");
  }
}

void ApplicationWindow::SetIcon(const Bitmap& picture) {
  WindowIcons icons = MakeWindowIcons(picture, WindowPixelsPerInch(handle_));
  SetWindowIcons(handle_, icons);
  icons_ = std::move(icons);  // the old ones are no longer in use
}

void ApplicationWindow::SetDefaultIcon() {
  // The system's shared icons: never destroyed, so not kept in icons_.
  const auto id = reinterpret_cast<LPCWSTR>(IDI_APPLICATION);
  const HICON big = LoadIconW(nullptr, id);
  const auto small = static_cast<HICON>(
      LoadImageW(nullptr, id, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  icons_ = WindowIcons{};
}

void ApplicationWindow::Show() { ShowWindow(handle_, SW_SHOWNOACTIVATE); }

void ApplicationWindow::ShowMinimized(int show_command) {
  main_window_hidden_ = true;
  // Activated only when asked to be: a minimised start by a shortcut does not
  // take the keyboard from the person's work.
  ShowWindow(handle_, show_command == SW_SHOWMINIMIZED ? SW_SHOWMINIMIZED : SW_SHOWMINNOACTIVE);
}

void ApplicationWindow::Minimize() { ShowWindow(handle_, SW_MINIMIZE); }

void ApplicationWindow::MainWindowMinimized() { PostMessageW(handle_, kFollowMainWindow, 0, 0); }

void ApplicationWindow::ShowPendingErrorsLater() { PostMessageW(handle_, kShowPendingErrors, 0, 0); }

// The taskbar entry is this window's: with the main window minimised and this
// one not, the entry would stand for nothing the person can bring back.
void ApplicationWindow::FollowMainWindow() {
  FormWindow* main = backend_.MainWindow();
  if (main == nullptr || main->Closed() || !IsIconic(main->Handle())) return;
  if (IsIconic(handle_)) {
    HideMainWindow();
  } else {
    Minimize();  // hides the main window in WM_SIZE
  }
}

void ApplicationWindow::HideMainWindow() {
  FormWindow* main = backend_.MainWindow();
  if (main == nullptr || main->Closed() || !IsWindowVisible(main->Handle())) return;
  main_window_hidden_ = true;
  ShowWindow(main->Handle(), SW_HIDE);
}

void ApplicationWindow::ActivateMainWindow() {
  FormWindow* main = backend_.MainWindow();
  if (main == nullptr || main->Closed() || IsIconic(handle_)) return;
  if (IsIconic(main->Handle())) {
    ShowWindow(main->Handle(), SW_RESTORE);  // shows and activates it
    return;
  }
  // A message box or other window the main window is waiting for goes first.
  HWND target = GetLastActivePopup(main->Handle());
  if (target == nullptr || !IsWindowVisible(target) || !IsWindowEnabled(target)) target = main->Handle();
  // Foreground as well as active: the person brought the application back.
  if (IsWindowVisible(target) && IsWindowEnabled(target)) SetForegroundWindow(target);
}

LRESULT ApplicationWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE: {
      FormWindow* main = backend_.MainWindow();
      if (main == nullptr) break;
      if (wparam == SIZE_MINIMIZED) {
        // Windows hides an owner's windows with it; done here too, so that
        // it holds however the minimising came about.
        HideMainWindow();
      } else if (wparam == SIZE_RESTORED && main_window_hidden_) {
        main_window_hidden_ = false;
        if (main->Closed()) break;
        // Activated once the restore is over: activated now, it would lose
        // the activation to this window and be activated again. A main
        // window minimised by itself is restored then too, as restoring it
        // activates it.
        if (!IsIconic(main->Handle())) ShowWindow(main->Handle(), SW_SHOWNA);
        PostMessageW(handle_, kActivateMainWindow, 0, 0);
      }
      break;
    }
    case WM_ACTIVATE:
      // The application window holds nothing to work with: whoever activates
      // it (the taskbar, a restore) means the main window.
      if (LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0) PostMessageW(handle_, kActivateMainWindow, 0, 0);
      return 0;
    case kActivateMainWindow: ActivateMainWindow(); return 0;
    case kFollowMainWindow: FollowMainWindow(); return 0;
    case kShowPendingErrors: backend_.ShowPendingErrors(); return 0;
    case WM_ENDSESSION:
      if (wparam) backend_.SessionEnded();  // does not return
      return 0;
    case WM_CLOSE:
      // Closing the application (from its taskbar entry) is closing the main
      // window; the default would destroy this window and the forms it owns.
      if (FormWindow* main = backend_.MainWindow()) PostMessageW(main->Handle(), WM_CLOSE, 0, 0);
      return 0;
    default: break;
  }
  return DefWindowProcW(handle_, message, wparam, lparam);
}

}  // namespace gui::win32
