#pragma once
// What the portable core asks of a window-system back end. One back end is
// linked into each program: Win32 for the real one, headless for tests.
//
// The core creates a form's native window and then one native control per
// child, in creation order, and owns each peer through its control: freeing a
// peer frees the native object. The back end calls the core back through a
// few noexcept entry points (TForm::Activated, TButton::Click); closing the
// main form ends Run.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace gui {

struct Bitmap;
class TButton;
class TForm;
class TLabel;
class TMemo;

// The native side of a window or control.
class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetBounds(int left, int top, int width, int height) = 0;
};

class FormPeer : public ControlPeer {};

class MemoPeer : public ControlPeer {
 public:
  // Appends one line at the end, as the last line; `first` when the memo held
  // no line before. Throws if the control does not take the whole line.
  virtual void AppendLine(std::string_view line, bool first) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Called once, when the application starts its back end.
  virtual void SetApplicationTitle(const std::string& title) = 0;
  // Called once, after the title: the application's icon (its taskbar
  // entry), or nullptr for the system's default application icon.
  virtual void SetApplicationIcon(const Bitmap* picture) = 0;

  // The form's native window, not yet shown, with the form's caption,
  // client size, border, icons and position rule.
  virtual std::unique_ptr<FormPeer> CreateForm(TForm& form) = 0;
  virtual std::unique_ptr<ControlPeer> CreateButton(TButton& button, FormPeer& parent) = 0;
  virtual std::unique_ptr<ControlPeer> CreateLabel(TLabel& label, FormPeer& parent) = 0;
  // The memo shows the lines it already holds.
  virtual std::unique_ptr<MemoPeer> CreateMemo(TMemo& memo, FormPeer& parent) = 0;

  // Shows the main form (its controls all created) and dispatches events on
  // this thread until it is closed.
  virtual void Run(TForm& main_form) = 0;

  // Shows a failure to the person.
  virtual void ShowError(const std::string& message) noexcept = 0;
};

using BackendFactory = std::function<std::unique_ptr<Backend>()>;

// The back end linked into the program.
std::unique_ptr<Backend> CreateDefaultBackend();

// Shows a failure to the person when there is no back end to do it (it could
// not be started): standard error alone does not reach a person who started
// the program from a desktop. `title` is the application's, possibly empty.
// Provided by the back end linked into the program, like CreateDefaultBackend.
void ShowFailureWithoutBackend(const std::string& title, const std::string& message) noexcept;

}  // namespace gui
