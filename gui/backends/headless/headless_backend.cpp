#include "gui/backends/headless/headless_backend.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "gui/core/form.h"

namespace gui::headless {

const ControlState& WindowState::Control(std::string_view name) const {
  for (const ControlState& control : controls) {
    if (control.name == name) return control;
  }
  throw std::out_of_range("no control named " + std::string(name));
}

namespace {

// Peers address their record by index: the vectors may grow while they live.
class Peer {
 public:
  Peer(Screen& screen, std::size_t window, std::ptrdiff_t control) : screen_(screen), window_(window), control_(control) {}

 protected:
  WindowState& Window() const { return screen_.windows[window_]; }
  ControlState& Control() const { return Window().controls[static_cast<std::size_t>(control_)]; }

  Screen& screen_;
  std::size_t window_;
  std::ptrdiff_t control_;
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
  void AppendLine(std::string_view line, bool first) override {
    if (screen_.before_append) screen_.before_append(line);
    std::string& text = Control().text;
    if (!first) text += "\r\n";
    text += line;
  }
};

class HeadlessFormPeer : public FormPeer, protected Peer {
 public:
  HeadlessFormPeer(Screen& screen, std::size_t window) : Peer(screen, window, -1) {}
  ~HeadlessFormPeer() override { screen_.events.push_back("destroy window"); }
  void SetText(const std::string& text) override { Window().caption = text; }
  void SetBounds(int, int, int width, int height) override {
    Window().client_width = width;
    Window().client_height = height;
  }
};

class HeadlessBackend : public Backend, private Person {
 public:
  explicit HeadlessBackend(Screen& screen) : screen_(screen) {}

  void SetApplicationTitle(const std::string& title) override {
    screen_.application_title = title;
    screen_.events.push_back("title " + title);
  }

  void SetApplicationIcon(const Bitmap* picture) override {
    screen_.application_icon =
        picture ? std::to_string(picture->width) + "x" + std::to_string(picture->height) : std::string("default");
  }

  std::unique_ptr<FormPeer> CreateForm(TForm& form) override {
    WindowState window;
    window.caption = form.Caption();
    window.client_width = form.ClientWidth();
    window.client_height = form.ClientHeight();
    const TBorderIcons icons = form.BorderIcons();
    window.system_menu = icons & BorderIconBit(TBorderIcon::biSystemMenu);
    window.minimize_box = window.system_menu && (icons & BorderIconBit(TBorderIcon::biMinimize));
    const auto style = form.BorderStyle();
    window.resizable = style == TFormBorderStyle::bsSizeable || style == TFormBorderStyle::bsSizeToolWin;
    window.maximize_box = window.system_menu && window.resizable && (icons & BorderIconBit(TBorderIcon::biMaximize));
    if (form.Position() == TPosition::poScreenCenter) {
      window.left = (kScreenWidth - window.client_width) / 2;
      window.top = (kScreenHeight - window.client_height) / 2;
    } else {
      window.left = form.Left();
      window.top = form.Top();
    }
    if (form.Icon()) {
      window.icon_width = form.Icon()->width;
      window.icon_height = form.Icon()->height;
    }
    screen_.windows.push_back(std::move(window));
    screen_.events.push_back("window " + form.Caption());
    forms_.push_back(&form);
    return std::make_unique<HeadlessFormPeer>(screen_, screen_.windows.size() - 1);
  }

  std::unique_ptr<ControlPeer> CreateButton(TButton& button, FormPeer&) override {
    ControlState& state = AddControl("button", button);
    state.tab_stop = true;
    buttons_.push_back(&button);
    return std::make_unique<HeadlessControlPeer>(screen_, screen_.windows.size() - 1, LastControl());
  }

  std::unique_ptr<ControlPeer> CreateLabel(TLabel& label, FormPeer&) override {
    AddControl("label", label);
    return std::make_unique<HeadlessControlPeer>(screen_, screen_.windows.size() - 1, LastControl());
  }

