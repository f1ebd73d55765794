#pragma once
// The seam between the portable core and a window-system back end. One back
// end is linked into each program: Win32 for the real one, headless for tests.
//
// The core decides, the back end draws. Down the seam go plain descriptions
// of what the core decided: a form's caption, client size, frame and caption
// buttons (FormFrame), where a centred form goes, each control's kind,
// bounds, text and flags, its state as typed values by key (properties),
// the controls' order (which Tab takes), which control Enter presses, which
// control has the focus, what a click and Space do (InputRules), the sizes
// scaled for the screen's pixels per inch. Up the seam come events: what
// the person or the system did (a click, a change to a control's property,
// an activation and a deactivation, a move of a window, a change of screen
// or of text size, the end of the session). A back end maps the
// descriptions to its window system in one place, reports events through
// the sinks it was given, keeps no rule of its own about either, and never
// sees a core class. Controls are named by their position among their
// form's controls, in the order the form created them.
//
// The core's keyboard rules, which every back end maps: Tab and Shift+Tab move
// the focus through the tab stops in the window's order, from any control,
// one that takes text included; Space presses the focused control when its
// InputRules say so; Enter presses the control the form's arrangement names
// for the focused one, and nothing else; Escape does nothing (closing the
// window is the person's own choice). What the window system does with other
// keys is its own: Shift+F10 and the context-menu key ask for a control's
// context menu, Alt+F4 closes. The Win32 back end keeps Tab and Escape from
// its native multi-line edit control, which would claim them, and keeps
// Shift+F10 from entering the system menu, as Wine would have it.
//
// The core creates a form's native window, then has that window create one
// native control per child, in creation order, and owns each peer through its
// control: freeing a peer frees the native object. Closing the main form ends
// Run. The event sinks outlive the peers they were given to. The core checks
// how it uses the seam: a back end trusts that the window it is given to Run
// is one it made, and that positions name controls it made.
//
// A new kind of control takes its own files, and nothing of the seam's:
//   1. its class (a header and a source in gui/core): a TControl or
//      TWinControl that is also a ChildControl, with its ControlKind, the
//      PropertyKeys of its state, its table of published properties
//      (class_builder.h), its description (its state as properties), what
//      it sends down (ControlPeer::SetProperty) and what it makes of the
//      person's changes (ChildControl::ChangedByPerson); a class of the
//      library is also named in standard_classes.cpp's list and its source
//      in gui/CMakeLists.txt, and the form language's reference is made
//      anew from the registry (the reference's test says how);
//   2. its native control in the Win32 back end: a class and a line in
//      ChildWindow::Create (win32_controls.cpp), or, for a control outside
//      the library, a NativeControlRegistration (win32_controls.h);
//   3. its tests: on the in-memory back end (a file in tests/host), where
//      the scripted person presses it and changes its properties, and on
//      real windows (a file in tests/win32_backend, named in its list).
// Nothing here changes, nor the in-memory back end and its scripted person,
// nor formc and its tests: they carry any kind, property and change as data
// (tests/host/new_control_test.cpp shows it with a check box that exists
// only in the tests, its native control registered in its Win32 test).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/core/bitmap.h"

namespace gui {

// ---- What the core decided, as plain data

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
  int left = 0;
  int top = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A control's place on its form's client area, in the screen's pixels.
struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// The frame and caption buttons of a form's window.
struct FormFrame {
  bool caption = false;       // a title bar; without it the window is a bare rectangle
  bool sizeable = false;      // the person can drag the border to resize
  bool dialog_frame = false;  // the thick frame of a dialog box
  bool tool_window = false;   // the narrow caption of a floating tool window
  bool system_menu = false;   // the window menu and its close box
  bool minimize_box = false;
  bool maximize_box = false;
  bool help_button = false;
  friend bool operator==(const FormFrame&, const FormFrame&) = default;
};

// How the person's clicks and Space reach a control. Enter is the form's
// decision (ControlArrangement::enter_presses).
struct InputRules {
  bool click_focuses = false;  // a click gives it the keyboard focus
  bool click_presses = false;  // a click presses it
  bool space_presses = false;  // Space presses it while it has the focus
  friend bool operator==(const InputRules&, const InputRules&) = default;
};

// Which native control a description asks for: each control's class names
// its own. A back end refuses a kind it has no native control for.
struct ControlKind {
  std::string_view name;
  friend bool operator==(const ControlKind&, const ControlKind&) = default;
};

// Names a property of a control's state as it crosses the seam ("read
// only", "checked"): the control's class and the back end's native control
// of its kind agree on it.
struct PropertyKey {
  std::string_view name;
  friend bool operator==(const PropertyKey&, const PropertyKey&) = default;
};

using PropertyValue = std::variant<bool, int, std::string>;

struct ControlProperty {
  PropertyKey key;
  PropertyValue value;
  friend bool operator==(const ControlProperty&, const ControlProperty&) = default;
};

struct ControlDescription {
  ControlKind kind;
  std::string name;  // the component's name, for records and messages; may be empty
  Bounds bounds;
  std::string text;  // a caption, or a memo's lines joined with line breaks
  bool tab_stop = false;
  // Starts a group, as the first tab stop of a dialog does: screen readers
  // look no further back than this for the name of the control after it.
  bool group_start = false;
  InputRules input;
  // The state of its own kind, one value per key.
  std::vector<ControlProperty> properties;

