#include "gui/backends/headless/headless_backend.h"

#include <algorithm>
#include <string>

#include "gui/core/error.h"

namespace gui::headless {

const ControlState& WindowState::Control(std::string_view name) const {
  for (const ControlState& control : controls) {
    if (control.name == name) return control;
  }
  throw Error("no control named " + std::string(name));
}

namespace {

// Where a peer's record is: the vectors may grow while peers live, so a
// record is found by its indexes, never by a pointer into them.
class RecordIndex {
 public:
  RecordIndex(Screen& screen, std::size_t window) : screen_(screen), window_(window) {}

 protected:
  WindowState& WindowRecord() const { return screen_.windows[window_]; }

  Screen& screen_;
  std::size_t window_;
};

class HeadlessControlPeer : public ControlPeer, private RecordIndex {
 public:
  HeadlessControlPeer(Screen& screen, std::size_t window, std::size_t control)
      : RecordIndex(screen, window), control_(control) {}

  void SetText(const std::string& text) override { Record().text = text; }
  void SetBounds(const Bounds& bounds) override { Record().bounds = bounds; }
  void AppendText(std::string_view text) override {
    if (screen_.before_append) screen_.before_append(text);
    Record().text += text;
  }

 private:
  ControlState& Record() const { return WindowRecord().controls[control_]; }

  std::size_t control_;
};

class HeadlessFormPeer : public FormPeer, private RecordIndex {
 public:
  using RecordIndex::RecordIndex;
  ~HeadlessFormPeer() override { screen_.events.push_back("destroy window"); }

  void SetText(const std::string& text) override { WindowRecord().caption = text; }
  void SetBounds(const Bounds& bounds) override {
    WindowState& window = WindowRecord();
    window.left = bounds.left, window.top = bounds.top;
    window.client_width = bounds.width, window.client_height = bounds.height;
  }
  void AppendText(std::string_view) override { throw Error("a window's caption takes no appended text"); }
  // No frame: the window is its client area.
  Size FrameSize() const override { return {WindowRecord().client_width, WindowRecord().client_height}; }

  std::unique_ptr<ControlPeer> CreateControl(const ControlDescription& control, ControlEvents& events) override {
    ControlState state;
    static_cast<ControlDescription&>(state) = control;
    state.events = &events;
    WindowRecord().controls.push_back(std::move(state));
    auto peer = std::make_unique<HeadlessControlPeer>(screen_, window_, WindowRecord().controls.size() - 1);
    peers_.push_back(peer.get());
    return peer;
  }

  void ArrangeControls(const std::vector<ControlPeer*>& order, ControlPeer* first_focus) override {
    WindowState& window = WindowRecord();
    window.order.clear();
    window.tab_cycle.clear();
    for (ControlPeer* peer : order) {
      const ControlState& control = window.controls[IndexOf(peer)];
      window.order.push_back(control.name);
      if (control.tab_stop) window.tab_cycle.push_back(control.name);
    }
    window.first_focus = first_focus != nullptr ? window.controls[IndexOf(first_focus)].name : std::string();
  }

 private:
  std::size_t IndexOf(const ControlPeer* peer) const {
    const auto found = std::find(peers_.begin(), peers_.end(), peer);
    if (found == peers_.end()) throw Error("the window's order names a control that is not on it");
    return static_cast<std::size_t>(found - peers_.begin());
  }

  std::vector<const ControlPeer*> peers_;  // peers_[i] keeps controls[i]
};

class HeadlessBackend : public Backend, private Person {
 public:
  explicit HeadlessBackend(Screen& screen) : screen_(screen) {}

  void SetApplicationTitle(const std::string& title) override {
    screen_.application_title = title;
    screen_.events.push_back("title " + title);
  }

  Size ScreenSize() const override { return {kScreenWidth, kScreenHeight}; }
  int ScreenPixelsPerInch() const override { return screen_.pixels_per_inch; }

