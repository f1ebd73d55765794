/*
 * An in-memory back end that records everything the core does to windows and controls in a shared
 * Screen, then drives the main window from the Screen's script. CreateForm appends a WindowState
 * and returns a HeadlessFormPeer. That peer's CreateControl appends a ControlState and returns a
 * HeadlessControlPeer. Both peers reach their records through indexes, because the vectors keep
 * growing. During Run, each script step receives the back end as a Person. The Person steps turn
 * clicks, keys and window changes into calls on the events objects the core supplied. Stepping
 * stops as soon as the main window's record is marked closed.
 */
#include "gui/backends/headless/headless_backend.h"

#include <algorithm>
#include <string>

#include "gui/core/error.h"
#include "gui/core/screen_place.h"

namespace gui::headless {

// Throws through PositionOf when no control has this name; with duplicate names, the first one
// created wins.
const ControlState& WindowState::Control(std::string_view name) const { return controls[PositionOf(name)]; }

std::size_t WindowState::PositionOf(std::string_view name) const {
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].name == name) return i;
  }
  throw Error("control '" + std::string(name) + "': not on the window");
}

namespace {

// Where a peer's record is: the vectors may grow while peers live, so a
// record is found by its indexes, never by a pointer into them.
class RecordIndex {
 public:
  RecordIndex(Screen& screen, std::size_t window) : screen_(screen), window_(window) {}

 protected:
  // Looks the record up afresh on every call, so a returned reference is only good until the next
  // push_back into either vector.
  WindowState& WindowRecord() const { return screen_.windows[window_]; }

  Screen& screen_;
  std::size_t window_;
};

// Records what the core does to any control: its text, place and
// properties, and what it appends, so that a new kind needs nothing here.
class HeadlessControlPeer final : public ControlPeer, public TextLogPeer, private RecordIndex {
 public:
  HeadlessControlPeer(Screen& screen, std::size_t window, std::size_t control)
      : RecordIndex(screen, window), control_(control) {}

  void SetText(const std::string& text) override { Record().text = text; }
  void SetBounds(const Bounds& bounds) override { Record().bounds = bounds; }
  void SetProperty(PropertyKey key, const PropertyValue& value) override { Record().Set(key, value); }
  TextLogPeer* AsTextLog() override { return this; }
  // The hook sees each piece before the record changes, so it can read the text as it stood before
  // the append.
  void AppendText(std::string_view text) override {
    if (screen_.before_append) screen_.before_append(text);
    Record().text += text;
  }

 private:
  ControlState& Record() const { return WindowRecord().controls[control_]; }

  std::size_t control_;
};

class HeadlessFormPeer final : public FormPeer, private RecordIndex {
 public:
  // `close` closes the main window, as the core decided.
  HeadlessFormPeer(Screen& screen, std::size_t window, std::function<void()> close)
      : RecordIndex(screen, window), close_(std::move(close)) {}
  ~HeadlessFormPeer() override { screen_.events.push_back("destroy window"); }

  void SetText(const std::string& text) override { WindowRecord().caption = text; }
  // Only a change of left or top counts as a move: resizing in place, for example 300 to 400 wide
  // at (10, 20), leaves moves unchanged. SetFrameBounds below always counts one.
  void SetBounds(const Bounds& bounds) override {
    WindowState& window = WindowRecord();
    if (window.left != bounds.left || window.top != bounds.top) ++window.moves;
    Record(bounds);
  }
  void SetFrameBounds(const Bounds& frame) override {
    ++WindowRecord().moves;
    Record(frame);
  }
  Size ClientSize() const override { return {WindowRecord().client_width, WindowRecord().client_height}; }
  int MessageFontHeight(int pixels_per_inch) const override {
    // Scales the screen's stored message font height to the pixels per inch the caller passes in.
    return ScaledToScreen(screen_.message_font_height, pixels_per_inch);
  }
  void PlaceControls(std::span<const Bounds> bounds) override {
    WindowState& window = WindowRecord();
    // bounds[i] goes to the i-th control created; extra bounds throw std::out_of_range through
    // at(), and missing ones leave the remaining controls where they were.
    for (std::size_t i = 0; i < bounds.size(); ++i) window.controls.at(i).bounds = bounds[i];
  }
  // No frame: the window is its client area.
  Size FrameSize() const override { return {WindowRecord().client_width, WindowRecord().client_height}; }
  Size FrameThickness() const override { return {}; }
  int PixelsPerInch() const override { return screen_.pixels_per_inch; }
  Bounds WorkArea() const override { return screen_.work_area; }
  void SetLayoutPixelsPerInch(int layout_pixels_per_inch, int font_pixels_per_inch) override {
    WindowRecord().layout_pixels_per_inch = layout_pixels_per_inch;
    WindowRecord().font_pixels_per_inch = font_pixels_per_inch;
  }

