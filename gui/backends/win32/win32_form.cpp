#include "gui/backends/win32/win32_form.h"

#include <algorithm>

#include "gui/backends/win32/form_style.h"
#include "gui/backends/win32/win32_backend.h"
#include "gui/backends/win32/win32_controls.h"
#include "gui/backends/win32/win32_dpi.h"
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
  if (window == nullptr) Fail("cannot be created: CreateWindowEx failed");
  try {
    pixels_per_inch_ = WindowPixelsPerInch(handle_);
    SetClientSize(form.client.width, form.client.height);
    if (form.icon != nullptr) {
      picture_ = *form.icon;
      icons_ = MakeWindowIcons(*picture_, pixels_per_inch_);
      icons_pixels_per_inch_ = pixels_per_inch_;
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

void FormWindow::Fail(const char* what) const { ThrowLastError("window '" + caption_ + "': " + what); }

HFONT FormWindow::Font() {
  if (!font_) font_ = std::make_unique<MessageFont>(pixels_per_inch_);
  return font_->Handle();
}

// Each control's scroll place is kept from before the new font and its new
// place (PlaceControls, which always follows) to after both: in between, with
// the one and not the other, an edit control clamps its first visible line
// to the lines it could show.
void FormWindow::SetLayoutPixelsPerInch(int, int font_pixels_per_inch) {
  for (const HWND control : controls_) {
    if (ChildWindow* child = ChildWindow::FromHandle(handle_, control)) child->RememberScrollPlace();
  }
  if (!font_ || font_outdated_ || font_->PixelsPerInch() != font_pixels_per_inch) {
    auto font = std::make_unique<MessageFont>(font_pixels_per_inch);
    for (const HWND control : controls_) {
      if (IsWindow(control) && GetParent(control) == handle_) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font->Handle()), TRUE);
      }
    }
    font_ = std::move(font);  // the old one only once no control uses it
    font_outdated_ = false;
  }
  if (picture_ && icons_pixels_per_inch_ != pixels_per_inch_) {
    WindowIcons icons = MakeWindowIcons(*picture_, pixels_per_inch_);
    SetWindowIcons(handle_, icons);
    icons_ = std::move(icons);
    icons_pixels_per_inch_ = pixels_per_inch_;
  }
}

