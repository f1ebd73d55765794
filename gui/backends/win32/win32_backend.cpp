#include "gui/backends/win32/win32_backend.h"

#include <commctrl.h>

#include <cstdio>

#include "gui/backends/win32/win32_application_window.h"
#include "gui/backends/win32/win32_controls.h"
#include "gui/backends/win32/win32_dpi.h"
#include "gui/backends/win32/win32_dpi_awareness.h"
#include "gui/backends/win32/win32_error.h"
#include "gui/backends/win32/win32_form.h"
#include "gui/backends/win32/win32_startup.h"
#include "gui/backends/win32/win32_text.h"
#include "gui/backends/win32/win32_window_procedure.h"
#include "gui/core/error.h"

namespace gui::win32 {
namespace {

// Declares the program aware of each screen's DPI and loads the common
// controls (version 6 through the program's manifest), both before any
// window is made, and names the program's module.
HINSTANCE StartWindowSystem() {
  DeclareDpiAwareness(startup_dpi_awareness_calls());
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
  return GetModuleHandleW(nullptr);
}

// Shift+F10 asks the focused control for its context menu, and that is all
// it does. The default handling also counts it as F10, whose release enters
// the menu mode of the system menu (under Wine), where the person's next keys
// or click could pick Close. Returns true when the key was handled here.
bool HandleContextMenuKey(const MSG& message) {
  if ((message.message != WM_SYSKEYDOWN && message.message != WM_SYSKEYUP) || message.wParam != VK_F10 ||
      !(GetKeyState(VK_SHIFT) & 0x8000)) {
    return false;
  }
  if (message.message == WM_SYSKEYDOWN) {
    SendMessageW(message.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(message.hwnd), MAKELPARAM(-1, -1));
  }
  return true;
}

// A system colour's index plus one stands for its brush, as WNDCLASS documents.
HBRUSH ButtonFace() {
  return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

Win32Backend::Win32Backend(ErrorDisplay error_display)
    : instance_(StartWindowSystem()),
      error_display_(std::move(error_display)),
      application_class_(instance_, L"GuiApplicationWindow", WindowProcedure<ApplicationWindow>, ButtonFace()),
      form_class_(instance_, L"GuiFormWindow", WindowProcedure<FormWindow>, ButtonFace()) {}

Win32Backend::~Win32Backend() = default;

HWND Win32Backend::ApplicationHandle() const { return application_window_ ? application_window_->Handle() : nullptr; }

ApplicationWindow& Win32Backend::EnsureApplicationWindow() {
  if (!application_window_) {
    application_window_ = std::make_unique<ApplicationWindow>(*this, application_class_, title_);
  }
  return *application_window_;
}

void Win32Backend::SetApplicationTitle(const std::string& title) {
  title_ = title;
  if (application_window_) {
    application_window_->SetTitle(title);
  } else {
    EnsureApplicationWindow();
  }
}

Size Win32Backend::ScreenSize() const { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

int Win32Backend::ScreenPixelsPerInch() const { return SystemPixelsPerInch(); }

void Win32Backend::SetApplicationIcon(const Bitmap* picture) {
  ApplicationWindow& application = EnsureApplicationWindow();
  if (picture != nullptr) {
    application.SetIcon(*picture);
  } else {
    application.SetDefaultIcon();
  }
}

std::unique_ptr<FormPeer> Win32Backend::CreateForm(const FormDescription& form, FormEvents& events) {
  // The main form's window is owned by the application's hidden window,
  // which holds the taskbar entry; any other form's by the main form's.
  const HWND owner =
      form.owner != nullptr ? static_cast<const FormWindow*>(form.owner)->Handle() : EnsureApplicationWindow().Handle();
  return std::make_unique<FormWindow>(*this, form, events, form_class_, owner);
}

void Win32Backend::MinimizeApplication() { EnsureApplicationWindow().Minimize(); }

void Win32Backend::MainWindowMinimized() { EnsureApplicationWindow().MainWindowMinimized(); }

void Win32Backend::FormDestroyed(const FormWindow& window) noexcept {
  if (main_window_ == &window) main_window_ = nullptr;
}

// The form window a message is for, whose dialog manager takes its Tab,
// Shift+Tab and Enter: the main window, or one the main window owns.
HWND Win32Backend::DialogWindow(HWND target) const {
  const HWND main = main_window_->Handle();
  const HWND root = target != nullptr ? GetAncestor(target, GA_ROOT) : nullptr;
  return root != nullptr && GetWindow(root, GW_OWNER) == main ? root : main;
}

void Win32Backend::Run(FormPeer& main_window, ApplicationEvents& events) {
  // The core hands Run a window this back end made.
  auto* window = static_cast<FormWindow*>(&main_window);
  main_window_ = window;
  application_events_ = &events;
  ApplicationWindow& application = EnsureApplicationWindow();
  if (const int minimize = StartupMinimizeCommand()) {
    // As asked by whoever started the program: the taskbar entry only. The
    // window shows, and is first activated, when the person restores it.
    application.ShowMinimized(minimize);
  } else {
    application.Show();
    window->Show(!StartupShowsWithoutActivating());
  }

  // Until WM_QUIT, which closing the main window posts. The dialog manager
  // gives the main window Tab, Shift+Tab and Enter as a dialog box has them.
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      application_events_ = nullptr;
      ShowPendingErrors();  // none is lost when the window closed first
      return;
    }
    if (got == -1) ThrowLastError("message loop: cannot go on: GetMessage failed");
    if (HandleContextMenuKey(message)) continue;
    if (main_window_ != nullptr && IsDialogMessageW(DialogWindow(message.hwnd), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Backend::Activated(FormEvents& form) noexcept {
  ++activations_running_;
  form.Activated();
  --activations_running_;
}

void Win32Backend::SessionEnded() noexcept {
  if (application_events_ != nullptr) application_events_->SessionEnded();
}

void Win32Backend::ShowPendingErrors() noexcept {
  std::vector<Failure> errors;
  errors.swap(pending_errors_);
  for (const Failure& failure : errors) DisplayError(failure.message, failure.owner);
}

void Win32Backend::ShowError(const std::string& message, const FormPeer* owner) noexcept {
  std::fputs(message.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  // The core hands only windows this back end made.
  const HWND owner_window = owner != nullptr ? static_cast<const FormWindow*>(owner)->Handle() : nullptr;
  if (activations_running_ > 0 && application_window_) {
    try {
      pending_errors_.push_back({message, owner_window});
      application_window_->ShowPendingErrorsLater();
      return;
    } catch (...) {
      // No room to keep it: shown at once rather than not at all.
    }
  }
  DisplayError(message, owner_window);
}

void Win32Backend::DisplayError(const std::string& message, HWND owner) noexcept {
  try {
    if (error_display_) {
      error_display_(message);
      return;
    }
    if (owner == nullptr || !IsWindow(owner) || !IsWindowVisible(owner)) {
      owner = main_window_ != nullptr ? main_window_->Handle() : nullptr;
    }
    const std::wstring text = WidenForDisplay(message);
    const std::wstring caption = WidenForDisplay(title_.empty() ? std::string("Error") : title_);
    const HWND outer_box_owner = failure_box_owner_;
    failure_box_owner_ = owner;
    MessageBoxW(owner, text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
    failure_box_owner_ = outer_box_owner;
  } catch (...) {
    // Already on standard error; nothing else is left to tell the person with.
  }
}

}  // namespace gui::win32