  // Copies the description part of the record and keeps a pointer to `events`, which the core must
  // keep alive. The control's position is its index in `controls`, the same position that
  // PlaceControls and ArrangeControls use.
  std::unique_ptr<ControlPeer> CreateControl(const ControlDescription& control, ControlEvents& events) override {
    ControlState state;
    static_cast<ControlDescription&>(state) = control;
    state.events = &events;
    WindowRecord().controls.push_back(std::move(state));
    return std::make_unique<HeadlessControlPeer>(screen_, window_, WindowRecord().controls.size() - 1);
  }

  // A frame and a client area are stored alike, since this back end draws no frame.
  void Record(const Bounds& bounds) {
    WindowState& window = WindowRecord();
    window.left = bounds.left, window.top = bounds.top;
    window.client_width = bounds.width, window.client_height = bounds.height;
  }

  // Rebuilds `order` and `tab_cycle` from scratch as control names. Only tab stops enter the
  // cycle, and a position past the last control throws.
  void ArrangeControls(const ControlArrangement& arrangement) override {
    WindowState& window = WindowRecord();
    window.arrangement = arrangement;
    window.order.clear();
    window.tab_cycle.clear();
    for (const std::size_t position : arrangement.order) {
      const ControlState& control = window.controls.at(position);
      window.order.push_back(control.name);
      if (control.tab_stop) window.tab_cycle.push_back(control.name);
    }
  }

  // A null control clears the focus to an empty name. first_focus keeps the first non-empty focus
  // ever set.
  void FocusControl(std::optional<std::size_t> control) override {
    WindowState& window = WindowRecord();
    window.focus = control ? window.controls.at(*control).name : std::string();
    if (window.first_focus.empty()) window.first_focus = window.focus;
  }

  void SetVisible(bool visible) override {
    WindowState& window = WindowRecord();
    window.visible = visible;
    // Showing the window clears `closed`, so a window shown again can be driven again.
    if (visible) window.closed = false;
    screen_.events.push_back((visible ? "show " : "hide ") + window.caption);
  }

  void Close() override { close_(); }

 private:
  std::function<void()> close_;
};

class HeadlessBackend : public Backend, private Person {
 public:
  // Also serves as the Person that each script step drives.
  explicit HeadlessBackend(Screen& screen) : screen_(screen) {}

  void SetApplicationTitle(const std::string& title) override {
    screen_.application_title = title;
    screen_.events.push_back("title " + title);
  }

  Size ScreenSize() const override { return {kScreenWidth, kScreenHeight}; }
  int ScreenPixelsPerInch() const override { return screen_.pixels_per_inch; }

  void SetApplicationIcon(const Bitmap* picture) override {
    // Records the icon as "WIDTHxHEIGHT", or "default" when no picture is given.
    screen_.application_icon =
        picture ? std::to_string(picture->width) + "x" + std::to_string(picture->height) : std::string("default");
  }

  std::unique_ptr<FormPeer> CreateForm(const FormDescription& form, FormEvents& events) override {
    WindowState window;
    window.caption = form.caption;
    window.left = form.place.left;
    window.top = form.place.top;
    window.client_width = form.client.width;
    window.client_height = form.client.height;
    window.frame = form.frame;
    if (form.icon != nullptr) {
      window.icon_width = form.icon->width;
      window.icon_height = form.icon->height;
    }
    // The owner's caption is found by matching its peer among the forms made so far; if several
    // match, the last one wins.
    for (std::size_t i = 0; i < forms_.size(); ++i) {
      if (form.owner != nullptr && forms_[i].peer == form.owner) window.owner = screen_.windows[i].caption;
    }
    screen_.events.push_back("window " + window.caption);
    screen_.windows.push_back(std::move(window));
    const std::size_t index = screen_.windows.size() - 1;
    // The lambda holds this back end and the window's index, so closing through the peer reaches
    // MainWindowClosed, which acts only on the main window.
    auto peer = std::make_unique<HeadlessFormPeer>(screen_, index, [this, index] { MainWindowClosed(index); });
    forms_.push_back({peer.get(), &events});
    return peer;
  }

  void Run(FormPeer& main_window, ApplicationEvents& events) override {
    // The core hands Run a window this back end made.
    const auto main =
        std::find_if(forms_.begin(), forms_.end(), [&](const Form& form) { return form.peer == &main_window; });
    // The form's position in forms_ doubles as its window's index.
    window_ = static_cast<std::size_t>(main - forms_.begin());
    application_events_ = &events;
    State().visible = true;
    screen_.events.push_back("show");
    // Activating here gives the script an active window, which Click, Press and Change require.
    SwitchBack();
    // A step that closes the main window ends the run before the next step.
    for (auto& step : screen_.script) {
      if (State().closed) break;
      step(*this);
    }
    // Clearing this makes MainWindowClosed ignore closes that come after the run.
    application_events_ = nullptr;
  }

