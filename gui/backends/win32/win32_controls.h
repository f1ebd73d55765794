#pragma once
// The native controls on a form: buttons, labels and memos.

#include <windows.h>

#include <string>

#include "gui/core/backend.h"
#include "gui/core/controls.h"

namespace gui::win32 {

class FormWindow;

// What every control of this back end is to the form that holds it. The
// control's window keeps a pointer to this object in GWLP_USERDATA while it
// lives; the object destroys the window.
class ChildWindow {
 public:
  virtual ~ChildWindow();
  ChildWindow(const ChildWindow&) = delete;
  ChildWindow& operator=(const ChildWindow&) = delete;

  // The object of a control of `form`, or nullptr for any other window.
  static ChildWindow* FromHandle(HWND form, HWND control);

  HWND Handle() const { return handle_; }
  // The core's peer this window carries out.
  virtual const ControlPeer& AsPeer() const = 0;
  // A WM_COMMAND notification from the control. It may run the program's
  // handlers, which may destroy this object: callers do nothing after it.
  virtual void Notify(WORD code) noexcept { (void)code; }
  virtual bool IsPushButton() const { return false; }
  // Colours for WM_CTLCOLORSTATIC: a brush when the control does not paint
  // like a static control, else nullptr for the default.
  virtual HBRUSH StaticColors(HDC dc) const {
    (void)dc;
    return nullptr;
  }

 protected:
  // Throws Error naming `what` when the window cannot be created.
  ChildWindow(FormWindow& form, const wchar_t* window_class, const std::string& text, DWORD style, DWORD ex_style,
              const TControl& control, int id, HFONT font, const std::string& what);
  void Retitle(const std::string& text);
  void Move(int left, int top, int width, int height);

 private:
  HWND handle_ = nullptr;
};

}  // namespace gui::win32