  // Gives `key` the value `value`, in place of any it had.
  void Set(PropertyKey key, PropertyValue value);
  // The value of `key`, or nullptr when the description has none of type T.
  template <class T>
  const T* Find(PropertyKey key) const {
    for (const ControlProperty& property : properties) {
      if (property.key == key) return std::get_if<T>(&property.value);
    }
    return nullptr;
  }
  // A truth value; one left out is false.
  bool Flag(PropertyKey key) const {
    const bool* on = Find<bool>(key);
    return on != nullptr && *on;
  }
};

// How a form's controls stand on its window, each named by its position.
struct ControlArrangement {
  // First to last (the window's z-order): Tab moves the focus through the
  // tab stops among them in this order, and a screen reader names a control
  // after the text control before it.
  std::vector<std::size_t> order;
  // The form's default control for each control that may have the focus:
  // while control i has it, Enter presses enter_presses[i], and nothing when
  // that is empty or i is past the end.
  std::vector<std::optional<std::size_t>> enter_presses;
  friend bool operator==(const ControlArrangement&, const ControlArrangement&) = default;
};

class FormPeer;

// Valid during CreateForm only, like the strings and the picture it points to.
struct FormDescription {
  std::string_view caption;
  Point place;  // on the screen, before any centring
  Size client;  // in the screen's pixels
  FormFrame frame;
  const Bitmap* icon = nullptr;  // the title bar's picture, or none
  // The window that owns this one, or none for the main form's. An owned
  // window stays above its owner, goes when it is minimised, and has no
  // taskbar entry of its own.
  const FormPeer* owner = nullptr;
};

// ---- What the person or the system did, reported by the back end

// Each entry point runs the program's handlers and returns normally whatever
// they do; a handler may free the peer that reports.
class ControlEvents {
 public:
  virtual void Clicked() noexcept = 0;
  // The person changed the native control's property `key` to `value` (typed
  // into it, ticked it): the core decides what becomes of it.
  virtual void PropertyChanged(PropertyKey key, const PropertyValue& value) noexcept = 0;

 protected:
  ~ControlEvents() = default;
};

class FormEvents {
 public:
  // The window became the active window, as the window system reports it:
  // the same activation may come more than once.
  virtual void Activated() noexcept = 0;
  // The window stopped being the active one; `focused` is the control that
  // had the keyboard focus then, if one of the window's had it.
  virtual void Deactivated(std::optional<std::size_t> focused) noexcept = 0;
  // The window itself took the keyboard focus, while it holds nothing to type into.
  virtual void FocusReturned() noexcept = 0;
  // The window is now on a screen of `pixels_per_inch` (moved to another
  // monitor, or the screen's scale changed); `suggested` is where the window
  // system would put it, frame included, in screen pixels.
  virtual void PixelsPerInchChanged(int pixels_per_inch, const Bounds& suggested) noexcept = 0;
  // The window moved or changed its size (the person, the system or the
  // program did it): `frame` is its outer bounds on the screen now.
  virtual void PlaceChanged(const Bounds& frame) noexcept = 0;
  // The system's message font changed (the person's text size, or its metrics).
  virtual void TextSizeChanged() noexcept = 0;
  // The person asked to close the window (its close box, Alt+F4, the
  // taskbar's Close for the main one): the core decides, and hides it,
  // closes it (FormPeer::Close) or leaves it.
  virtual void CloseRequested() noexcept = 0;

