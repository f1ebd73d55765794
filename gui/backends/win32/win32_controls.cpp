#include "gui/backends/win32/win32_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "gui/backends/win32/win32_error.h"
#include "gui/backends/win32/win32_form.h"
#include "gui/backends/win32/win32_text.h"
#include "gui/core/error.h"

namespace gui::win32 {

// ---- ChildWindow

ChildWindow::ChildWindow(FormWindow& form, const NativeClass& native, const ControlDescription& control,
                         const std::string& text, ControlEvents& events)
    : events_(events), message_name_(std::string(control.kind.name) + " '" + control.name + "'") {
  if (control.input != native.input) {
    throw Error(message_name_ + ": the native control cannot follow the input rules asked of it");
  }
  DWORD style = WS_CHILD | WS_VISIBLE | native.style;
  if (control.tab_stop) style |= WS_TABSTOP;
  if (control.group_start) style |= WS_GROUP;
  // Controls that take no input are never addressed by id.
  const int id = native.addressed_by_id ? form.NextControlId() : -1;
  const Bounds& at = control.bounds;
  handle_ = CreateWindowExW(native.ex_style, native.window_class, Widen(text).c_str(), style, at.left, at.top, at.width,
                            at.height, form.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
  if (handle_ == nullptr) ThrowLastError(message_name_ + ": cannot be created: CreateWindowEx failed");
  SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(form.Font()), FALSE);
}

ChildWindow::~ChildWindow() {
  SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
  DestroyWindow(handle_);
}

ChildWindow* ChildWindow::FromHandle(HWND form, HWND control) {
  if (control == nullptr || GetParent(control) != form) return nullptr;
  return reinterpret_cast<ChildWindow*>(GetWindowLongPtrW(control, GWLP_USERDATA));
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

// ---- check boxes

// The box shows the state the core gives it: a click reports a press, and
// the core decides whether the box is checked.
class CheckBoxWindow final : public ChildWindow, public CheckPeer {
 public:
  CheckBoxWindow(FormWindow& form, const ControlDescription& control, ControlEvents& events)
      : ChildWindow(form, {L"BUTTON", BS_CHECKBOX, 0, true, kPressedByClickAndSpace}, control, control.text, events) {
    SetChecked(control.checked);
  }

  CheckPeer* AsCheck() override { return this; }

  void SetChecked(bool checked) override {
    SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }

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
  if (memo.read_only) style |= ES_READONLY;
  // An edit control wraps its lines unless it scrolls sideways.
  if (!memo.word_wrap) style |= ES_AUTOHSCROLL;
  if (memo.scroll_bars.vertical) style |= WS_VSCROLL;
  if (memo.scroll_bars.horizontal) style |= WS_HSCROLL;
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
    if (message == WM_GETDLGCODE && lparam != 0 && IsFormNavigationKey(*reinterpret_cast<const MSG*>(lparam))) {
      result &= ~(DLGC_WANTTAB | DLGC_WANTALLKEYS);
    }
    return result;
  } catch (...) {
    reinterpret_cast<Backend*>(backend)->ShowError(DescribeCurrentException());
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
        read_only_(control.read_only) {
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
    SendMessageW(edit, EM_SETSEL, before, before);
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
    const auto after = static_cast<std::size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
    if (after == before + added.size()) return;
    // Take back a part line, so that the control still matches the lines.
    if (after > before) {
      SendMessageW(edit, EM_SETSEL, before, after);
      SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
    }
    const std::size_t arrived = after > before ? after - before : 0;
    throw Error(MessageName() + ": did not take the whole line: " + std::to_string(arrived) + " of " +
                std::to_string(added.size()) + " characters arrived after the " + std::to_string(before) + " it held");
  }

  // The place the person left, or, not scrolled since, the one last put
  // back: measured again it would creep by the rounding of every change.
  void RememberScrollPlace() override {
    const auto line = static_cast<int>(SendMessageW(Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
    const std::optional<int> line_start = XOf(LineStart(line));
    if (restored_ && restored_->place.line == line && restored_->line_start == line_start) {
      kept_place_ = restored_->place;
    } else {
      kept_place_ = MemoPlace{line, FirstVisibleColumn(line)};
    }
  }

  // The first visible line again, and then its first visible character at
  // the left edge, whole, as near as EM_LINESCROLL's steps go: a step is
  // about the font's average character, measured by the first one taken.
  void RestoreScrollPlace() override {
    if (!kept_place_) return;
    const HWND edit = Handle();
    const auto line = static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(edit, EM_LINESCROLL, 0, kept_place_->line - line);
    const std::size_t kept = LineStart(kept_place_->line) + static_cast<std::size_t>(kept_place_->column);
    int step = AverageCharacterWidth();
    std::optional<int> right_of_edge = XOf(kept);
    for (int tries = 0; right_of_edge && tries < 3; ++tries) {
      // Rounded down: the character whole at the edge, not cut.
      const int steps = *right_of_edge >= 0 ? *right_of_edge / step : -((step - 1 - *right_of_edge) / step);
      if (steps == 0) break;
      SendMessageW(edit, EM_LINESCROLL, static_cast<WPARAM>(steps), 0);
      const std::optional<int> now = XOf(kept);
      if (!now || *now == *right_of_edge) break;  // at the end of the scroll
      step = std::max(1, (*right_of_edge - *now) / steps);
      right_of_edge = now;
    }
    restored_ = Restored{*kept_place_, XOf(LineStart(kept_place_->line))};
    kept_place_.reset();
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
    int line;    // the first visible one
    int column;  // the first character of that line not scrolled off to the left
  };
  std::size_t LineStart(int line) const {
    return static_cast<std::size_t>(SendMessageW(Handle(), EM_LINEINDEX, static_cast<WPARAM>(line), 0));
  }
  // How far right of the text's left edge the character at `index` starts;
  // nothing for the end of the text.
  std::optional<int> XOf(std::size_t index) const {
    RECT text{};
    SendMessageW(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
    const LRESULT at = SendMessageW(Handle(), EM_POSFROMCHAR, index, 0);
    if (at == -1) return std::nullopt;
    return static_cast<short>(LOWORD(at)) - text.left;
  }
  int FirstVisibleColumn(int line) const {
    const std::size_t start = LineStart(line);
    int low = 0;
    auto high = static_cast<int>(SendMessageW(Handle(), EM_LINELENGTH, start, 0));
    while (low < high) {
      const int middle = low + (high - low) / 2;
      const std::optional<int> x = XOf(start + static_cast<std::size_t>(middle));
      if (!x || *x >= 0) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  }
  int AverageCharacterWidth() const {
    const HDC dc = GetDC(Handle());
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    return std::max(1, static_cast<int>(metrics.tmAveCharWidth));
  }

  struct Restored {
    MemoPlace place;
    std::optional<int> line_start;  // XOf the first visible line's start, just after
  };

  bool read_only_;
  std::optional<MemoPlace> kept_place_;
  std::optional<Restored> restored_;
};

}  // namespace

std::unique_ptr<ChildWindow> ChildWindow::Create(FormWindow& form, const ControlDescription& control,
                                                 ControlEvents& events) {
  if (control.kind == kButtonKind) return std::make_unique<ButtonWindow>(form, control, events);
  if (control.kind == kLabelKind) return std::make_unique<LabelWindow>(form, control, events);
  if (control.kind == kMemoKind) return std::make_unique<MemoWindow>(form, control, events);
  if (control.kind == kCheckBoxKind) return std::make_unique<CheckBoxWindow>(form, control, events);
  throw Error(std::string(control.kind.name) + " '" + control.name +
              "': this window system has no native control for it");
}

}  // namespace gui::win32
