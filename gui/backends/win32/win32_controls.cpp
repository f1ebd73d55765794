#include "gui/backends/win32/win32_controls.h"

#include <commctrl.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gui/backends/win32/win32_error.h"
#include "gui/backends/win32/win32_form.h"
#include "gui/backends/win32/win32_text.h"
#include "gui/backends/win32/win32_user_data.h"
#include "gui/core/controls.h"
#include "gui/core/error.h"

namespace gui::win32 {

// ---- ChildWindow

ChildWindow::ChildWindow(FormWindow& form, const NativeClass& native, const ControlDescription& control,
                         const std::string& text, ControlEvents& events)
    : events_(events), message_name_(Message({control.kind.name, " '", control.name, "'"})) {
  if (control.input != native.input) {
    throw Error(message_name_ + ": the native control cannot follow the input rules asked of it");
  }
  DWORD style = WS_CHILD | WS_VISIBLE | native.style;
  if (control.tab_stop) style |= WS_TABSTOP;
  if (control.group_start) style |= WS_GROUP;
  // Controls that take no input are never addressed by id.
  const int id = native.addressed_by_id ? form.NextControlId() : -1;
  // A child window's id goes where a menu would, as CreateWindowEx takes it.
  const auto id_as_menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));  // NOLINT(performance-no-int-to-ptr)
  const Bounds& at = control.bounds;
  handle_ = CreateWindowExW(native.ex_style, native.window_class, Widen(text).c_str(), style, at.left, at.top, at.width,
                            at.height, form.Handle(), id_as_menu, GetModuleHandleW(nullptr), nullptr);
  if (handle_ == nullptr) ThrowLastError(message_name_ + ": cannot be created: CreateWindowEx failed");
  SetUserData(handle_, this);
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(form.Font()), FALSE);
}

ChildWindow::~ChildWindow() {
  SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
  DestroyWindow(handle_);
}

ChildWindow* ChildWindow::FromHandle(HWND form, HWND control) {
  if (control == nullptr || GetParent(control) != form) return nullptr;
  return UserData<ChildWindow>(control);
}

void ChildWindow::SetText(const std::string& text) {
  if (!SetWindowTextW(handle_, Widen(text).c_str())) {
    ThrowLastError(message_name_ + ": cannot take its text: SetWindowText failed");
  }
}

void ChildWindow::SetBounds(const Bounds& bounds) {
  if (!MoveWindow(handle_, bounds.left, bounds.top, bounds.width, bounds.height, TRUE)) {
    ThrowLastError(message_name_ + ": cannot be moved: MoveWindow failed");
  }
}

namespace {

// Clicks and Space as the native controls take them.
constexpr InputRules kPressedByClickAndSpace{.click_focuses = true, .click_presses = true, .space_presses = true};
constexpr InputRules kFocusedByClick{.click_focuses = true};
constexpr InputRules kNoInput{};

// ---- buttons

class ButtonWindow final : public ChildWindow {
 public:
  ButtonWindow(FormWindow& form, const ControlDescription& control, ControlEvents& events)
      : ChildWindow(form, {L"BUTTON", BS_PUSHBUTTON, 0, true, kPressedByClickAndSpace}, control, control.text, events) {
  }

