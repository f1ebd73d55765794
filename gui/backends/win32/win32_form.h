#pragma once
// A form's top-level window.

#include <windows.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gui/backends/win32/win32_font.h"
#include "gui/backends/win32/win32_icon.h"
#include "gui/core/backend.h"

namespace gui::win32 {

class Win32Backend;
class WindowClass;

class FormWindow final : public FormPeer {
 public:
  // Creates the window, hidden, owned by `owner`, as `form` describes it,
  // reporting to `events`. Throws Error when the window system cannot make it.
  FormWindow(Win32Backend& backend, const FormDescription& form, FormEvents& events, const WindowClass& window_class,
             HWND owner);
  ~FormWindow() override;

  // Left and top of the frame; width and height of the client area.
  void SetBounds(const Bounds& bounds) override;
  void SetText(const std::string& text) override;
  Size FrameSize() const override;
  Size FrameThickness() const override;
  int PixelsPerInch() const override { return pixels_per_inch_; }
  Bounds WorkArea() const override;
  Size ClientSize() const override;
  int MessageFontHeight(int pixels_per_inch) const override;
  void SetFrameBounds(const Bounds& frame) override;
  // The controls' font, and the window's icons for the screen it is on.
  void SetLayoutPixelsPerInch(int layout_pixels_per_inch, int font_pixels_per_inch) override;
  // In one DeferWindowPos batch; the controls' scroll places as they were
  // before SetLayoutPixelsPerInch.
  void PlaceControls(std::span<const Bounds> bounds) override;
  // The controls' windows, made in win32_controls.cpp.
  std::unique_ptr<ControlPeer> CreateControl(const ControlDescription& control, ControlEvents& events) override;
  // The z-order of the controls, which Tab follows through their tab stops,
  // and the default controls, which Enter presses through DM_GETDEFID.
  void ArrangeControls(const ControlArrangement& arrangement) override;
  void FocusControl(std::optional<std::size_t> control) override;
  void SetVisible(bool visible) override;
  void Close() override;

  HWND Handle() const { return handle_; }
  // The controls' font, made for the layout's pixels per inch.
  HFONT Font();
  // The core closed the window: it stays hidden.
  bool Closed() const { return closed_; }
  // The id for the next child control.
  int NextControlId() { return next_control_id_++; }

  // Shows the window, active with the keyboard focus where the core puts it,
  // or, unless `activate`, on top of the others but not active: the person
  // keeps the keyboard and the foreground.
  void Show(bool activate = true);

  // For the window procedure.
  void Attach(HWND window) { handle_ = window; }
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  Backend& OwnerBackend();

 private:
  // Throws the last system error as what went wrong with this window.
  [[noreturn]] void Fail(const char* what) const;
  void SetClientSize(int width, int height);
  // The position of the control with the keyboard focus, if one of this window's has it.
  std::optional<std::size_t> FocusedPosition() const;
  LRESULT DefaultButtonId() const;
  bool Command(WPARAM wparam, LPARAM lparam);

  Win32Backend& backend_;
  FormEvents& events_;
  std::string caption_;  // as messages name the window
  HWND handle_ = nullptr;
  // The screen's, from the window system: at first, then from WM_DPICHANGED.
  int pixels_per_inch_ = 96;
  std::unique_ptr<MessageFont> font_;
  bool font_outdated_ = false;  // the system's message font changed since it was made
  // The text size or the resolution changed while the window was minimised.
  bool relayout_on_restore_ = false;
  // The form's picture, for icons at each resolution.
  std::optional<Bitmap> picture_;
  WindowIcons icons_;
  int icons_pixels_per_inch_ = 0;
  // The controls' windows by position; a control's window lives as long as
  // its peer, so each is checked before use.
  std::vector<HWND> controls_;
  std::vector<std::optional<std::size_t>> enter_presses_;
  // Where the core last put the focus.
  HWND focus_ = nullptr;
  bool closed_ = false;
  int next_control_id_ = 101;
};

}  // namespace gui::win32
