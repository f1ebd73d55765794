// What the core asks of the back end when it makes a form's window: the frame,
// the place, the tab cycle, as the in-memory back end records them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/backends/headless/headless_backend.h"
#include "gui/core/controls.h"
#include "gui/core/error.h"
#include "gui/core/form.h"
#include "gui/core/screen_place.h"

namespace {

using gui::headless::kScreenHeight;
using gui::headless::kScreenWidth;

TEST(FormWindow, PlacedByPositionWithTheFrameAndTabCycleTheCoreDecided) {
  struct Case {
    const char* name;
    gui::TPosition position;
    int left, top;
  };
  const Case cases[] = {
      {"designed place", gui::TPosition::poDesigned, 37, 53},
      {"centred on the screen", gui::TPosition::poScreenCenter, (kScreenWidth - 320) / 2, (kScreenHeight - 240) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui::headless::Screen screen;
    auto backend = gui::headless::MakeBackendFactory(screen)();
    gui::TForm form;
    form.SetLeft(37);
    form.SetTop(53);
    form.SetClientWidth(320);
    form.SetClientHeight(240);
    form.SetPosition(c.position);
    form.SetBorderStyle(gui::TFormBorderStyle::bsSizeToolWin);
    auto& memo = form.InsertComponent(std::make_unique<gui::TMemo>());
    memo.SetName("Memo");
    memo.SetScrollBars(gui::TScrollStyle::ssBoth);
    memo.SetTabOrder(1);
    memo.Lines().Add("one");
    memo.Lines().Add("two");
    auto& button = form.InsertComponent(std::make_unique<gui::TButton>());
    button.SetName("Button");
    form.CreateWindowAndControls(*backend);

    ASSERT_EQ(screen.windows.size(), 1u);
    const gui::headless::WindowState& window = screen.windows[0];
    EXPECT_EQ(window.left, c.left);
    EXPECT_EQ(window.top, c.top);
    EXPECT_EQ(window.client_width, 320);
    EXPECT_EQ(window.client_height, 240);
    EXPECT_TRUE(window.frame == form.Frame());
    EXPECT_EQ(window.tab_cycle, (std::vector<std::string>{"Button", "Memo"}));
    const auto& shown = window.Control("Memo");
    EXPECT_EQ(shown.text, "one\r\ntwo");
    EXPECT_FALSE(shown.Get<bool>(gui::kHorizontalScrollBar));  // WordWrap is on by default
    EXPECT_TRUE(shown.Get<bool>(gui::kVerticalScrollBar));
    // The focus starts where the tab cycle does, once the window is first active.
    struct : gui::ApplicationEvents {
      [[noreturn]] void SessionEnded() noexcept override { std::abort(); }
    } application;
    backend->Run(*form.Window(), application);
    EXPECT_EQ(screen.windows[0].first_focus, "Button");
  }
}

}  // namespace

namespace {

// A layout stored at 96 pixels per inch keeps its proportions on any screen:
// the client area and every control scaled, the window centred at its scaled size.
TEST(FormWindow, ScalesTheStoredLayoutForTheScreensPixelsPerInch) {
  struct Case {
    int pixels_per_inch;
    gui::Size client;
    gui::Bounds button, label;
  };
  const Case cases[] = {
      {96, {450, 300}, {8, 8, 432, 20}, {8, 284, 436, 16}},
      {120, {563, 375}, {10, 10, 540, 25}, {10, 355, 545, 20}},
      {144, {675, 450}, {12, 12, 648, 30}, {12, 426, 654, 24}},
      {192, {900, 600}, {16, 16, 864, 40}, {16, 568, 872, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pixels_per_inch) + " pixels per inch");
    gui::headless::Screen screen;
    screen.pixels_per_inch = c.pixels_per_inch;
    auto backend = gui::headless::MakeBackendFactory(screen)();
    gui::TForm form;
    form.SetClientWidth(450);
    form.SetClientHeight(300);
    form.SetPosition(gui::TPosition::poScreenCenter);
    auto& button = form.InsertComponent(std::make_unique<gui::TButton>());
    button.SetName("Button");
    button.SetLeft(8), button.SetTop(8), button.SetWidth(432), button.SetHeight(20);
    auto& label = form.InsertComponent(std::make_unique<gui::TLabel>());
    label.SetName("Label");
    label.SetLeft(8), label.SetTop(284), label.SetWidth(436), label.SetHeight(16);
    form.CreateWindowAndControls(*backend);

    const gui::headless::WindowState& window = screen.windows.at(0);
    EXPECT_EQ((gui::Size{window.client_width, window.client_height}), c.client);
    EXPECT_EQ(window.left, (kScreenWidth - c.client.width) / 2);
    EXPECT_EQ(window.top, (kScreenHeight - c.client.height) / 2);
    EXPECT_EQ(window.Control("Button").bounds, c.button);
    EXPECT_EQ(window.Control("Label").bounds, c.label);
    // The core keeps the stored pixels; what it sends later is scaled too.
    EXPECT_EQ(button.Width(), 432);
    button.SetTop(16);
    EXPECT_EQ(window.Control("Button").bounds.top, gui::ScaledToScreen(16, c.pixels_per_inch));
    form.SetClientHeight(200);
    EXPECT_EQ(window.client_height, gui::ScaledToScreen(200, c.pixels_per_inch));
    EXPECT_EQ(window.left, (kScreenWidth - c.client.width) / 2) << "the window stays where it is";
  }
}

// A form laid out as the program's main window, on the in-memory screen,
// run through `script`.
struct MainLikeForm {
  gui::headless::Screen screen;
  std::unique_ptr<gui::Backend> backend = gui::headless::MakeBackendFactory(screen)();
  gui::TForm form;

