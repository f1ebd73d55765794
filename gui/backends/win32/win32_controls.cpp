#include "gui/backends/win32/win32_controls.h"

#include <commctrl.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "gui/backends/win32/win32_backend.h"
#include "gui/backends/win32/win32_error.h"
#include "gui/backends/win32/win32_form.h"
#include "gui/backends/win32/win32_text.h"
#include "gui/core/error.h"

namespace gui::win32 {

// ---- ChildWindow

ChildWindow::ChildWindow(FormWindow& form, const wchar_t* window_class, const std::string& text, DWORD style,
                         DWORD ex_style, const TControl& control, int id, HFONT font, const std::string& what) {
  handle_ = CreateWindowExW(ex_style, window_class, Widen(text).c_str(), WS_CHILD | style, control.Left(),
                            control.Top(), control.Width(), control.Height(), form.Handle(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (handle_ == nullptr) ThrowLastError("Could not create the " + what + " (CreateWindowEx failed)");
  SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

ChildWindow::~ChildWindow() {
  SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
  DestroyWindow(handle_);
}

ChildWindow* ChildWindow::FromHandle(HWND form, HWND control) {
  if (control == nullptr || GetParent(control) != form) return nullptr;
  return reinterpret_cast<ChildWindow*>(GetWindowLongPtrW(control, GWLP_USERDATA));
}

void ChildWindow::Retitle(const std::string& text) {
  if (!SetWindowTextW(handle_, Widen(text).c_str()))
    ThrowLastError("Could not set a control's text (SetWindowText failed)");
}

void ChildWindow::Move(int left, int top, int width, int height) {
  if (!MoveWindow(handle_, left, top, width, height, TRUE))
    ThrowLastError("Could not move a control (MoveWindow failed)");
}

namespace {

// The core's peer interface, carried out by a child window.
template <class Peer>
class ChildPeer : public Peer, public ChildWindow {
 public:
  using ChildWindow::ChildWindow;
  void SetText(const std::string& text) override { Retitle(text); }
  void SetBounds(int left, int top, int width, int height) override { Move(left, top, width, height); }
  const ControlPeer& AsPeer() const override { return *this; }
};

std::string Described(const char* kind, const TControl& control) {
  return kind + (control.Name().empty() ? std::string() : " \"" + control.Name() + "\"");
}

// ---- buttons

class ButtonWindow final : public ChildPeer<ControlPeer> {
 public:
  ButtonWindow(FormWindow& form, TButton& button, HFONT font)
      : ChildPeer(form, L"BUTTON", button.Caption(), WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, button,
                  form.NextControlId(), font, Described("button", button)),
        button_(button) {}

  void Notify(WORD code) noexcept override {
    if (code == BN_CLICKED) button_.Click();
  }
  bool IsPushButton() const override { return true; }

 private:
  TButton& button_;
};

// ---- labels

// Labels are never addressed by id.
constexpr int kStaticId = -1;

class LabelWindow final : public ChildPeer<ControlPeer> {
 public:
  LabelWindow(FormWindow& form, TLabel& label, HFONT font)
      : ChildPeer(form, L"STATIC", label.Caption(), WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, label, kStaticId,
                  font, Described("label", label)) {}
};

// ---- memos

DWORD MemoStyle(const TMemo& memo) {
  DWORD style = WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL;
  if (memo.ReadOnly()) style |= ES_READONLY;
  // An edit control wraps its lines unless it scrolls sideways.
  if (!memo.WordWrap()) style |= ES_AUTOHSCROLL;
  const MemoScrollBars bars = memo.ShownScrollBars();
  if (bars.vertical) style |= WS_VSCROLL;
  if (bars.horizontal) style |= WS_HSCROLL;
  return style;
}

// Keys a multi-line edit control claims that the form handles instead.
bool LeftToTheForm(const MSG& key) {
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
    if (message == WM_GETDLGCODE && lparam != 0 && LeftToTheForm(*reinterpret_cast<const MSG*>(lparam))) {
      result &= ~(DLGC_WANTTAB | DLGC_WANTALLKEYS);
    }
    return result;
  } catch (...) {
    reinterpret_cast<Backend*>(backend)->ShowError(DescribeCurrentException());
    return 0;
  }
}

constexpr UINT_PTR kMemoSubclassId = 1;

class MemoWindow final : public ChildPeer<MemoPeer> {
 public:
  MemoWindow(FormWindow& form, TMemo& memo, HFONT font, Backend& backend)
      : ChildPeer(form, L"EDIT", "", MemoStyle(memo), WS_EX_CLIENTEDGE, memo, form.NextControlId(), font,
                  Described("memo", memo)),
        read_only_(memo.ReadOnly()) {
    // The default limit (30,000 characters) would silently cut a growing log.
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
    if (!SetWindowSubclass(Handle(), MemoSubclassProcedure, kMemoSubclassId, reinterpret_cast<DWORD_PTR>(&backend))) {
      ThrowLastError("Could not watch the keys of " + Described("memo", memo) + " (SetWindowSubclass failed)");
    }
    const std::wstring text = Widen(JoinLines(memo.Lines()));
    if (!text.empty()) {
      SendMessageW(Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      const auto length = static_cast<std::size_t>(SendMessageW(Handle(), WM_GETTEXTLENGTH, 0, 0));
      if (length != text.size()) {
        throw Error(Described("memo", memo) + " took " + std::to_string(length) + " of the " +
                    std::to_string(text.size()) + " characters of its lines");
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
    throw Error("The log did not take the whole line: " + std::to_string(arrived) + " of " +
                std::to_string(added.size()) + " characters arrived after the " + std::to_string(before) + " it held");
  }

  // A read-only edit control asks for static colours; a log still reads as a window.
  HBRUSH StaticColors(HDC dc) const override {
    if (!read_only_) return nullptr;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
  }

 private:
  bool read_only_;
};

}  // namespace

std::unique_ptr<ControlPeer> FormWindow::CreateButton(TButton& button) {
  return std::make_unique<ButtonWindow>(*this, button, backend_.Font());
}

std::unique_ptr<ControlPeer> FormWindow::CreateLabel(TLabel& label) {
  return std::make_unique<LabelWindow>(*this, label, backend_.Font());
}

std::unique_ptr<MemoPeer> FormWindow::CreateMemo(TMemo& memo) {
  return std::make_unique<MemoWindow>(*this, memo, backend_.Font(), backend_);
}

}  // namespace gui::win32
