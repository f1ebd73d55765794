#pragma once
// The native controls on a form, made from the core's descriptions: the one
// place where kinds of control map to window classes and styles.

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "gui/core/backend.h"

namespace gui::win32 {

class FormWindow;
class NativeControlRegistration;

// A native control on a form. Its window keeps a pointer to this object in
// GWLP_USERDATA while it lives; the object destroys the window.
class ChildWindow : public ControlPeer {
 public:
  // Makes the native control `control` describes on `form`, reporting to
  // `events`. Throws Error when the kind has no native control here or the
  // window cannot be made.
  static std::unique_ptr<ChildWindow> Create(FormWindow& form, const ControlDescription& control,
                                             ControlEvents& events);
  ~ChildWindow() override;
  ChildWindow(const ChildWindow&) = delete;
  ChildWindow& operator=(const ChildWindow&) = delete;

  // The object of a control of `form`, or nullptr for any other window.
  static ChildWindow* FromHandle(HWND form, HWND control);

  HWND Handle() const { return handle_; }

  void SetText(const std::string& text) override;
  void SetBounds(const Bounds& bounds) override;

  // What the control shows of its text (a memo's first visible line and
  // column), remembered before its font and size change and put back after.
  virtual void RememberScrollPlace() {}
  virtual void RestoreScrollPlace() {}

  // A WM_COMMAND notification from the control. It may run the program's
  // handlers, which may destroy this object: callers do nothing after it.
  virtual void Notify(WORD code) noexcept { (void)code; }
  // For WM_CTLCOLORSTATIC: the background brush (with the text colours set
  // on `dc`) when the control does not paint like a static control, else
  // nullptr for the default.
  virtual HBRUSH StaticBackgroundBrush(HDC dc) const {
    (void)dc;
    return nullptr;
  }

 protected:
  // The native side of one kind of control.
  struct NativeClass {
    const wchar_t* window_class;
    DWORD style;     // beyond WS_CHILD, WS_VISIBLE, and WS_TABSTOP and WS_GROUP as described
    DWORD ex_style;  // WS_EX_*
    bool addressed_by_id;
    // What a click and Space do to it, as the window system has it: a
    // description that asks for other rules is refused.
    InputRules input;
  };
  // `text` is the window's text at first.
  ChildWindow(FormWindow& form, const NativeClass& native, const ControlDescription& control, const std::string& text,
              ControlEvents& events);

  ControlEvents& Events() const { return events_; }
  // The control as messages name it: its kind and name ("memo 'mLogger'").
  const std::string& MessageName() const { return message_name_; }

 private:
  HWND handle_ = nullptr;
  ControlEvents& events_;
  std::string message_name_;
};

// The native control of a kind from outside the back end (a control of the
// tests, or of a program's own): Create makes it for a description of that
// kind. A registration lives as long as the program, at namespace scope.
class NativeControlRegistration {
 public:
  using Maker = std::unique_ptr<ChildWindow> (*)(FormWindow& form, const ControlDescription& control,
                                                 ControlEvents& events);
  NativeControlRegistration(ControlKind kind, Maker make) noexcept;
  NativeControlRegistration(const NativeControlRegistration&) = delete;
  NativeControlRegistration& operator=(const NativeControlRegistration&) = delete;

 private:
  friend class ChildWindow;

  ControlKind kind_;
  Maker make_;
  const NativeControlRegistration* next_;
};

}  // namespace gui::win32