  // A click, Space, or Enter through the form's default control (see DM_GETDEFID).
  void Notify(WORD code) noexcept override {
    if (code == BN_CLICKED) Events().Clicked();
  }
};

// ---- labels

class LabelWindow final : public ChildWindow {
 public:
  LabelWindow(FormWindow& form, const ControlDescription& control, ControlEvents& events)
      : ChildWindow(form, {L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, false, kNoInput}, control, control.text,
                    events) {}
};

// ---- memos

DWORD MemoStyle(const ControlDescription& memo) {
  DWORD style = ES_MULTILINE | ES_AUTOVSCROLL;
  if (memo.Flag(kReadOnly)) style |= ES_READONLY;
  // An edit control wraps its lines unless it scrolls sideways.
  if (!memo.Flag(kWordWrap)) style |= ES_AUTOHSCROLL;
  if (memo.Flag(kVerticalScrollBar)) style |= WS_VSCROLL;
  if (memo.Flag(kHorizontalScrollBar)) style |= WS_HSCROLL;
  return style;
}

// Keys a multi-line edit control claims that the form handles instead.
bool IsFormNavigationKey(const MSG& key) {
  return key.message == WM_KEYDOWN && (key.wParam == VK_TAB || key.wParam == VK_ESCAPE);
}

// The memo's own window procedure, seen first: IsDialogMessage moves the
// focus on Tab only when the focused control does not claim the key, and a
// multi-line edit control claims every key. Escape is kept from the control
// altogether: once asked for its keys by the dialog manager, it closes its
// parent window on Escape, and closing the window is the person's own choice.
LRESULT CALLBACK MemoSubclassProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                       DWORD_PTR backend) {
  try {
    if (message == WM_KEYDOWN && wparam == VK_ESCAPE) return 0;
    LRESULT result = DefSubclassProc(window, message, wparam, lparam);
    // WM_GETDLGCODE's LPARAM, when set, points to the message being dispatched.
    if (message == WM_GETDLGCODE && lparam != 0 &&
        IsFormNavigationKey(*reinterpret_cast<const MSG*>(lparam))) {  // NOLINT(performance-no-int-to-ptr)
      result &= ~(DLGC_WANTTAB | DLGC_WANTALLKEYS);
    }
    return result;
  } catch (...) {
    // The subclass's reference data is the back end, as SetWindowSubclass was given it.
    reinterpret_cast<Backend*>(backend)->ShowError(DescribeCurrentException());  // NOLINT(performance-no-int-to-ptr)
    return 0;
  }
}

constexpr UINT_PTR kMemoSubclassId = 1;

class MemoWindow final : public ChildWindow, public TextLogPeer {
 public:
  TextLogPeer* AsTextLog() override { return this; }

