#include "gui/backends/headless/headless_backend.h"

#include <algorithm>
#include <string>

#include "gui/core/error.h"
#include "gui/core/form.h"

namespace gui::headless {

const ControlState& WindowState::Control(std::string_view name) const {
  for (const ControlState& control : controls) {
    if (control.name == name) return control;
  }
  throw Error("no control named " + std::string(name));
}

namespace {

// Peers address their record by index: the vectors may grow while they live.
class Peer {
 public:
  Peer(Screen& screen, std::size_t window, std::size_t control) : screen_(screen), window_(window), control_(control) {}

 protected:
  WindowState& Window() const { return screen_.windows[window_]; }
  ControlState& Control() const { return Window().controls[control_]; }

  Screen& screen_;
  std::size_t window_;
  std::size_t control_;
};

// A control's text and place, kept in its record.
template <class Interface>
class HeadlessPeer : public Interface, protected Peer {
 public:
  using Peer::Peer;
  void SetText(const std::string& text) override { Control().text = text; }
  void SetBounds(int left, int top, int width, int height) override {
    ControlState& c = Control();
    c.left = left, c.top = top, c.width = width, c.height = height;
  }
};

using HeadlessControlPeer = HeadlessPeer<ControlPeer>;

class HeadlessMemoPeer : public HeadlessPeer<MemoPeer> {
 public:
  using HeadlessPeer::HeadlessPeer;
  void AppendText(std::string_view text) override {
    if (screen_.before_append) screen_.before_append(text);
    Control().text += text;
  }
};

class HeadlessFormPeer : public FormPeer {
 public:
  HeadlessFormPeer(Screen& screen, std::size_t window) : screen_(screen), window_(window) {}
  ~HeadlessFormPeer() override { screen_.events.push_back("destroy window"); }

  void SetText(const std::string& text) override { Window().caption = text; }
  void SetBounds(int left, int top, int width, int height) override {
    WindowState& window = Window();
    window.left = left, window.top = top;
    window.client_width = width, window.client_height = height;
  }
  // No frame: the window is its client area.
  Size FrameSize() const override { return {Window().client_width, Window().client_height}; }

  void SetTabCycle(const std::vector<ControlPeer*>& stops, ControlPeer* first_focus) override {
    WindowState& window = Window();
    window.tab_cycle.clear();
    for (ControlPeer* stop : stops) window.tab_cycle.push_back(window.controls[IndexOf(stop)].name);
    window.first_focus = first_focus != nullptr ? window.controls[IndexOf(first_focus)].name : std::string();
  }

  std::unique_ptr<ControlPeer> CreateButton(TButton& button) override {
    return Adopt(std::make_unique<HeadlessControlPeer>(screen_, window_, AddControl("button", button)));
  }

  std::unique_ptr<ControlPeer> CreateLabel(TLabel& label) override {
    return Adopt(std::make_unique<HeadlessControlPeer>(screen_, window_, AddControl("label", label)));
  }

  std::unique_ptr<MemoPeer> CreateMemo(TMemo& memo) override {
    const std::size_t index = AddControl("memo", memo);
    ControlState& state = Window().controls[index];
    state.read_only = memo.ReadOnly();
    state.word_wrap = memo.WordWrap();
    const MemoScrollBars bars = memo.ShownScrollBars();
    state.horizontal_scroll_bar = bars.horizontal;
    state.vertical_scroll_bar = bars.vertical;
    state.text = JoinLines(memo.Lines());
    return Adopt(std::make_unique<HeadlessMemoPeer>(screen_, window_, index));
  }

 private:
  WindowState& Window() const { return screen_.windows[window_]; }

  std::size_t AddControl(const char* kind, const TControl& control) {
    ControlState state;
    state.kind = kind;
    state.name = control.Name();
    state.left = control.Left(), state.top = control.Top();
    state.width = control.Width(), state.height = control.Height();
    state.text = control.Caption();
    Window().controls.push_back(std::move(state));
    return Window().controls.size() - 1;
  }

  // Remembers which record a peer keeps, for the tab cycle.
  template <class T>
  std::unique_ptr<T> Adopt(std::unique_ptr<T> peer) {
    children_.push_back(peer.get());
    return peer;
  }

  std::size_t IndexOf(const ControlPeer* peer) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
      if (children_[i] == peer) return i;
    }
    throw Error("the tab cycle names a control that is not on this window");
  }

  Screen& screen_;
  std::size_t window_;
  std::vector<const ControlPeer*> children_;  // children_[i] keeps controls[i]
};

class HeadlessBackend : public Backend, private Person {
 public:
  explicit HeadlessBackend(Screen& screen) : screen_(screen) {}

  void SetApplicationTitle(const std::string& title) override {
    screen_.application_title = title;
    screen_.events.push_back("title " + title);
  }

  Size ScreenSize() const override { return {kScreenWidth, kScreenHeight}; }

  void SetApplicationIcon(const Bitmap* picture) override {
    screen_.application_icon =
        picture ? std::to_string(picture->width) + "x" + std::to_string(picture->height) : std::string("default");
  }

  std::unique_ptr<FormPeer> CreateForm(TForm& form) override {
    WindowState window;
    window.caption = form.Caption();
    window.left = form.Left();
    window.top = form.Top();
    window.client_width = form.ClientWidth();
    window.client_height = form.ClientHeight();
    window.frame = form.Frame();
    if (form.Icon()) {
      window.icon_width = form.Icon()->width;
      window.icon_height = form.Icon()->height;
    }
    screen_.windows.push_back(std::move(window));
    screen_.events.push_back("window " + form.Caption());
    return std::make_unique<HeadlessFormPeer>(screen_, screen_.windows.size() - 1);
  }

  void Run(TForm& main_form) override {
    main_form_ = &main_form;
    window_ = screen_.windows.size() - 1;
    State().focus = State().first_focus;
    State().visible = true;
    screen_.events.push_back("show");
    SwitchBack();
    for (auto& step : screen_.script) {
      if (State().closed) break;
      step(*this);
    }
    main_form_ = nullptr;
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
    const std::vector<std::string>& stops = State().tab_cycle;
    if (std::find(stops.begin(), stops.end(), control.name) != stops.end()) State().focus = control.name;
    if (TButton* button = FindButton(name)) button->Click();
  }

  void Press(Key) override {
    RequireActive("press a key");
    if (TButton* button = FindButton(State().focus)) button->Click();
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
    main_form_->Activated();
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

  const WindowState& Window() const override { return screen_.windows[window_]; }

  // ---- helpers

  WindowState& State() { return screen_.windows[window_]; }

  TButton* FindButton(std::string_view name) const {
    return name.empty() ? nullptr : dynamic_cast<TButton*>(main_form_->FindComponent(name));
  }

  void RequireActive(const char* what) {
    if (!State().active) throw Error(std::string("the script tries to ") + what + " on an inactive window");
  }

  Screen& screen_;
  TForm* main_form_ = nullptr;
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