void FormWindow::PlaceControls(std::span<const Bounds> bounds) {
  const std::size_t count = std::min(bounds.size(), controls_.size());
  HDWP batch = BeginDeferWindowPos(static_cast<int>(count));
  for (std::size_t i = 0; batch != nullptr && i < count; ++i) {
    const HWND control = controls_[i];
    if (!IsWindow(control) || GetParent(control) != handle_) continue;
    const Bounds& b = bounds[i];
    batch = DeferWindowPos(batch, control, nullptr, b.left, b.top, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (batch == nullptr || !EndDeferWindowPos(batch)) Fail("cannot lay its controls out: DeferWindowPos failed");
  for (const HWND control : controls_) {
    if (ChildWindow* child = ChildWindow::FromHandle(handle_, control)) child->RestoreScrollPlace();
  }
}

void FormWindow::SetText(const std::string& text) {
  if (!SetWindowTextW(handle_, Widen(text).c_str())) {
    Fail("cannot take its new caption: SetWindowText failed");
  }
  caption_ = text;
}

// One move and size, from the frame the window has now; sized again only
// where the client area is then not as asked (a menu bar that wrapped).
void FormWindow::SetBounds(const Bounds& bounds) {
  const Size thickness = FrameThickness();
  SetFrameBounds({bounds.left, bounds.top, bounds.width + thickness.width, bounds.height + thickness.height});
  SetClientSize(bounds.width, bounds.height);
}

void FormWindow::SetFrameBounds(const Bounds& frame) {
  if (!SetWindowPos(handle_, nullptr, frame.left, frame.top, frame.width, frame.height,
                    SWP_NOZORDER | SWP_NOACTIVATE)) {
    Fail("cannot be moved: SetWindowPos failed");
  }
}

Size FormWindow::ClientSize() const {
  RECT client{};
  if (!GetClientRect(handle_, &client)) Fail("cannot read its size: GetClientRect failed");
  return {client.right, client.bottom};
}

int FormWindow::MessageFontHeight(int pixels_per_inch) const {
  const LOGFONTW font = MessageFontFor(pixels_per_inch);
  // A positive height is the cell's, leading included: near enough the em for a rule that only grows.
  return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
}

// Sized from the client area the frame actually leaves, not from a
// computation of it: themes and title bars differ between systems.
void FormWindow::SetClientSize(int width, int height) {
  RECT client{};
  RECT window{};
  if (!GetClientRect(handle_, &client) || !GetWindowRect(handle_, &window)) {
    Fail("cannot read its size: GetClientRect failed");
  }
  const int grow_x = width - client.right;
  const int grow_y = height - client.bottom;
  if (grow_x == 0 && grow_y == 0) return;
  if (!SetWindowPos(handle_, nullptr, 0, 0, window.right - window.left + grow_x, window.bottom - window.top + grow_y,
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    Fail("cannot be sized: SetWindowPos failed");
  }
}

Size FormWindow::FrameThickness() const {
  RECT client{};
  RECT window{};
  if (!GetClientRect(handle_, &client) || !GetWindowRect(handle_, &window)) {
    Fail("cannot read its size: GetClientRect failed");
  }
  return {(window.right - window.left) - client.right, (window.bottom - window.top) - client.bottom};
}

Bounds FormWindow::WorkArea() const {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!per_window_dpi_calls.monitor_info(MonitorFromWindow(handle_, MONITOR_DEFAULTTONEAREST), &monitor)) {
    Fail("cannot read its screen's work area: GetMonitorInfo failed");
  }
  const RECT& work = monitor.rcWork;
  return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

Size FormWindow::FrameSize() const {
  RECT window{};
  if (!GetWindowRect(handle_, &window)) {
    Fail("cannot read its size: GetWindowRect failed");
  }
  return {window.right - window.left, window.bottom - window.top};
}

std::unique_ptr<ControlPeer> FormWindow::CreateControl(const ControlDescription& control, ControlEvents& events) {
  controls_.reserve(controls_.size() + 1);  // so that a control once made is always listed
  std::unique_ptr<ChildWindow> child = ChildWindow::Create(*this, control, events);
  controls_.push_back(child->Handle());
  return child;
}

void FormWindow::ArrangeControls(const ControlArrangement& arrangement) {
  HWND previous = HWND_TOP;
  for (const std::size_t position : arrangement.order) {
    const HWND window = controls_[position];  // the core names only controls made here
    SetWindowPos(window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = window;
  }
  enter_presses_ = arrangement.enter_presses;
}

void FormWindow::FocusControl(std::optional<std::size_t> control) {
  HWND target = control && *control < controls_.size() ? controls_[*control] : handle_;
  // A control gone, hidden or disabled cannot hold the focus: the window keeps it.
  if (!IsWindow(target) ||
      (target != handle_ && (GetParent(target) != handle_ || !IsWindowVisible(target) || !IsWindowEnabled(target)))) {
    target = handle_;
  }
  focus_ = target;
  if (GetFocus() != target) SetFocus(target);
}

void FormWindow::Show(bool activate) {
  ShowWindow(handle_, activate ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
  // Shown already, it may have stayed where it was: it comes to the front.
  if (activate && GetActiveWindow() != handle_ && IsWindowEnabled(handle_)) SetActiveWindow(handle_);
  // The activation put the focus where the core said, unless the window
  // system activated the window before it was ready to take the focus.
  if (focus_ != nullptr && GetActiveWindow() == handle_ && GetFocus() != focus_) SetFocus(focus_);
  UpdateWindow(handle_);
}

void FormWindow::SetVisible(bool visible) {
  if (visible) {
    closed_ = false;
    Show(true);
  } else {
    ShowWindow(handle_, SW_HIDE);
  }
}

// Hidden, not destroyed: the form's peer owns the window and frees it.
void FormWindow::Close() {
  closed_ = true;
  if (backend_.MainWindow() == this) PostQuitMessage(0);
  ShowWindow(handle_, SW_HIDE);
}

std::optional<std::size_t> FormWindow::FocusedPosition() const {
  HWND focus = GetFocus();
  if (focus == nullptr || !IsChild(handle_, focus)) return std::nullopt;
  while (GetParent(focus) != handle_) focus = GetParent(focus);
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i] == focus) return i;
  }
  return std::nullopt;
}

// Enter presses the control the core made the default for the focused one:
// IsDialogMessage asks for its id and sends WM_COMMAND as if it were clicked.
LRESULT FormWindow::DefaultButtonId() const {
  const std::optional<std::size_t> focused = FocusedPosition();
  if (!focused || *focused >= enter_presses_.size() || !enter_presses_[*focused]) return 0;
  const std::size_t target = *enter_presses_[*focused];
  if (target >= controls_.size() || !IsWindow(controls_[target])) return 0;
  return MAKELRESULT(GetDlgCtrlID(controls_[target]), DC_HASDEFID);
}

// A message's WPARAM and LPARAM carry its handles and pointers as integers, as
// each message documents: taken back as what they are in the two handlers below.
// NOLINTBEGIN(performance-no-int-to-ptr)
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
      // Back from the box of a failure it owns: the window waited for the
      // box, the person never left it; the focus comes back, and OnActivate
      // does not run again.
      if (LOWORD(wparam) != WA_INACTIVE && lparam != 0 && backend_.ShowsFailureOwnedBy(handle_) &&
          GetWindow(reinterpret_cast<HWND>(lparam), GW_OWNER) == handle_) {
        events_.FocusReturned();
        return 0;
      }
      if (LOWORD(wparam) == WA_INACTIVE) {
        events_.Deactivated(FocusedPosition());
        return 0;
      }
      if (HIWORD(wparam) != 0) break;  // activated while minimised: nothing to focus
      backend_.Activated(events_);     // last: the program's handler may do anything
      return 0;
    case WM_SETFOCUS: events_.FocusReturned(); return 0;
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
    case WM_DPICHANGED: {
      pixels_per_inch_ = HIWORD(wparam);
      // A minimised window has no frame to lay out for: laid out as it is restored.
      if (IsIconic(handle_)) {
        relayout_on_restore_ = true;
        return 0;
      }
      const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
      events_.PixelsPerInchChanged(pixels_per_inch_, {suggested.left, suggested.top, suggested.right - suggested.left,
                                                      suggested.bottom - suggested.top});
      return 0;
    }
    case WM_WINDOWPOSCHANGED:
      // A minimised window keeps its place for when it is restored.
      if (RECT frame{}; !IsIconic(handle_) && GetWindowRect(handle_, &frame)) {
        events_.PlaceChanged({frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top});
        // Restored after a change of text size or resolution: laid out again
        // where it is now, for the frame it has now, as a text size change is.
        if (relayout_on_restore_) {
          relayout_on_restore_ = false;
          events_.TextSizeChanged();
        }
      }
      break;  // WM_MOVE and WM_SIZE come from the default handling
    case WM_SETTINGCHANGE:
      if (wparam == SPI_SETNONCLIENTMETRICS ||
          (lparam != 0 && lstrcmpiW(reinterpret_cast<const wchar_t*>(lparam), L"WindowMetrics") == 0)) {
        font_outdated_ = true;
        if (IsIconic(handle_)) {
          relayout_on_restore_ = true;
        } else {
          events_.TextSizeChanged();
        }
        return 0;
      }
      break;
    case WM_ENDSESSION:
      if (wparam) backend_.SessionEnded();  // does not return
      return 0;
    case WM_CLOSE:
      // The core decides: it hides the window, closes it (Close) or keeps it.
      events_.CloseRequested();
      return 0;
    default: break;
  }
  return DefWindowProcW(handle_, message, wparam, lparam);
}

// NOLINTEND(performance-no-int-to-ptr)
}  // namespace gui::win32