  explicit MainLikeForm(gui::TPosition position = gui::TPosition::poDesigned, gui::Size client = {450, 300}) {
    form.SetClientWidth(client.width);
    form.SetClientHeight(client.height);
    form.SetPosition(position);
    Add<gui::TButton>("Button", {8, 8, 432, 20});
    Add<gui::TMemo>("Log", {8, 32, 432, 247});
    Add<gui::TLabel>("Label", {8, 284, 436, 16});
  }
  template <class T>
  void Add(const char* name, gui::Bounds b) {
    auto& control = form.InsertComponent(std::make_unique<T>());
    control.SetName(name);
    control.SetLeft(b.left), control.SetTop(b.top), control.SetWidth(b.width), control.SetHeight(b.height);
  }
  void Run(std::vector<std::function<void(gui::headless::Person&)>> script) {
    form.CreateWindowAndControls(*backend);
    screen.script = std::move(script);
    struct : gui::ApplicationEvents {
      [[noreturn]] void SessionEnded() noexcept override { std::abort(); }
    } application;
    backend->Run(*form.Window(), application);
  }
  const gui::headless::WindowState& Window() const { return screen.windows.at(0); }
};

// Every control of `window` inside its client area, at `pixels_per_inch`.
void ExpectLaidOutAt(const gui::headless::WindowState& window, int pixels_per_inch) {
  EXPECT_EQ(window.layout_pixels_per_inch, pixels_per_inch);
  const gui::Bounds stored[] = {{8, 8, 432, 20}, {8, 32, 432, 247}, {8, 284, 436, 16}};
  ASSERT_EQ(window.controls.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(window.controls[i].name);
    const gui::Bounds& b = window.controls[i].bounds;
    EXPECT_EQ(b, gui::ScaledToScreen(stored[i], pixels_per_inch));
    EXPECT_TRUE(gui::Inside({0, 0, window.client_width, window.client_height}, {b.left, b.top}, {b.width, b.height}));
  }
}

// The window system owns the window's place: the form's Left and Top follow
// every move, and a change of screen takes the suggested bounds exactly, in
// one move, laying the controls out in the client area that leaves.
TEST(FormWindow, TakesTheSuggestedBoundsOfAScreenChangeInOneMove) {
  struct Case {
    const char* name;
    gui::Bounds suggested;
    int layout;  // pixels per inch the controls are laid out at
  };
  const Case cases[] = {
      {"at the dragged window's corner", {172, 137, 900, 600}, 192},
      {"across the work area's edge, as while dragging", {700, 500, 900, 600}, 192},
      {"larger than the layout needs", {-40, 20, 1000, 700}, 192},
      // 600 x 400 holds 450 x 300 at 128 pixels per inch, not at 192.
      {"too small for the layout at 192", {10, 10, 600, 400}, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainLikeForm f;
    f.form.SetLeft(572);
    f.form.SetTop(437);
    int moves_before = 0;
    gui::Point form_after_drag, form_after_change;
    f.Run({[&](gui::headless::Person& person) {
             person.MoveWindow({172, 137});
           },
           [&](gui::headless::Person& person) {
             form_after_drag = {f.form.Left(), f.form.Top()};
             moves_before = person.Window().moves;
             person.MoveToScreen(192, {0, 0, 1024, 768}, c.suggested);
             form_after_change = {f.form.Left(), f.form.Top()};
           },
           [](gui::headless::Person& person) { person.Close(); }});
    const auto& window = f.Window();
    EXPECT_EQ(form_after_drag, (gui::Point{172, 137})) << "the form's place after the person's drag";
    EXPECT_EQ(window.moves - moves_before, 1) << "moves of the window for one change of screen";
    EXPECT_EQ((gui::Bounds{window.left, window.top, window.client_width, window.client_height}), c.suggested);
    EXPECT_EQ(form_after_change, (gui::Point{c.suggested.left, c.suggested.top})) << "the form's place";
    ExpectLaidOutAt(window, c.layout);
    EXPECT_EQ(window.font_pixels_per_inch, c.layout);
  }
}

// The stored layout is made for a 12-pixel message font at 96 pixels per
// inch: a taller font grows every place and size in proportion, at start-up
// and while the program runs, and a shorter one leaves the screen's layout.
TEST(FormWindow, GrowsWithTheTextSizeAsADialogsUnitsDo) {
  struct Case {
    const char* name;
    int pixels_per_inch;
    gui::Bounds work;
    int font_at_start;                 // em at 96 pixels per inch
    std::vector<int> changes;          // the person's text sizes while it runs, in order
    int layout, font_pixels_per_inch;  // after the last
  };
  const gui::Bounds screen{0, 0, 1024, 768};
  const Case cases[] = {
      {"a 16-pixel font at start, at 96", 96, screen, 16, {}, 128, 96},
      {"a 16-pixel font at start, at 144", 144, screen, 16, {}, 192, 144},
      {"Wine's 11-pixel font at 144", 144, screen, 11, {}, 144, 144},
      {"raised to 16 while running, at 96", 96, screen, 12, {16}, 128, 96},
      {"raised to 16 and back to 11, at 144", 144, screen, 12, {16, 11}, 144, 144},
      // 16 pixels at 144 asks for 192; 800 x 570 holds 170 (the width decides).
      {"raised to 16 on a small screen, at 144", 144, {0, 0, 800, 570}, 12, {16}, 170, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainLikeForm f(gui::TPosition::poScreenCenter);
    f.screen.pixels_per_inch = c.pixels_per_inch;
    f.screen.work_area = c.work;
    f.screen.message_font_height = c.font_at_start;
    std::vector<std::function<void(gui::headless::Person&)>> script;
    for (const int font : c.changes) {
      script.push_back([font](gui::headless::Person& person) { person.ChangeTextSize(font); });
    }
    script.push_back([](gui::headless::Person& person) { person.Close(); });
    f.Run(std::move(script));
    const auto& window = f.Window();
    ExpectLaidOutAt(window, c.layout);
    EXPECT_EQ(window.font_pixels_per_inch, c.font_pixels_per_inch);
    EXPECT_EQ((gui::Size{window.client_width, window.client_height}),
              gui::ScaledToScreen(gui::Size{450, 300}, c.layout));
    EXPECT_TRUE(gui::Inside(c.work, {window.left, window.top}, {window.client_width, window.client_height}));
    EXPECT_EQ((gui::Point{f.form.Left(), f.form.Top()}), (gui::Point{window.left, window.top}));
  }
}

// Work areas that do not start at the screen's corner: a taskbar on the left
// or at the top, or the window on a second monitor to the right.
TEST(FormWindow, StartsInsideAWorkAreaAwayFromTheScreensCorner) {
  struct Case {
    const char* name;
    gui::TPosition position;
    gui::Bounds work;
    gui::Size client;  // stored
    gui::Point expected;
  };
  using enum gui::TPosition;
  const Case cases[] = {
      {"taskbar on the left, designed at the corner", poDesigned, {60, 0, 964, 768}, {450, 300}, {60, 0}},
      {"taskbar at the top, designed at the corner", poDesigned, {0, 40, 1024, 728}, {450, 300}, {0, 40}},
      // Centred on the screen (287, 234) it fits the work area: it stays there.
      {"taskbar on the left, centred", poScreenCenter, {60, 0, 964, 768}, {450, 300}, {287, 234}},
      // Scaled to 958 wide to fit 964, it would stick out on the left centred
      // on the screen: centred in the work area instead.
      {"taskbar on the left, a wide window centred", poScreenCenter, {60, 0, 964, 768}, {1000, 300}, {63, 240}},
      {"a second monitor at x = 1920, centred", poScreenCenter, {1920, 0, 1920, 1040}, {450, 300}, {2655, 370}},
      {"a second monitor at x = 1920, designed", poDesigned, {1920, 0, 1920, 1040}, {450, 300}, {1920, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainLikeForm f(c.position, c.client);
    f.screen.work_area = c.work;
    f.Run({[](gui::headless::Person& person) { person.Close(); }});
    const auto& window = f.Window();
    EXPECT_EQ((gui::Point{window.left, window.top}), c.expected);
    EXPECT_TRUE(gui::Inside(c.work, {window.left, window.top}, {window.client_width, window.client_height}));
  }
}

}  // namespace

namespace {

// A back end whose controls take a text and a place and nothing more.
struct PlainPeer final : gui::ControlPeer {
  void SetText(const std::string&) override {}
  void SetBounds(const gui::Bounds&) override {}
};
struct PlainWindow final : gui::FormPeer {
  void SetText(const std::string&) override {}
  void SetBounds(const gui::Bounds&) override {}
  gui::Size FrameSize() const override { return {}; }
  gui::Size FrameThickness() const override { return {}; }
  int PixelsPerInch() const override { return 96; }
  gui::Bounds WorkArea() const override { return {0, 0, 1024, 768}; }
  gui::Size ClientSize() const override { return {}; }
  int MessageFontHeight(int) const override { return 12; }
  void SetFrameBounds(const gui::Bounds&) override {}
  void SetLayoutPixelsPerInch(int, int) override {}
  void PlaceControls(std::span<const gui::Bounds>) override {}
  std::unique_ptr<gui::ControlPeer> CreateControl(const gui::ControlDescription&, gui::ControlEvents&) override {
    return std::make_unique<PlainPeer>();
  }
  void ArrangeControls(const gui::ControlArrangement&) override {}
  void FocusControl(std::optional<std::size_t>) override {}
  void SetVisible(bool) override {}
  void Close() override {}
};

TEST(FormWindow, RefusesByNameAPeerThatCannotDoWhatItsControlNeeds) {
  struct PlainBackend final : gui::Backend {
    void SetApplicationTitle(const std::string&) override {}
    void SetApplicationIcon(const gui::Bitmap*) override {}
    gui::Size ScreenSize() const override { return {1024, 768}; }
    int ScreenPixelsPerInch() const override { return 96; }
    std::unique_ptr<gui::FormPeer> CreateForm(const gui::FormDescription&, gui::FormEvents&) override {
      return std::make_unique<PlainWindow>();
    }
    void Run(gui::FormPeer&, gui::ApplicationEvents&) override {}
    void ShowError(const std::string&, const gui::FormPeer*) noexcept override {}
  } backend;
  gui::TForm form;
  form.InsertComponent(std::make_unique<gui::TButton>()).SetName("Button");  // needs nothing more
  form.InsertComponent(std::make_unique<gui::TMemo>()).SetName("mLogger");
  try {
    form.CreateWindowAndControls(backend);
    ADD_FAILURE() << "a memo whose peer takes no appended text was made";
  } catch (const gui::Error& e) {
    EXPECT_EQ(std::string(e.what()), "control 'mLogger': the back end's native control takes no appended text");
  }
}

}  // namespace