  // Created empty, and then given its text: the default limit (30,000
  // characters) would silently cut a growing log.
  MemoWindow(FormWindow& form, const ControlDescription& control, ControlEvents& events)
      : ChildWindow(form, {L"EDIT", MemoStyle(control), WS_EX_CLIENTEDGE, true, kFocusedByClick}, control,
                    std::string(), events),
        read_only_(control.Flag(kReadOnly)) {
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
    if (!SetWindowSubclass(Handle(), MemoSubclassProcedure, kMemoSubclassId,
                           reinterpret_cast<DWORD_PTR>(&form.OwnerBackend()))) {
      ThrowLastError(MessageName() + ": cannot watch its keys: SetWindowSubclass failed");
    }
    const std::wstring text = Widen(control.text);
    if (!text.empty()) {
      SendMessageW(Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      const auto length = static_cast<std::size_t>(SendMessageW(Handle(), WM_GETTEXTLENGTH, 0, 0));
      if (length != text.size()) {
        throw Error(MessageName() + ": took " + std::to_string(length) + " of the " + std::to_string(text.size()) +
                    " characters of its lines");
      }
    }
  }

  ~MemoWindow() override { RemoveWindowSubclass(Handle(), MemoSubclassProcedure, kMemoSubclassId); }

  void AppendText(std::string_view text) override {
    const std::wstring added = Widen(text);
    // At the end, without setting the whole text again: the cost of a line
    // does not grow with the log.
    const HWND edit = Handle();
    const auto before = static_cast<std::size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
    SendMessageW(edit, EM_SETSEL, before, static_cast<LPARAM>(before));
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
    const auto after = static_cast<std::size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
    if (after == before + added.size()) return;
    // Take back a part line, so that the control still matches the lines.
    if (after > before) {
      SendMessageW(edit, EM_SETSEL, before, static_cast<LPARAM>(after));
      SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
    }
    const std::size_t arrived = after > before ? after - before : 0;
    throw Error(MessageName() + ": did not take the whole line: " + std::to_string(arrived) + " of " +
                std::to_string(added.size()) + " characters arrived after the " + std::to_string(before) + " it held");
  }

  // The place the person left, or, not scrolled since, the one last put
  // back: measured again it would creep by the rounding of every change.
  void RememberScrollPlace() override {
    const HWND edit = Handle();
    const auto line = static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    const std::size_t start = LineStart(line);
    if (restored_.line == line && restored_.line_x == XOf(start)) {
      kept_ = restored_;
      return;
    }
    // The character at the left edge: EM_CHARFROMPOS gives the low 16 bits
    // of its index, enough within its line.
    RECT text{};
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
    const LRESULT at = SendMessageW(edit, EM_CHARFROMPOS, 0, MAKELPARAM(text.left, text.top));
    kept_ = {line, static_cast<int>((LOWORD(at) - start) & 0xFFFF), 0};
  }

  // The first visible line again, and then its character at the left edge,
  // whole, as near as EM_LINESCROLL's steps to the side go (about the
  // font's average character: one step measures it).
  void RestoreScrollPlace() override {
    if (kept_.line < 0) return;
    const HWND edit = Handle();
    SendMessageW(edit, EM_LINESCROLL, 0, kept_.line - SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    const std::size_t start = LineStart(kept_.line);
    const std::size_t kept = start + static_cast<std::size_t>(kept_.column);
    if (const int before = XOf(kept); before != kNowhere && before != 0) {
      SendMessageW(edit, EM_LINESCROLL, static_cast<WPARAM>(before > 0 ? 1 : -1), 0);
      if (const int now = XOf(kept); now != kNowhere && now != before) {
        const int step = std::abs(now - before);
        // Rounded down: the character whole at the edge, not cut.
        const int steps = now >= 0 ? now / step : -((step - 1 - now) / step);
        SendMessageW(edit, EM_LINESCROLL, static_cast<WPARAM>(steps), 0);
      }
    }
    restored_ = kept_;
    restored_.line_x = XOf(start);
    kept_.line = -1;
  }

  // A read-only edit control asks for static colours; a log still reads as a window.
  HBRUSH StaticBackgroundBrush(HDC dc) const override {
    if (!read_only_) return nullptr;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
  }

 private:
  struct MemoPlace {
    int line = -1;   // the first visible one; -1 for none
    int column = 0;  // its character at the left edge
    int line_x = 0;  // XOf its start, once put back
  };
  static constexpr int kNowhere = INT_MIN;
  std::size_t LineStart(int line) const {
    return static_cast<std::size_t>(SendMessageW(Handle(), EM_LINEINDEX, static_cast<WPARAM>(line), 0));
  }
  // How far right of the text's left edge the character at `index` starts;
  // kNowhere for the end of the text.
  int XOf(std::size_t index) const {
    RECT text{};
    SendMessageW(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
    const LRESULT at = SendMessageW(Handle(), EM_POSFROMCHAR, index, 0);
    return at == -1 ? kNowhere : static_cast<short>(LOWORD(at)) - text.left;
  }

  bool read_only_;
  MemoPlace kept_;
  MemoPlace restored_;
};

// The registrations made outside the back end, the latest first.
NativeControlRegistration*& LatestRegistration() {
  static NativeControlRegistration* latest = nullptr;
  return latest;
}

}  // namespace

NativeControlRegistration::NativeControlRegistration(ControlKind kind, Maker make) noexcept
    : kind_(kind), make_(make), next_(LatestRegistration()) {
  LatestRegistration() = this;
}

std::unique_ptr<ChildWindow> ChildWindow::Create(FormWindow& form, const ControlDescription& control,
                                                 ControlEvents& events) {
  if (control.kind == kButtonKind) return std::make_unique<ButtonWindow>(form, control, events);
  if (control.kind == kLabelKind) return std::make_unique<LabelWindow>(form, control, events);
  if (control.kind == kMemoKind) return std::make_unique<MemoWindow>(form, control, events);
  for (const NativeControlRegistration* at = LatestRegistration(); at != nullptr; at = at->next_) {
    if (control.kind == at->kind_) return at->make_(form, control, events);
  }
  throw Error(Message({control.kind.name, " '", control.name, "': this window system has no native control for it"}));
}

}  // namespace gui::win32
