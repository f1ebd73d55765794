#include "gui/backends/win32/win32_form.h"

#include "gui/backends/win32/form_style.h"
#include "gui/backends/win32/win32_backend.h"
#include "gui/backends/win32/win32_controls.h"
#include "gui/backends/win32/win32_error.h"
#include "gui/backends/win32/win32_text.h"
#include "gui/backends/win32/win32_window_class.h"
#include "gui/core/error.h"

namespace gui::win32 {

FormWindow::FormWindow(Win32Backend& backend, const FormDescription& form, FormEvents& events,
                       const WindowClass& window_class, HWND owner)
    : backend_(backend), events_(events), caption_(form.caption) {
  const WindowStyles styles = FormWindowStyles(form.frame);
  RECT frame{0, 0, form.client.width, form.client.height};
  AdjustWindowRectEx(&frame, styles.style, FALSE, styles.ex_style);
  const std::wstring caption = Widen(form.caption);
  const HWND window = CreateWindowExW(styles.ex_style, window_class.Name(), caption.c_str(), styles.style,
                                      form.place.left, form.place.top, frame.right - frame.left,
                                      frame.bottom - frame.top, owner, nullptr, backend.Instance(), this);
  if (window == nullptr) ThrowLastError("Could not create the window \"" + caption_ + "\" (CreateWindowEx failed)");
  try {
    SetClientSize(form.client.width, form.client.height);
    if (form.icon != nullptr) {
      icons_ = MakeWindowIcons(*form.icon);
      SetWindowIcons(handle_, icons_);
    }
  } catch (...) {
    // No destructor runs for an object whose constructor fails.
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
    throw;
  }
}

FormWindow::~FormWindow() {
  backend_.FormDestroyed(*this);
  SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
  DestroyWindow(handle_);
}

Backend& FormWindow::OwnerBackend() { return backend_; }

HFONT FormWindow::Font() const { return backend_.Font(); }

void FormWindow::SetText(const std::string& text) {
  if (!SetWindowTextW(handle_, Widen(text).c_str())) {
    ThrowLastError("Could not set the caption \"" + text + "\" (SetWindowText failed)");
  }
  caption_ = text;
}

void FormWindow::AppendText(std::string_view) { throw Error("A window's caption takes no appended text"); }

void FormWindow::SetBounds(const Bounds& bounds) {
  if (!SetWindowPos(handle_, nullptr, bounds.left, bounds.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    ThrowLastError("Could not move the window (SetWindowPos failed)");
  }
  SetClientSize(bounds.width, bounds.height);
}

// Sized from the client area the frame actually leaves, not from a
// computation of it: themes and title bars differ between systems.
void FormWindow::SetClientSize(int width, int height) {
  RECT client{};
  RECT window{};
  if (!GetClientRect(handle_, &client) || !GetWindowRect(handle_, &window)) {
    ThrowLastError("Could not read the window's size");
  }
  const int grow_x = width - client.right;
  const int grow_y = height - client.bottom;
  if (grow_x == 0 && grow_y == 0) return;
  if (!SetWindowPos(handle_, nullptr, 0, 0, window.right - window.left + grow_x, window.bottom - window.top + grow_y,
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    ThrowLastError("Could not size the window (SetWindowPos failed)");
  }
}

Size FormWindow::FrameSize() const {
  RECT window{};
  if (!GetWindowRect(handle_, &window)) ThrowLastError("Could not read the window's size");
  return {window.right - window.left, window.bottom - window.top};
}

std::unique_ptr<ControlPeer> FormWindow::CreateControl(const ControlDescription& control, ControlEvents& events) {
  return ChildWindow::Create(*this, control, events);
}

HWND FormWindow::ChildHandle(const ControlPeer& peer) const {
  for (HWND child = GetWindow(handle_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const ChildWindow* control = ChildWindow::FromHandle(handle_, child);
    if (control == &peer) return child;
  }
  throw Error("The controls' order names a control that is not on the window \"" + caption_ + "\"");
}

void FormWindow::ArrangeControls(const std::vector<ControlPeer*>& order, ControlPeer* first_focus) {
  HWND previous = HWND_TOP;
  for (const ControlPeer* control : order) {
    const HWND window = ChildHandle(*control);
    SetWindowPos(window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = window;
  }
  first_focus_ = first_focus != nullptr ? ChildHandle(*first_focus) : nullptr;
}

void FormWindow::PrepareToShow() {
  // Activation gives the focus to the saved control, the first time too.
  saved_focus_ = first_focus_;
}

void FormWindow::Show() {
  PrepareToShow();
  ShowWindow(handle_, SW_SHOWNORMAL);
  if (first_focus_ != nullptr && GetActiveWindow() == handle_ && GetFocus() != first_focus_) SetFocus(first_focus_);
  UpdateWindow(handle_);
}

void FormWindow::RememberFocus() {
  HWND focus = GetFocus();
  if (focus == nullptr || !IsChild(handle_, focus)) return;
  while (GetParent(focus) != handle_) focus = GetParent(focus);
  saved_focus_ = focus;
}

bool FormWindow::RestoreFocus() {
  if (saved_focus_ == nullptr || !IsWindow(saved_focus_) || GetParent(saved_focus_) != handle_ ||
      !IsWindowVisible(saved_focus_) || !IsWindowEnabled(saved_focus_)) {
    return false;
  }
  SetFocus(saved_focus_);
  return true;
}

// Enter presses the focused control when the core says it does: IsDialogMessage
// asks for the default button's id and sends WM_COMMAND as if it were clicked.
LRESULT FormWindow::DefaultButtonId() const {
  const HWND focus = GetFocus();
  const ChildWindow* child = ChildWindow::FromHandle(handle_, focus);
  if (child == nullptr || !child->Input().enter_presses) return 0;
  return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
}

bool FormWindow::Command(WPARAM wparam, LPARAM lparam) {
  const WORD code = HIWORD(wparam);
  HWND control = reinterpret_cast<HWND>(lparam);
  if (control == nullptr) {
    // A press the dialog manager reports by id alone.
    if (code != BN_CLICKED) return false;
    control = GetDlgItem(handle_, LOWORD(wparam));
  }
  ChildWindow* child = ChildWindow::FromHandle(handle_, control);
  if (child == nullptr) return false;
  child->Notify(code);  // last: the program's handler may do anything, even free the control
  return true;
}

LRESULT FormWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        active_ = false;
        RememberFocus();
        return 0;
      }
      if (HIWORD(wparam) != 0) break;  // activated while minimised: nothing to focus
      if (!RestoreFocus()) SetFocus(handle_);
      // Once per becoming active: restoring a minimised window and bringing
      // it to the foreground may each report the same activation.
      if (active_) return 0;
      active_ = true;
      backend_.Activated(events_);  // last: the program's handler may do anything
      return 0;
    case WM_SETFOCUS:
      // The window itself holds nothing to type into.
      if (RestoreFocus()) return 0;
      break;
    case WM_COMMAND:
      if (Command(wparam, lparam)) return 0;
      break;
    case DM_GETDEFID: return DefaultButtonId();
    case WM_CTLCOLORSTATIC:
      if (const ChildWindow* child = ChildWindow::FromHandle(handle_, reinterpret_cast<HWND>(lparam))) {
        if (HBRUSH brush = child->StaticBackgroundBrush(reinterpret_cast<HDC>(wparam))) {
          return reinterpret_cast<LRESULT>(brush);
        }
      }
      break;
    case WM_SYSCOMMAND:
      // The application minimises as a whole; Windows hides its windows with it.
      if ((wparam & 0xFFF0) == SC_MINIMIZE) {
        backend_.MinimizeApplication();
        return 0;
      }
      break;
    case WM_SIZE:
      // Minimised directly (ShowWindow from another program, Show Desktop):
      // the application goes with it, or its taskbar entry could not bring it back.
      if (wparam == SIZE_MINIMIZED && backend_.MainWindow() == this) backend_.MainWindowMinimized();
      break;
    case WM_ENDSESSION:
      if (wparam) backend_.SessionEnded();  // does not return
      return 0;
    case WM_CLOSE:
      // Hidden, not destroyed: the form's peer owns the window and frees it.
      closed_ = true;
      if (backend_.MainWindow() == this) PostQuitMessage(0);
      ShowWindow(handle_, SW_HIDE);
      return 0;
    default: break;
  }
  return DefWindowProcW(handle_, message, wparam, lparam);
}

}  // namespace gui::win32