  void SetApplicationIcon(const Bitmap* picture) override {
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
    screen_.events.push_back("window " + window.caption);
    screen_.windows.push_back(std::move(window));
    auto peer = std::make_unique<HeadlessFormPeer>(screen_, screen_.windows.size() - 1);
    forms_.push_back({peer.get(), &events});
    return peer;
  }

  void Run(FormPeer& main_window, ApplicationEvents& events) override {
    const auto main =
        std::find_if(forms_.begin(), forms_.end(), [&](const Form& form) { return form.peer == &main_window; });
    if (main == forms_.end()) throw Error("Run needs a window made by this back end");
    window_ = static_cast<std::size_t>(main - forms_.begin());
    application_events_ = &events;
    State().focus = State().first_focus;
    State().visible = true;
    screen_.events.push_back("show");
    SwitchBack();
    for (auto& step : screen_.script) {
      if (State().closed) break;
      step(*this);
    }
    application_events_ = nullptr;
  }

  void ShowError(const std::string& message) noexcept override {
    try {
      screen_.errors.push_back(message);
    } catch (...) {
    }
  }

 private:
  // ---- Person

  void Click(std::string_view name) override {
    RequireActive("click");
    const ControlState& control = State().Control(name);
    if (control.input.click_focuses) State().focus = control.name;
    if (control.input.click_presses) control.events->Clicked();
  }

  void Press(Key key) override {
    RequireActive("press a key");
    if (State().focus.empty()) return;
    const ControlState& focused = State().Control(State().focus);
    const bool presses = key == Key::Space ? focused.input.space_presses : focused.input.enter_presses;
    if (presses) focused.events->Clicked();
  }

  void SwitchAway() override {
    if (!State().active) return;
    State().active = false;
    screen_.events.push_back("deactivate");
  }

  void SwitchBack() override {
    if (State().active || State().minimized || State().closed) return;
    State().active = true;
    screen_.events.push_back("activate");
    forms_[window_].events->Activated();
  }

  void Minimize() override {
    SwitchAway();
    State().minimized = true;
    screen_.events.push_back("minimize");
  }

  void Restore() override {
    State().minimized = false;
    screen_.events.push_back("restore");
    SwitchBack();
  }

  void Close() override {
    SwitchAway();
    State().visible = false;
    State().closed = true;
    screen_.events.push_back("close");
  }

  void LogOff() override {
    screen_.events.push_back("log off");
    application_events_->SessionEnded();
  }

  const WindowState& Window() const override { return screen_.windows[window_]; }

  // ---- helpers

  WindowState& State() { return screen_.windows[window_]; }

  void RequireActive(const char* what) {
    if (!State().active) throw Error(std::string("the script tries to ") + what + " on an inactive window");
  }

  // What the core gave with each window: forms_[i] for windows[i]. The peer
  // is only compared, never used: it may be gone.
  struct Form {
    const FormPeer* peer;
    FormEvents* events;
  };

  Screen& screen_;
  std::vector<Form> forms_;
  ApplicationEvents* application_events_ = nullptr;
  std::size_t window_ = 0;
};

}  // namespace

std::vector<FailureShown>& FailuresShownWithoutBackend() {
  static std::vector<FailureShown> failures;
  return failures;
}

BackendFactory MakeBackendFactory(Screen& screen) {
  return [&screen]() -> std::unique_ptr<Backend> { return std::make_unique<HeadlessBackend>(screen); };
}

}  // namespace gui::headless

namespace gui {

// A program linked with this back end runs on a screen of its own, with no script.
std::unique_ptr<Backend> CreateDefaultBackend() {
  static headless::Screen screen;
  return headless::MakeBackendFactory(screen)();
}

void ShowFailureWithoutBackend(const std::string& title, const std::string& message) noexcept {
  try {
    headless::FailuresShownWithoutBackend().push_back({title, message});
  } catch (...) {
  }
}

}  // namespace gui