  // An owner whose window is hidden gets an empty caption; errors and error_owners are pushed
  // together, one entry each per message. Exceptions are swallowed to honour noexcept.
  void ShowError(const std::string& message, const FormPeer* owner) noexcept override {
    try {
      std::string owner_caption;
      for (std::size_t i = 0; i < forms_.size(); ++i) {
        if (owner != nullptr && forms_[i].peer == owner && screen_.windows[i].visible) {
          owner_caption = screen_.windows[i].caption;
        }
      }
      screen_.errors.push_back(message);
      screen_.error_owners.push_back(owner_caption);
    } catch (...) {
    }
  }

 private:
  // ---- Person

  void Click(std::string_view name) override {
    RequireActive("click");
    const ControlState& control = State().Control(name);
    // Focus moves before Clicked, so the handler already sees the clicked control focused.
    if (control.input.click_focuses) State().focus = control.name;
    if (control.input.click_presses) control.events->Clicked();
  }

  void Press(Key key) override {
    RequireActive("press a key");
    WindowState& window = State();
    switch (key) {
      case Key::Space:
        if (const ControlState* focused = Focused(); focused != nullptr && focused->input.space_presses) {
          focused->events->Clicked();
        }
        break;
      // enter_presses is indexed by the focused control's position and names the control that
      // Enter clicks, if any.
      case Key::Enter: {
        if (window.focus.empty()) break;
        const auto& defaults = window.arrangement.enter_presses;
        const std::size_t focused = window.PositionOf(window.focus);
        if (focused < defaults.size() && defaults[focused]) window.controls.at(*defaults[focused]).events->Clicked();
        break;
      }
      case Key::Tab:
      case Key::ShiftTab: MoveAlongTabCycle(key == Key::Tab ? 1 : -1); break;
      case Key::Escape: break;
    }
  }

  // Passes the change on only if the control shows the same key with a value of the same variant
  // alternative; for example, a bool sent for a property shown as a string throws.
  void Change(std::string_view name, PropertyKey key, PropertyValue value) override {
    RequireActive("change a control");
    const ControlState& control = State().Control(name);
    const auto& shown = control.properties;
    if (std::none_of(shown.begin(), shown.end(), [&](const ControlProperty& property) {
          return property.key == key && property.value.index() == value.index();
        })) {
      throw Error("script: control '" + control.name + "' shows no '" + std::string(key.name) + "' of that type");
    }
    control.events->PropertyChanged(key, value);
  }

  // Does nothing when already inactive. Otherwise the core is told which control held focus, or
  // nullopt when none did.
  void SwitchAway() override {
    if (!State().active) return;
    State().active = false;
    screen_.events.push_back("deactivate");
    const std::string& focus = State().focus;
    forms_[window_].events->Deactivated(focus.empty() ? std::nullopt
                                                      : std::optional<std::size_t>(State().PositionOf(focus)));
  }

  // A minimized or closed window cannot be activated.
  void SwitchBack() override {
    if (State().minimized || State().closed) return;
    State().active = true;
    screen_.events.push_back("activate");
    forms_[window_].events->Activated();
  }

  // Deactivates before marking the window minimized; Restore reverses this and reactivates.
  void Minimize() override {
    SwitchAway();
    State().minimized = true;
    screen_.events.push_back("minimize");
  }

  void Restore() override {
    if (!State().minimized) return;
    State().minimized = false;
    screen_.events.push_back("restore");
    SwitchBack();
  }

  // The main window's close box: the core decides.
  void Close() override { CloseWindowAt(window_); }

  // Activates the first shown window with this caption. Only that form's events are called, and
  // the main window's `active` flag stays as it is.
  void ActivateWindow(std::string_view caption) override {
    for (std::size_t i = 0; i < screen_.windows.size(); ++i) {
      if (screen_.windows[i].caption == caption && screen_.windows[i].visible) {
        screen_.events.push_back("activate " + screen_.windows[i].caption);
        return forms_[i].events->Activated();
      }
    }
    throw Error("script: no shown window is captioned '" + std::string(caption) + "'");
  }

  // Closing is only a request: CloseRequested lets the form decide.
  void CloseWindow(std::string_view caption) override {
    for (std::size_t i = 0; i < screen_.windows.size(); ++i) {
      if (screen_.windows[i].caption == caption && screen_.windows[i].visible) return CloseWindowAt(i);
    }
    throw Error("script: no shown window is captioned '" + std::string(caption) + "'");
  }

