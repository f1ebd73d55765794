#pragma once
// The in-memory back end: no window system, a fixed 1024 x 768 screen, and a
// scripted person. It records what the core decided (each window's and each
// control's description, later changes of text and place, the tab cycle, the
// log) so that tests can read it, and hands what the person does back to the
// core as events, as the core's input rules say. It decides nothing itself and
// does not imitate a window system's keyboard handling.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/backend.h"
#include "gui/core/error.h"

namespace gui::headless {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// A control as the core described it; its bounds, text and properties
// follow later changes.
struct ControlState : ControlDescription {
  ControlEvents* events = nullptr;  // where the person's presses and changes go

  // The value of `key`; throws, naming the control, when it has none of type T.
  template <class T>
  const T& Get(PropertyKey key) const {
    if (const T* value = Find<T>(key)) return *value;
    throw Error("control '" + name + "': no '" + std::string(key.name) + "' of the type asked for");
  }
};

struct WindowState {
  std::string caption;
  int left = 0, top = 0;  // on the screen; there is no frame, so the client area starts here
  int client_width = 0, client_height = 0;
  FormFrame frame;
  int icon_width = 0, icon_height = 0;
  int layout_pixels_per_inch = 0;      // what the core laid the window out for
  int font_pixels_per_inch = 0;        // what the core made the controls' font for
  int moves = 0;                       // how often the core moved the window
  ControlArrangement arrangement;      // as the core gave it: controls by position
  std::vector<std::string> order;      // names of the controls in the window's order
  std::vector<std::string> tab_cycle;  // the tab stops among them, in that order
  std::string first_focus;             // the control the core focused first
  bool visible = false, active = false, minimized = false, closed = false;
  std::string owner;                   // caption of the window that owns this one; "" for none
  std::string focus;                   // name of the control with the focus; "" for the window itself
  std::vector<ControlState> controls;  // in creation order: a control's position is its index

  const ControlState& Control(std::string_view name) const;
  // The position of the control named `name`.
  std::size_t PositionOf(std::string_view name) const;
};

// Tab and Shift+Tab move the focus along the tab cycle the core gave, Space
// and Enter press as the core's input rules and default controls say, and
// Escape, which the core gives nothing to do, does nothing.
enum class Key { Space, Enter, Tab, ShiftTab, Escape };

// What the scripted person does to the shown window.
class Person {
 public:
  virtual ~Person() = default;
  // Clicks a control: it takes the focus and is pressed as its input rules say.
  virtual void Click(std::string_view control) = 0;
  // A key, on the control with the focus.
  virtual void Press(Key key) = 0;
  // Changes the control's property `key` to `value` as its native control
  // lets a person (types into it, ticks it): the change is reported to the
  // core, and the control shows what the core then decides.
  virtual void Change(std::string_view control, PropertyKey key, PropertyValue value) = 0;
  virtual void SwitchAway() = 0;  // another window becomes active
  // The window becomes active again; the window system may report it more than once.
  virtual void SwitchBack() = 0;
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  virtual void Close() = 0;
  // The shown window of this caption, the main one or another, becomes active
  // (as a Show or the person's click makes it).
  virtual void ActivateWindow(std::string_view caption) = 0;
  // Closes the shown window of this caption, the main one or another, by its close box.
  virtual void CloseWindow(std::string_view caption) = 0;
  // The person logs off: the session's end reaches the program.
  virtual void LogOff() = 0;
  // The window moves to a screen of `pixels_per_inch`, whose work area is
  // `work_area`; the window system suggests the outer bounds `suggested`.
  virtual void MoveToScreen(int pixels_per_inch, const Bounds& work_area, const Bounds& suggested) = 0;
  // The person drags the window to `place`.
  virtual void MoveWindow(Point place) = 0;
  // The person makes the message font's em `font_height` pixels at 96 pixels per inch.
  virtual void ChangeTextSize(int font_height) = 0;
  virtual const WindowState& Window() const = 0;
};

// The screen and the person: set up by a test before the program runs, read
// after; it outlives the back end.
struct Screen {
  int pixels_per_inch = 96;
  // Where windows may go: the whole screen unless a test leaves room for a taskbar.
  Bounds work_area{0, 0, kScreenWidth, kScreenHeight};
  // The em of the message font at 96 pixels per inch; it scales with the screen.
  int message_font_height = 12;

  // Played in order once the main window is shown and active; the run ends
  // when the window is closed or the script runs out.
  std::vector<std::function<void(Person&)>> script;

  // Called before a memo takes more text; a test makes it throw to inject a
  // failure (as running out of memory would).
  std::function<void(std::string_view text)> before_append;

  std::string application_title;  // as the application carries it
  std::string application_icon;   // "WxH" of its picture, "default" for the system's; "" before Initialize
  // "title ...", "window ...", "show", "activate", "deactivate", "show CAPTION"
  // and "hide CAPTION" for a window other than the main one, ...
  std::vector<std::string> events;
  std::vector<std::string> errors;  // failures shown to the person
  // The caption of the shown window given to own each one's box; "" for none
  // (the main window's).
  std::vector<std::string> error_owners;
  std::vector<WindowState> windows;  // one per form window created
};

BackendFactory MakeBackendFactory(Screen& screen);

// What ShowFailureWithoutBackend was given, in order; tests clear it.
struct FailureShown {
  std::string title;
  std::string message;
};
std::vector<FailureShown>& FailuresShownWithoutBackend();

// Replaces the tick count for the lifetime of this object.
class ScopedTickCount {
 public:
  explicit ScopedTickCount(std::function<std::uint32_t()> source);
  ~ScopedTickCount();
  ScopedTickCount(const ScopedTickCount&) = delete;
  ScopedTickCount& operator=(const ScopedTickCount&) = delete;

 private:
  std::function<std::uint32_t()> previous_;
};

}  // namespace gui::headless