  std::unique_ptr<MemoPeer> CreateMemo(TMemo& memo, FormPeer&) override {
    ControlState& state = AddControl("memo", memo);
    state.tab_stop = true;
    state.read_only = memo.ReadOnly();
    state.word_wrap = memo.WordWrap();
    const TScrollStyle bars = memo.ScrollBars();
    using enum TScrollStyle;
    state.horizontal_scroll_bar = bars == ssHorizontal || bars == ssBoth || bars == ssAutoHorizontal || bars == ssAutoBoth;
    state.vertical_scroll_bar = bars == ssVertical || bars == ssBoth || bars == ssAutoVertical || bars == ssAutoBoth;
    state.text.clear();
    for (std::size_t i = 0; i < memo.Lines().Count(); ++i) {
      if (i > 0) state.text += "\r\n";
      state.text += memo.Lines()[i];
    }
    return std::make_unique<HeadlessMemoPeer>(screen_, screen_.windows.size() - 1, LastControl());
  }

  void Run(TForm& main_form) override {
    main_form_ = &main_form;
    window_ = screen_.windows.size() - 1;
    saved_focus_ = main_form.ActiveControl() ? main_form.ActiveControl()->Name() : FirstTabStop();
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
    if (control.tab_stop) State().focus = control.name;
    if (TButton* button = FindButton(name)) button->Click();
  }

  void Press(Key key) override {
    RequireActive("press a key");
    switch (key) {
      case Key::Tab: MoveFocus(+1); break;
      case Key::ShiftTab: MoveFocus(-1); break;
      case Key::Space:
      case Key::Enter:
        if (TButton* button = FindButton(State().focus)) button->Click();
        break;
    }
  }

  void Type(std::string_view text) override {
    RequireActive("type");
    for (ControlState& control : State().controls) {
      if (control.name == State().focus && control.kind == "memo" && !control.read_only) control.text += text;
    }
  }

  void SwitchAway() override {
    if (!State().active) return;
    saved_focus_ = State().focus;
    State().active = false;
    State().focus.clear();
    screen_.events.push_back("deactivate");
  }

  void SwitchBack() override {
    if (State().active || State().minimized || State().closed) return;
    State().active = true;
    State().focus = saved_focus_;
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

  const WindowState& Window() const override { return screen_.windows.at(window_); }

  // ---- helpers

  WindowState& State() { return screen_.windows.at(window_); }

  ControlState& AddControl(const char* kind, TControl& control) {
    ControlState state;
    state.kind = kind;
    state.name = control.Name();
    state.left = control.Left(), state.top = control.Top();
    state.width = control.Width(), state.height = control.Height();
    state.text = control.Caption();
    if (auto* win_control = dynamic_cast<TWinControl*>(&control)) state.tab_order = win_control->TabOrder();
    screen_.windows.back().controls.push_back(std::move(state));
    return screen_.windows.back().controls.back();
  }

  std::ptrdiff_t LastControl() const { return static_cast<std::ptrdiff_t>(screen_.windows.back().controls.size()) - 1; }

  TButton* FindButton(std::string_view name) const {
    for (TButton* button : buttons_) {
      if (button->Name() == name) return button;
    }
    return nullptr;
  }

  std::vector<const ControlState*> TabStops() {
    std::vector<const ControlState*> stops;
    for (const ControlState& control : State().controls) {
      if (control.tab_stop) stops.push_back(&control);
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const ControlState* a, const ControlState* b) { return a->tab_order < b->tab_order; });
    return stops;
  }

  std::string FirstTabStop() {
    auto stops = TabStops();
    return stops.empty() ? std::string() : stops.front()->name;
  }

  void MoveFocus(int step) {
    auto stops = TabStops();
    if (stops.empty()) return;
    std::ptrdiff_t at = 0;
    for (std::size_t i = 0; i < stops.size(); ++i) {
      if (stops[i]->name == State().focus) at = static_cast<std::ptrdiff_t>(i);
    }
    const auto count = static_cast<std::ptrdiff_t>(stops.size());
    State().focus = stops[static_cast<std::size_t>(((at + step) % count + count) % count)]->name;
  }

  void RequireActive(const char* what) {
    if (!State().active) throw std::logic_error(std::string("the script tries to ") + what + " on an inactive window");
  }

  Screen& screen_;
  std::vector<TForm*> forms_;
  std::vector<TButton*> buttons_;
  TForm* main_form_ = nullptr;
  std::size_t window_ = 0;
  std::string saved_focus_;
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