 protected:
  ~FormEvents() = default;
};

class ApplicationEvents {
 public:
  // The person's session ends (log-off, shutdown): the program closes as if
  // its main window were closed and the process ends, before this returns.
  [[noreturn]] virtual void SessionEnded() noexcept = 0;

 protected:
  ~ApplicationEvents() = default;
};

// ---- The native side

class TextLogPeer;

// A native control, or a form's window.
class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void SetText(const std::string& text) = 0;
  // A control's bounds; for a form, its place on the screen and its client size.
  virtual void SetBounds(const Bounds& bounds) = 0;
  // The core changed the control's property `key` (one of its description's)
  // to `value`. The core sends a control only the keys of its own kind: a
  // peer whose native control changes none keeps this one, which does nothing.
  virtual void SetProperty(PropertyKey key, const PropertyValue& value) {
    (void)key;
    (void)value;
  }
  // The peer's capabilities beyond its text, place and properties: itself
  // as each one it has, nullptr for one it lacks.
  virtual TextLogPeer* AsTextLog() { return nullptr; }
};

// What a control with more than a text, a place and properties takes besides: the core
// asks a peer for these once, when it is made, and refuses a peer without
// the one its control needs.
class TextLogPeer {
 public:
  // Appends `text` at the end of the control's text. Throws if the control
  // does not take all of it, leaving its text as it was.
  virtual void AppendText(std::string_view text) = 0;

 protected:
  ~TextLogPeer() = default;
};

// A form's native window, and the maker of the native controls on it.
class FormPeer : public ControlPeer {
 public:
  // The window's outer size, frame included, as the window system made it.
  virtual Size FrameSize() const = 0;
  // What the frame adds to the client area's width and height.
  virtual Size FrameThickness() const = 0;
  // Pixels per inch of the screen the window is on.
  virtual int PixelsPerInch() const = 0;
  // The part of that screen a window may take (without the taskbar), in screen pixels.
  virtual Bounds WorkArea() const = 0;
  // The client area's size, as the window system made it.
  virtual Size ClientSize() const = 0;
  // The em of the system's message font made for a screen of
  // `pixels_per_inch`, in pixels (12 for Windows' own font at 96).
  virtual int MessageFontHeight(int pixels_per_inch) const = 0;
  // Place and size at once, frame included, in screen pixels: one move.
  virtual void SetFrameBounds(const Bounds& frame) = 0;
  // The layout is now made for `layout_pixels_per_inch` (above the screen's
  // for a larger text, below it when the window is scaled down to fit): the
  // controls' font is the system's message font made afresh for
  // `font_pixels_per_inch`, and the window's icons follow the screen the
  // window is on.
  virtual void SetLayoutPixelsPerInch(int layout_pixels_per_inch, int font_pixels_per_inch) = 0;
  // Every control's bounds at once, by position, as one change of the window.
  virtual void PlaceControls(std::span<const Bounds> bounds) = 0;
  // The native control `control` describes, on this window, at the next
  // position; it reports to `events`.
  virtual std::unique_ptr<ControlPeer> CreateControl(const ControlDescription& control, ControlEvents& events) = 0;
  // Once every control is made.
  virtual void ArrangeControls(const ControlArrangement& arrangement) = 0;
  // Gives the keyboard focus to control `control`, or to the window itself
  // when none, if the window system lets it take the focus.
  virtual void FocusControl(std::optional<std::size_t> control) = 0;
  // Shows the window (active, its controls all made) or hides it; Run
  // shows the main window.
  virtual void SetVisible(bool visible) = 0;
  // The core closed the main form: the window hides and Run ends once the
  // event being handled is over.
  virtual void Close() = 0;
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
  // Pixels per inch of the screen: stored layouts are made at 96.
  virtual int ScreenPixelsPerInch() const = 0;

  // The form's native window, not yet shown; it reports to `events`.
  virtual std::unique_ptr<FormPeer> CreateForm(const FormDescription& form, FormEvents& events) = 0;

  // Shows the main window (its controls all created) and dispatches events
  // on this thread until it is closed.
  virtual void Run(FormPeer& main_window, ApplicationEvents& events) = 0;

  // Shows a failure to the person, owned by `owner` where that window shows,
  // else by the main window.
  virtual void ShowError(const std::string& message, const FormPeer* owner = nullptr) noexcept = 0;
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
