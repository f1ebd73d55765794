#pragma once
// What the portable core asks of a window-system back end. One back end is
// linked into each program: Win32 for the real one, headless for tests.
//
// The core decides, the back end draws: which frame and caption buttons a
// form gets (FormFrame), where a centred form goes, the order Tab takes and
// where the focus starts (TabCycle), a memo's scroll bars (MemoScrollBars).
// A back end maps those decisions to its window system and keeps no rule of
// its own about them.
//
// The core creates a form's native window, then has that window create one
// native control per child, in creation order, and owns each peer through its
// control: freeing a peer frees the native object. The back end calls the
// core back through a few noexcept entry points (TForm::Activated,
// TButton::Click); closing the main form ends Run.
//
// A new kind of control needs:
//   1. its class in gui/core (a TControl or TWinControl that is also a
//      ChildControl), with its ClassBuilder description and its one-line
//      registration beside it;
//   2. a Create... function on FormPeer below, which its CreatePeer calls;
//   3. that function in each back end: the Win32 window (win32_controls.cpp,
//      declared in win32_form.h) and the in-memory record
//      (headless_backend.cpp).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/screen_place.h"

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

class MemoPeer : public ControlPeer {
 public:
  // Appends `text` at the end of the control's text. Throws if the control
  // does not take all of it, leaving its text as it was.
  virtual void AppendText(std::string_view text) = 0;
};

// A form's native window, and the maker of the native controls on it.
class FormPeer : public ControlPeer {
 public:
  // The window's outer size, frame included, as the window system made it.
  virtual Size FrameSize() const = 0;
  // Tab moves the focus through `stops` in this order; `first_focus` (one of
  // them, or nullptr) has the focus when the window first shows.
  virtual void SetTabCycle(const std::vector<ControlPeer*>& stops, ControlPeer* first_focus) = 0;

  // The native controls on this window, at their control's place, with its text.
  virtual std::unique_ptr<ControlPeer> CreateButton(TButton& button) = 0;
  virtual std::unique_ptr<ControlPeer> CreateLabel(TLabel& label) = 0;
  // The memo shows the lines it already holds.
  virtual std::unique_ptr<MemoPeer> CreateMemo(TMemo& memo) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Called once, when the application starts its back end.
  virtual void SetApplicationTitle(const std::string& title) = 0;
  // Called once, after the title: the application's icon (its taskbar
  // entry), or nullptr for the system's default application icon.
  virtual void SetApplicationIcon(const Bitmap* picture) = 0;

  virtual Size ScreenSize() const = 0;

  // The form's native window, not yet shown, with the form's caption, client
  // size, frame (form.Frame()), icon, and its stored place.
  virtual std::unique_ptr<FormPeer> CreateForm(TForm& form) = 0;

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
using FailureDisplay = void (*)(const std::string& title, const std::string& message) noexcept;

}  // namespace gui