  // Screen values change before the event, so the core's handler reads the new pixels per inch and
  // work area through the peer.
  void MoveToScreen(int pixels_per_inch, const Bounds& work_area, const Bounds& suggested) override {
    screen_.pixels_per_inch = pixels_per_inch;
    screen_.work_area = work_area;
    screen_.events.push_back("pixels per inch " + std::to_string(pixels_per_inch));
    forms_[window_].events->PixelsPerInchChanged(pixels_per_inch, suggested);
  }

  // Reports the new place with the current client size. Unlike SetBounds, it counts no move and
  // logs no event.
  void MoveWindow(Point place) override {
    State().left = place.left, State().top = place.top;
    forms_[window_].events->PlaceChanged({place.left, place.top, State().client_width, State().client_height});
  }

  // The height is stored first, so MessageFontHeight already returns it inside TextSizeChanged.
  void ChangeTextSize(int font_height) override {
    screen_.message_font_height = font_height;
    screen_.events.push_back("text size " + std::to_string(font_height));
    forms_[window_].events->TextSizeChanged();
  }

  void LogOff() override {
    screen_.events.push_back("log off");
    // application_events_ is set only while Run is going, so LogOff belongs in a script step.
    application_events_->SessionEnded();
  }

  const WindowState& Window() const override { return screen_.windows[window_]; }

  // ---- helpers

  // Every window asks its form.
  void CloseWindowAt(std::size_t index) { forms_.at(index).events->CloseRequested(); }

  // The core closed the main form: its window goes and the run ends.
  void MainWindowClosed(std::size_t index) {
    // Closes of secondary windows, and closes outside Run, leave the record alone.
    if (index != window_ || application_events_ == nullptr) return;
    SwitchAway();
    State().visible = false;
    // Setting `closed` is what stops Run's loop over the script.
    State().closed = true;
    screen_.events.push_back("close");
  }

  WindowState& State() { return screen_.windows[window_]; }

  void RequireActive(const char* what) {
    if (!State().active) throw Error(std::string("script: tries to ") + what + " on an inactive window");
  }

  // Returns null when nothing has focus. A focus naming no control on the window throws through
  // Control.
  const ControlState* Focused() { return State().focus.empty() ? nullptr : &State().Control(State().focus); }

  // From the focused control (or, with none, from before the first) to the
  // next tab stop in `step`'s direction, round the cycle.
  void MoveAlongTabCycle(int step) {
    const std::vector<std::string>& cycle = State().tab_cycle;
    if (cycle.empty()) return;
    // Example with cycle a, b, c: from c with step 1, (2 + 1 + 3) % 3 = 0 gives a. From a with
    // step -1, (0 - 1 + 3) % 3 = 2 gives c. Adding count keeps the dividend from going negative.
    const auto at = std::find(cycle.begin(), cycle.end(), State().focus);
    const auto count = static_cast<std::ptrdiff_t>(cycle.size());
    const std::ptrdiff_t next =
        at == cycle.end() ? (step > 0 ? 0 : count - 1) : (at - cycle.begin() + step + count) % count;
    State().focus = cycle[static_cast<std::size_t>(next)];
  }

  // What the core gave with each window: forms_[i] for windows[i]. The peer
  // is only compared, never used: it may be gone.
  struct Form {
    const FormPeer* peer;
    FormEvents* events;
  };

  Screen& screen_;
  std::vector<Form> forms_;
  // Set only during Run.
  ApplicationEvents* application_events_ = nullptr;
  // Index of the main window in both forms_ and screen_.windows, set by Run.
  std::size_t window_ = 0;
};

}  // namespace

// A function-local static, so it is created on first use.
std::vector<FailureShown>& FailuresShownWithoutBackend() {
  static std::vector<FailureShown> failures;
  return failures;
}

BackendFactory MakeBackendFactory(Screen& screen) {
  // The factory holds `screen` by reference, so the Screen must outlive every back end made from
  // it.
  return [&screen]() -> std::unique_ptr<Backend> { return std::make_unique<HeadlessBackend>(screen); };
}

}  // namespace gui::headless

namespace gui {

// A program linked with this back end runs on a screen of its own, with no script.
std::unique_ptr<Backend> CreateDefaultBackend() {
  // One Screen, created once and kept for the life of the program, backs every back end this
  // function returns.
  static headless::Screen screen;
  return headless::MakeBackendFactory(screen)();
}

// Keeps the title and message for later inspection; any exception is swallowed to honour noexcept.
void ShowFailureWithoutBackend(const std::string& title, const std::string& message) noexcept {
  try {
    headless::FailuresShownWithoutBackend().push_back({title, message});
  } catch (...) {
  }
}

}  // namespace gui
